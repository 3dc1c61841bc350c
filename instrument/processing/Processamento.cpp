// Processamento.so: ring detection of the central image ("ProcessaImagem") and measurement of a
// calibration sphere ("ProcessaEsfera").
#include "ProcessingCore.h"

#include "CNumbers.h"
#include "ModelEye.h"
#include "ModuleInfo.h"
#include "TextCodec.h"

#include <lumetra_module.h>

#include <cmath>
#include <cstring>

using namespace lumetra;
using namespace lumetra::processing;

namespace {

std::string calibrationDirOf(const TPathsVK* paths)
{
    if (!paths || !paths->CalibrationDir)
        return {};
    return fromWin1252(QByteArray(paths->CalibrationDir)).toStdString();
}

} // namespace

/// Auxiliares written: pupil centre x, pupil centre y, pupil radius (whole pixels of the
/// central image; 0, 0, 0 when no pupil edge was found) and the highest ring limit.
/// IndConf: percent of the meridian x ring points up to that limit that were measured.
/// Results other than 1: ProcessingCore.h.
LUMETRA_EXPORT int32_t ProcessaImagem(TLumetraWindow, TLumetraStream* central, double* centroX,
                                      double* centroY, TLumetraMatrixRow* matrizM, int32_t* aneis,
                                      TLumetraMatrixRow* matrizD, int32_t* auxiliares, double* indConf,
                                      const TInfosVK* info, const TPathsVK* paths)
{
    if (!centroX || !centroY || !matrizM || !aneis || !matrizD || !auxiliares || !indConf || !info)
        return kBadArguments;
    Measurement m;
    const int32_t result = measure(central, *info, calibrationDirOf(paths), m);
    if (result != kOk)
        return result;
    *centroX = m.rings.centreX_px;
    *centroY = m.rings.centreY_px;
    for (int i = 0; i < sim::kMeridians; ++i) {
        for (int j = 0; j < sim::kColumns; ++j) {
            matrizM[i][j] = m.rings.position_px[size_t(i)][size_t(j)];
            matrizD[i][j] = m.power_D[size_t(i)][size_t(j)];
        }
        aneis[i] = m.rings.ringLimit[size_t(i)];
    }
    for (int k = 0; k < 4; ++k)
        auxiliares[k] = m.rings.auxiliaries[size_t(k)];
    *indConf = m.rings.confidence_pct;
    return kOk;
}
LUMETRA_CHECK_ENTRY(ProcessaImagem, TProcessaImagemFn);

/// The sphere file: line 1 the reference radius (mm, as given), then for each ring 1..RingCount
/// the sphere's mean measured axial radius on that ring, uncalibrated, in mm with "." and six
/// decimals. A ring the sphere does not show (beyond its edge) gets the reference scaled by
/// the measured-to-reference ratio of the outermost ring seen, so that all four sphere files
/// have one line per ring and that ring's fit stays near the identity.
LUMETRA_EXPORT int32_t ProcessaEsfera(TLumetraWindow, TLumetraStream* image, const char* radiusText,
                                      TLumetraStream* result, const TInfosVK* info)
{
    if (!result || !info || !radiusText || !result->Write)
        return kBadArguments;
    double reference = 0.0;
    if (!sim::parseNumber(radiusText, reference) || !(reference > 0.0))
        return kBadArguments;
    Measurement m;
    const int32_t status = measure(image, *info, std::string(), m);
    if (status != kOk)
        return status;
    std::vector<double> radii = sim::meanRingRadii(m.rings, m.cone, m.correctionFactor_mm, m.ringCount);
    double ratio = 1.0;
    for (double& r : radii) {
        if (r > 0.0)
            ratio = r / reference;
        else
            r = reference * ratio;
    }
    if (!LumetraStreamWriteLine(result, sim::formatFixed(reference, 2).c_str()))
        return kBadArguments;
    for (double r : radii)
        if (!LumetraStreamWriteLine(result, sim::formatFixed(r, 6).c_str()))
            return kBadArguments;
    return kOk;
}
LUMETRA_CHECK_ENTRY(ProcessaEsfera, TProcessaEsferaFn);

/// The name the about window shows, and what the module does.
LUMETRA_EXPORT int32_t Info(TLumetraStream* output)
{
    return lumetra::sim::writeModuleInfo(
        output, QStringLiteral("Detecção de anéis"),
        QStringLiteral("Anéis em 360 meridianos, potência axial e medida de esferas"));
}
LUMETRA_CHECK_ENTRY(Info, TInfoFn);
