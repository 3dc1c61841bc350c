#pragma once
/// \file
/// The workstation a subcommand works on: the settings file (--ini or the one beside the
/// executable) loaded, the cone-data library bound when it is there, and the clinical database
/// of the settings' database directory opened with the connection settings beside the file.

#include "Command.h"

#include "ConeLibrary.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "lumetra_module.h"

#include <QFileInfo>
#include <exception>

namespace lumetra::cli {

struct Workstation
{
    TBIniSettings settings;
    TDMPrincipal dm;
};

/// Loads and opens; 0, or the exit status after printing the reason.
inline int openWorkstation(const char* command, const Args& args, Workstation& ws)
{
    ws.settings.setProgramDir(programDir());
    ws.settings.setFileNameOverride(iniPath(args));
    if (!QFileInfo::exists(ws.settings.FileName()))
        return fail(command, QStringLiteral("arquivo de configurações não encontrado: %1").arg(ws.settings.FileName()));
    try {
        ws.settings.LoadAll(LUMETRA_MODEL_VK1200PX);
    } catch (const std::exception& e) {
        return fail(command, QString::fromUtf8(e.what()));
    }
    ConeLibrary& cone = coneLibrary();
    const QString conePath = programDir() + QStringLiteral("/ViruZere.so");
    if (!cone.loaded() && QFileInfo::exists(conePath))
        cone.bind(conePath);
    ws.dm.loadConnectionSettings(QFileInfo(ws.settings.FileName()).absolutePath());
    const QString database = ws.settings.databaseDir() + QStringLiteral("/DATABASE.GDB");
    if (!ws.dm.PSetDataBaseName(database))
        return fail(command, QStringLiteral("não foi possível abrir o banco de dados %1").arg(database));
    return 0;
}

} // namespace lumetra::cli
