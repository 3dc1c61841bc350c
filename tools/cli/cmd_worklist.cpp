// lumetra-cli worklist: the day's entries of the clinic's modality worklist for this
// workstation, as the patient picker's "Lista de trabalho" lists them.
#include "Command.h"

#include "UBIniSettings.h"
#include "worklist/Worklist.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace lumetra::cli {

namespace {

int runWorklist(const QStringList& arguments)
{
    const char* name = "worklist";
    const Args args(arguments);
    if (!args.error().isEmpty())
        return fail(name, args.error(), 2);
    if (const QStringList unknown = args.unknown({QStringLiteral("date"), QStringLiteral("ini")}); !unknown.isEmpty())
        return fail(name, QStringLiteral("opção desconhecida: %1").arg(unknown.join(u' ')), 2);
    QDate date = QDate::currentDate();
    if (args.has(QStringLiteral("date"))) {
        date = QDate::fromString(args.value(QStringLiteral("date")), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            return fail(name, QStringLiteral("--date deve ser uma data AAAAMMDD"), 2);
    }
    const QString ini = QFileInfo(iniPath(args)).absoluteFilePath();
    if (!QFileInfo::exists(ini))
        return fail(name, QStringLiteral("arquivo de configurações não encontrado: %1").arg(ini));
    TBIniSettings settings;
    settings.setFileNameOverride(ini);
    const WorklistResult result = queryWorklist(worklistQueryFromSettings(settings, date));
    if (!result.ok)
        return fail(name, result.message);
    QJsonArray entries;
    for (const WorklistEntry& e : result.entries)
        entries.append(e.toJson());
    const QByteArray text = QJsonDocument(entries).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // An empty list is an answer, not a failure; it is said on standard error.
    if (result.entries.isEmpty())
        std::fprintf(stderr, "lumetra-cli worklist: %s\n", result.message.toUtf8().constData());
    return 0;
}

} // namespace
} // namespace lumetra::cli

LUMETRA_CLI_COMMAND("worklist",
                    "[--date AAAAMMDD] [--ini ARQUIVO]\n"
                    "      exames agendados na lista de trabalho para esta estação (padrão: hoje), em JSON",
                    lumetra::cli::runWorklist, false);
