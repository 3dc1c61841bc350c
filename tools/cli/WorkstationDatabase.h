#pragma once
// The workstation's database as the program opens it, for the subcommands that read or write
// clinical data.

#include "Command.h"

#include "ClinicShare.h"
#include "MessageService.h"
#include "SaveRecovery.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "WorkstationSettings.h"

#include <QFileInfo>

namespace lumetra::cli {

/// Loads the settings file (--ini or the one beside the executable) into settings as the
/// program's start-up does, opens the database it names (BANCODADOS + "/DATABASE.GDB") with
/// the connection settings beside it and finishes the saves a crash interrupted; false after
/// the reason was shown.
inline bool openWorkstationDatabase(const Args& args, TBIniSettings& settings, TDMPrincipal& dm)
{
    const QString ini = QFileInfo(iniPath(args)).absoluteFilePath();
    if (const QString bad = loadWorkstationSettings(ini, settings); !bad.isEmpty()) {
        showMessage(bad, QStringLiteral("Erro"));
        return false;
    }
    dm.loadConnectionSettings(QFileInfo(ini).absolutePath());
    const QString database = settings.databaseDir() + QStringLiteral("/DATABASE.GDB");
    if (dm.PSetDataBaseName(database)) {
        // A clinic workstation files exams only into its own clinic's mounted shared folder.
        const ShareCheck share = checkClinicShare(dm, settings.examsDir(), settings.reportsDir());
        if (!share.ok()) {
            dm.PDesconectionDataBase();
            showMessage(share.text, QStringLiteral("Erro"));
            return false;
        }
        // As at the program's start: a save a crash interrupted is finished or undone first.
        if (const QString recovered =
                recoverInterruptedSaves(dm, settings.examsDir(), settings.reportsDir()).message();
            !recovered.isEmpty())
            showMessage(recovered, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
        return true;
    }
    // A refused login has already said so (openFailure() is then empty); every other reason is
    // told here: missing, unreachable, damaged, a newer schema, a refused or failed upgrade.
    const QString why = dm.openFailure();
    showMessage(QStringLiteral("não foi possível abrir o banco de dados %1").arg(database) +
                    (why.isEmpty() ? QString() : QStringLiteral(": ") + why),
                QStringLiteral("Erro"));
    return false;
}

} // namespace lumetra::cli
