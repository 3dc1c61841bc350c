#include "report/ReportProgression.h"

namespace lumetra::report {

namespace {
ProgressionVerdictProvider& provider()
{
    static ProgressionVerdictProvider p;
    return p;
}
} // namespace

void setProgressionVerdictProvider(ProgressionVerdictProvider p)
{
    provider() = std::move(p);
}

QString progressionVerdictFor(int patientCode, const QString& eye, int examCode)
{
    return provider() ? provider()(patientCode, eye, examCode) : QString();
}

QString progressionPhrase(const QString& phrase, const QString& verdict)
{
    if (!phrase.contains(u'{'))
        return phrase;
    if (verdict.trimmed().isEmpty())
        return QStringLiteral("Evolução não avaliada para este exame.");
    QString v = verdict.trimmed();
    while (v.endsWith(u'.'))
        v.chop(1);
    QString out = phrase;
    out.replace(QLatin1String("{EVOLUCAO}"), v);
    out.replace(QLatin1String("{AVISO}"), QStringLiteral("auxílio à decisão, não diagnóstico"));
    return out;
}

} // namespace lumetra::report
