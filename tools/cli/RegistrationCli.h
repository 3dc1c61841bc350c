#pragma once
// What "lumetra-cli doctors" and "lumetra-cli patients" share: the workstation's database
// opened as the program opens it, and the list printed as JSON.

#include "Command.h"

#include "MessageService.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "registration/RegistrationQueries.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace lumetra::cli {

/// The database named by the settings file (BANCODADOS + "/DATABASE.GDB") with the connection
/// settings beside it; false after the reason was shown.
inline bool openWorkstationDatabase(const Args& args, TDMPrincipal& dm)
{
    const QString ini = QFileInfo(iniPath(args)).absoluteFilePath();
    if (!QFileInfo::exists(ini)) {
        showMessage(QStringLiteral("arquivo de configurações não encontrado: %1").arg(ini),
                    QStringLiteral("Erro"));
        return false;
    }
    TBIniSettings settings;
    settings.setProgramDir(QFileInfo(ini).absolutePath());
    settings.setFileNameOverride(ini);
    settings.LoadAll();
    dm.loadConnectionSettings(QFileInfo(ini).absolutePath());
    return dm.PSetDataBaseName(settings.databaseDir() + QStringLiteral("/DATABASE.GDB"));
}

inline void printRecords(const QList<registration::NamedRecord>& records)
{
    QJsonArray array;
    for (const registration::NamedRecord& r : records)
        array.append(QJsonObject{{"code", r.codigo}, {"name", r.nome}, {"rg", r.rg}, {"exams", r.exames}});
    const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

/// Runs `add` with the messages recorded: the refusal's message is the command's error, other
/// messages (warnings) go to standard error. Answers Yes to the questions a form asks.
template <typename Save> int runRecorded(const char* command, Save save)
{
    RecordingMessageService recorder;
    recorder.defaultAnswer = MsgAnswer::Yes;
    std::optional<int> codigo;
    {
        ScopedMessageService scope(&recorder);
        codigo = save();
    }
    if (!codigo)
        return fail(command, recorder.shown.isEmpty() ? QStringLiteral("não foi gravado")
                                                      : recorder.shown.last().text);
    for (const Message& m : recorder.shown)
        std::fprintf(stderr, "lumetra-cli %s: %s\n", command, qPrintable(m.text));
    printJson(QJsonObject{{"code", *codigo}});
    return 0;
}

} // namespace lumetra::cli
