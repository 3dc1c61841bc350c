#pragma once
// What lumetra-cli backup and restore share: the workstation of a settings file opened as the
// program opens it, and a message service that writes to standard error and answers questions
// as the command line says.

#include "ClinicShare.h"
#include "Command.h"
#include "ProgramIdentity.h"

#include "MessageService.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "WorkstationSettings.h"
#include "backup/BackupSession.h"
#include "lumetra_module.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace lumetra::cli {

/// Prints every message to stderr; questions get "yes" only when the command was told so.
class CliMessages : public MessageService
{
public:
    explicit CliMessages(bool yes) : m_yes(yes) {}
    MsgAnswer show(const Message& m) override
    {
        QString text = m.text;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        std::fprintf(stderr, "[%s] %s\n", m.caption.toUtf8().constData(), text.toUtf8().constData());
        switch (m.buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::OkCancel:
            return m_yes ? MsgAnswer::Ok : MsgAnswer::Cancel;
        default:
            return m_yes ? MsgAnswer::Yes : MsgAnswer::No;
        }
    }

private:
    bool m_yes;
};

/// A workstation opened from its settings file: paths, database connection.
struct Workstation
{
    TBIniSettings settings;
    std::unique_ptr<TDMPrincipal> dm;
    BackupPaths paths;
    QString error;

    explicit Workstation(const Args& args)
    {
        const QString ini = iniPath(args);
        error = loadWorkstationSettings(ini, settings);
        if (!error.isEmpty())
            return;
        paths = backupPathsFrom(settings, QFileInfo(ini).absolutePath());
        dm = std::make_unique<TDMPrincipal>();
        dm->loadConnectionSettings(QFileInfo(ini).absolutePath());
        const QString db = QDir(paths.databaseDir).filePath(QStringLiteral("DATABASE.GDB"));
        if (!dm->PSetDataBaseName(db)) {
            error = QStringLiteral("não foi possível abrir a base de dados %1. %2")
                        .arg(db, dm->openFailure())
                        .trimmed();
            return;
        }
        // A clinic's exams, reports and backup state live in its shared folder, if it is there.
        const ShareCheck share = checkClinicShare(*dm, paths.examsDir, paths.reportsDir);
        if (!share.ok())
            error = share.text;
        else if (dm->connectionSettings().clinicMode())
            paths.rootDir = dm->connectionSettings().sharedFolder;
    }

    /// The reference module reads its medium and state file from these.
    void pointModuleAt(const QString& mediumDir) const
    {
        qputenv("LUMETRA_BACKUP_MIDIA", QFileInfo(mediumDir).absoluteFilePath().toLocal8Bit());
        qputenv("LUMETRA_BACKUP_ESTADO",
                QDir(paths.rootDir).filePath(QStringLiteral("BackUp.ini")).toLocal8Bit());
    }
};

} // namespace lumetra::cli
