#pragma once
/// \file
/// The automatic-backup options of the backup window (BACKUP/AUTO, AUTO_OP1_1, AUTO_OP1_2,
/// AUTO_OP2): what the controls show, and how "Fechar" stores them in the settings file and in
/// DeviceInfo. AUTO_OP2 is a 32-bit count (up to 10000 exams).

#include <lumetra_module.h>

namespace lumetra {

class TBIniSettings;

struct AutoBackupOptions
{
    enum Mode { Never = 0, ByPeriod = 1, ByExamCount = 2 };
    int mode = Never;       ///< AUTO: 1 and 2 are themselves, anything else Never
    int interval = 5;       ///< AUTO_OP1_1, 1..30
    int intervalUnit = 0;   ///< AUTO_OP1_2: 0 days, 1 months
    int pendingLimit = 200; ///< AUTO_OP2, 1..10000

    /// The values as published; out-of-range values are brought into the controls' ranges.
    static AutoBackupOptions fromDeviceInfo(const TInfosVK& info);
    /// Writes the four keys as decimal text (kind "Str") and the four DeviceInfo fields.
    /// False when the settings file could not be written (DeviceInfo is then unchanged).
    bool store(TBIniSettings& settings, TInfosVK& info) const;
};

} // namespace lumetra
