#include "ProgressionOpener.h"

#include "ProgressionSeries.h"
#include "UfrmEvolucao.h"

#include "Globals.h"
#include "MessageService.h"
#include "UfrmDataModule.h"
#include "report/ReportProgression.h"

#include <QApplication>

namespace lumetra {

ProgressionSettings progressionSettings(const TBIniSettings& settings)
{
    ProgressionSettings out;
    out.examsDir = settings.examsDir();
    out.params.coneType = settings.coneType();
    out.params.correctionFactor = settings.correctionFactor();
    out.params.z0 = settings.z0();
    out.confidenceThreshold_pct = settings.confidenceIndex();
    out.limits = RepeatabilityLimits::fromSettings(settings.FileName(), &out.problems);
    return out;
}

ProgressionSeries ProgressionSettings::load(TDMPrincipal& dm, int patientCode, const QString& eye,
                                            int upToExamCode) const
{
    return loadProgression(dm, patientCode, eye, examsDir, params, confidenceThreshold_pct, limits,
                           upToExamCode);
}

void openProgressionWindow(TDMPrincipal& dm, int patientCode, const QString& patientName, const QString& eye,
                           QWidget* parent)
{
    if (!Settings)
        return;
    const ProgressionSettings in = progressionSettings(*Settings);
    if (!in.problems.isEmpty())
        showMessage(in.problems.join(u'\n') +
                        QStringLiteral("\nCorrija a seção [REPETIBILIDADE] do arquivo de "
                                       "configurações; até lá vale o limite do instrumento."),
                    QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    const auto load = [&dm, patientCode, in](const QString& e) { return in.load(dm, patientCode, e); };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressionSeries series = load(eye);
    QApplication::restoreOverrideCursor();
    TfrmEvolucao window(std::move(series), patientName, parent, load);
    window.exec();
}

void installReportProgression(TDMPrincipal& dm, const TBIniSettings* settings)
{
    report::setProgressionVerdictProvider(
        [&dm, settings](int patientCode, const QString& eye, int examCode) -> QString {
            const TBIniSettings* in = settings ? settings : Settings;
            if (!in)
                return {};
            const ProgressionSeries s = progressionSettings(*in).load(dm, patientCode, eye, examCode);
            // Before a second exam there is no course to tell.
            return s.baseline >= 0 && s.exams.size() > 1 ? s.verdict : QString();
        });
}

} // namespace lumetra
