#pragma once
/// \file
/// Binding of the backup module (BACKUP / MODULO): "InfoBackup", "CriarBackup",
/// "RestaurarBackup", and the optional "LumetraBackupRoot" through which a module of this
/// platform names the medium's root directory.
///
///     UBBackupDLL backup;
///     if (!backup.bind(path)) return;                       // silent
///     const auto drive = backup.InfoBackup(this, resumo);   // character code
///     const QString root = backup.backupRoot(drive.value_or(0));
///     backup.release();

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <lumetra_module.h>

#include <optional>

namespace lumetra {

/// Bound when the file loads and exports all three backup entries.
class UBBackupDLL : public BoundModule
{
public:
    UBBackupDLL();

    /// The summary lines into resumo (cleared first, rewound after). The drive letter of the
    /// medium as a character code, or nullopt without a call when not bound.
    std::optional<int32_t> InfoBackup(void* window, ModuleStream& resumo);

    /// The medium's root directory: what "LumetraBackupRoot" reports when the module has it,
    /// otherwise the drive letter + ":/"; empty when neither names a medium (letter 0).
    QString backupRoot(int32_t driveLetter);

    /// Copies the listed exams and reports; the result streams are cleared first and rewound
    /// after. The result (-1 failure), or nullopt without a call when not bound.
    std::optional<int32_t> CriarBackup(void* window, ModuleStream& exames, ModuleStream& resExames,
                                       ModuleStream& laudos, ModuleStream& resLaudos, const QString& examsDir,
                                       const QString& reportsDir);

    /// Restores into the two directories. The result (-1 failure), or nullopt without a call
    /// when not bound.
    std::optional<int32_t> RestaurarBackup(void* window, const QString& examsDir, const QString& reportsDir);
};

} // namespace lumetra
