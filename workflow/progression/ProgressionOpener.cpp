#include "ProgressionOpener.h"

#include "ProgressionSeries.h"
#include "UfrmEvolucao.h"

#include "Globals.h"
#include "MessageService.h"
#include "UfrmDataModule.h"
#include "report/ReportProgression.h"

#include <QApplication>

namespace lumetra {

void openProgressionWindow(TDMPrincipal& dm, int patientCode, const QString& patientName, const QString& eye,
                           QWidget* parent)
{
    if (!Settings)
        return;
    MapParameters params;
    params.coneType = Settings->coneType();
    params.correctionFactor = Settings->correctionFactor();
    params.z0 = Settings->z0();
    QStringList problems;
    const RepeatabilityLimits limits = RepeatabilityLimits::fromSettings(Settings->FileName(), &problems);
    if (!problems.isEmpty())
        showMessage(problems.join(u'\n') +
                        QStringLiteral("\nCorrija a seção [REPETIBILIDADE] do arquivo de "
                                       "configurações; até lá vale o limite do instrumento."),
                    QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    const QString examsDir = Settings->examsDir();
    const double threshold = Settings->confidenceIndex();
    const auto load = [&dm, patientCode, examsDir, params, threshold, limits](const QString& e) {
        return loadProgression(dm, patientCode, e, examsDir, params, threshold, limits);
    };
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
            MapParameters params;
            params.coneType = in->coneType();
            params.correctionFactor = in->correctionFactor();
            params.z0 = in->z0();
            const ProgressionSeries s =
                loadProgression(dm, patientCode, eye, in->examsDir(), params, in->confidenceIndex(),
                                RepeatabilityLimits::fromSettings(in->FileName()), examCode);
            // Before a second exam there is no course to tell.
            return s.baseline >= 0 && s.exams.size() > 1 ? s.verdict : QString();
        });
}

} // namespace lumetra
