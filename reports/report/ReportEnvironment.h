#pragma once
/// \file
/// What the report windows take from the workstation: the database, the directories, the
/// instrument values of the map computation and the clinic's texts.

#include "MapParameters.h"

#include <QString>

namespace lumetra {
class TDMPrincipal;
class TBIniSettings;
class TBMapOperation;
} // namespace lumetra

namespace lumetra::report {

struct ReportEnvironment
{
    TDMPrincipal* dm = nullptr;
    TBMapOperation* exam = nullptr; ///< the run's loaded-exam object (the composition loads into it)
    QString examsDir, reportsDir, rootDir;
    MapParameters params;
    QString clinicName, clinicAddress, clinicCityState, clinicPhone;
    bool printMaps = true; ///< OPCOES/LAUDOMAPAS: the maps page is printed (default)
    double mapStep_D = 0;  ///< the maps' scale step (the map windows' fixed increment); 0 automatic
    TBIniSettings* settings = nullptr; ///< where the wizard remembers the maps choice (null: not kept)
};

/// Remembers the maps choice in the settings (OPCOES/LAUDOMAPAS); false when it cannot be written.
bool storePrintMaps(ReportEnvironment& env, bool printMaps);

/// The environment from a loaded settings file (the program runs with 32 rings).
ReportEnvironment environmentFromSettings(TBIniSettings& settings, TDMPrincipal& dm, TBMapOperation& exam);

} // namespace lumetra::report
