#include "report/ReportEnvironment.h"

#include "UBIniSettings.h"

namespace lumetra::report {

ReportEnvironment environmentFromSettings(const TBIniSettings& s, TDMPrincipal& dm, TBMapOperation& exam)
{
    ReportEnvironment env;
    env.dm = &dm;
    env.exam = &exam;
    env.examsDir = s.examsDir();
    env.reportsDir = s.reportsDir();
    env.rootDir = s.rootDir();
    env.params.correctionFactor = s.correctionFactor();
    env.params.z0 = s.z0();
    env.params.coneType = s.coneType();
    env.params.ringCount = 32;
    env.clinicName = s.clinicName();
    env.clinicAddress = s.clinicAddress();
    env.clinicCityState = s.clinicCityState();
    env.clinicPhone = s.clinicPhone();
    return env;
}

} // namespace lumetra::report
