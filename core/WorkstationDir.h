#pragma once
// Where a workstation's files live. A development build runs from its stage (the executable
// beside its settings file); an installed program lives under a read-only prefix and keeps
// each workstation's settings, database and data in a directory named by the system
// configuration file (`ESTACAO=` in /etc/lumetra/lumetra.conf), laid out there on the first
// start.

#include <QString>
#include <QStringList>

namespace lumetra {

/// The system configuration file: LUMETRA_SYSTEM_CONF at build time (default
/// /etc/lumetra/lumetra.conf); under the test marker the environment variable of the same name
/// overrides it.
QString systemConfigPath();

/// Resolves the workstation directory for a program whose executable lies in programDir:
/// programDir itself when it holds the settings file (a stage, or a workstation laid out by
/// hand); otherwise the `ESTACAO` of the system configuration file, with a leading "~" or
/// "$HOME" taken as the user's home; programDir again when there is no such file or key.
/// Never a directory under programDir's prefix unless programDir already is a workstation.
QString resolveWorkstationDir(const QString& programDir);

/// True when dir holds a laid-out workstation (its settings file).
bool isWorkstation(const QString& dir);

/// Lays out dir as a workstation with the provisioning steps shipped beside programDir
/// (provision/tools/provision.sh when installed, the source tree's tools/provision.sh for a
/// development build). The executables, modules, map modules, cone library and examples are
/// linked from programDir; settings, connection file, database and data are the workstation's
/// own. Returns an empty string on success, else the reason (in Portuguese) with the steps'
/// output appended.
QString provisionWorkstation(const QString& programDir, const QString& dir,
                             const QStringList& extraArguments = {});

} // namespace lumetra
