#include "report/ReportEnvironment.h"

#include "ConvertError.h"
#include "UBIniSettings.h"

#include <cmath>

namespace lumetra::report {

ReportEnvironment environmentFromSettings(TBIniSettings& s, TDMPrincipal& dm, TBMapOperation& exam)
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
    env.settings = &s;
    // A missing key reads as 1: the maps are printed until the doctor says otherwise.
    env.printMaps = s.ReadValue(s.FileName(), QStringLiteral("Int"), QStringLiteral("OPCOES"),
                                QStringLiteral("LAUDOMAPAS")) != QLatin1String("0");
    try {
        const double step = s.autoMapIncrement() ? s.mapIncrement() : 0.0;
        env.mapStep_D = std::isfinite(step) && step > 0 && step <= 10 ? step : 0.0;
    } catch (const EConvertError&) {
        env.mapStep_D = 0; // an unreadable increment: the automatic step, as the map windows do
    }
    return env;
}

bool storePrintMaps(ReportEnvironment& env, bool printMaps)
{
    if (env.printMaps == printMaps)
        return true;
    env.printMaps = printMaps;
    return !env.settings || env.settings->WriteValue(QStringLiteral("Bool"), QStringLiteral("OPCOES"),
                                                     QStringLiteral("LAUDOMAPAS"), QString(), printMaps);
}

} // namespace lumetra::report
