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
};

/// The environment from a loaded settings file (the program runs with 32 rings).
ReportEnvironment environmentFromSettings(const TBIniSettings& settings, TDMPrincipal& dm,
                                          TBMapOperation& exam);

} // namespace lumetra::report
