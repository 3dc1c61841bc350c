#include "ProgressionOpener.h"

#include "ProgressionSeries.h"
#include "UfrmEvolucao.h"

#include "FbClient.h"
#include "Globals.h"
#include "MessageService.h"
#include "UfrmDataModule.h"
#include "report/ReportProgression.h"

#include <QApplication>

namespace lumetra {

QString ProgressionSettings::unreadableText()
{
    return QStringLiteral(
        "Não foi possível ler os exames deste olho no banco de dados. Verifique a conexão com o "
        "banco e tente novamente; os detalhes estão no registro de suporte.");
}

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
    // A database that fails is said in plain words; the engine's text goes to the log.
    bool failed = false;
    const auto load = [&dm, patientCode, in, &failed](const QString& e) {
        try {
            return in.load(dm, patientCode, e);
        } catch (const fb::DbError& error) {
            qWarning("progression of patient %d %s: %s", patientCode, qPrintable(e),
                     qPrintable(error.message()));
            failed = true;
            ProgressionSeries none;
            none.patientCode = patientCode;
            none.eye = e;
            none.verdict = ProgressionSettings::unreadableText();
            return none;
        }
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProgressionSeries series = load(eye);
    QApplication::restoreOverrideCursor();
    if (failed) {
        showMessage(ProgressionSettings::unreadableText(), QStringLiteral("Erro"), MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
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
            try {
                const ProgressionSeries s = progressionSettings(*in).load(dm, patientCode, eye, examCode);
                // Before a second exam there is no course to tell.
                return s.baseline >= 0 && s.exams.size() > 1 ? s.verdict : QString();
            } catch (const fb::DbError& error) {
                // The sentence then says the evolution was not assessed.
                qWarning("progression for the report, exam %d: %s", examCode, qPrintable(error.message()));
                return {};
            }
        });
}

} // namespace lumetra
