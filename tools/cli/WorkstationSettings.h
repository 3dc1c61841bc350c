#pragma once
// The settings file read by a subcommand exactly as the program's start-up reads it.

#include "ConvertError.h"
#include "UBIniSettings.h"
#include "lumetra_module.h"

#include <QFileInfo>

namespace lumetra::cli {

/// Loads `ini` into settings with the start-up's checks: the file's shape (missing, a folder,
/// empty, not text), every key, the values the maps and records convert and the data folders.
/// Empty when the workstation can run on it, else the message naming the file or the key.
inline QString loadWorkstationSettings(const QString& ini, TBIniSettings& settings)
{
    const QString file = QFileInfo(ini).absoluteFilePath();
    settings.setProgramDir(QFileInfo(file).absolutePath());
    settings.setFileNameOverride(file);
    if (const QString bad = settings.CheckFile(); !bad.isEmpty())
        return bad;
    try {
        settings.LoadAll(LUMETRA_MODEL_VK1200PX);
    } catch (const EConvertError& e) {
        return e.text();
    }
    return settings.CheckValues();
}

} // namespace lumetra::cli
