// ProcessamentoOrto.so: ring detection of the four captures of an orthokeratology exam.
#include "ProcessingCore.h"

#include "ModuleInfo.h"
#include "TextCodec.h"

#include <lumetra_module.h>

#include <cmath>
#include <cstdio>

using namespace lumetra;
using namespace lumetra::processing;

namespace {

// Orthokeratology summary of one capture, over all meridians:
//   Sag  mean sagittal depth (mm) of the cornea at 3.5 mm from the centre (a 7 mm chord);
//   Div  mean power at 3 mm from the centre minus the mean apical power (D): how far the
//        periphery diverges from the centre, which the lens treatment changes;
//   Raio apical radius (mm), 337.5 / mean apical power.
struct OrthoSummary
{
    double sag_mm = 0.0, div_D = 0.0, radius_mm = 0.0;
};

OrthoSummary summarise(const Measurement& m)
{
    double sag = 0.0, apex = 0.0, outer = 0.0;
    int n = 0;
    for (int i = 0; i < sim::kMeridians; ++i) {
        const int count = m.rings.ringLimit[size_t(i)];
        const sim::MeridianProfile p =
            sim::reconstructMeridian(m.rings.position_px[size_t(i)].data(), count, m.cone, m.correctionFactor_mm);
        if (p.height_mm.size() < 2)
            continue;
        sag += p.sagAt(3.5);
        apex += m.power_D[size_t(i)][0];
        // Power at 3 mm: between the two rings around it, or the outermost ring.
        double at3 = m.power_D[size_t(i)][size_t(count)];
        for (int j = 1; j < count; ++j)
            if (p.height_mm[size_t(j - 1)] <= 3.0 && p.height_mm[size_t(j)] > 3.0) {
                const double t = (3.0 - p.height_mm[size_t(j - 1)]) / (p.height_mm[size_t(j)] - p.height_mm[size_t(j - 1)]);
                at3 = (1 - t) * m.power_D[size_t(i)][size_t(j)] + t * m.power_D[size_t(i)][size_t(j + 1)];
                break;
            }
        outer += at3;
        ++n;
    }
    OrthoSummary s;
    if (n > 0 && apex > 0.0) {
        s.sag_mm = sag / n;
        s.div_D = (outer - apex) / n;
        s.radius_mm = 337.5 / (apex / n);
    }
    return s;
}

bool writeLine(TLumetraStream* stream, const std::string& line)
{
    return LumetraStreamWriteLine(stream, line.c_str()) == 1;
}

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

} // namespace

/// Writes the m and d lines of the four captures one after the other (360 lines each) and the
/// 16 summary lines (Sag, Div, Raio, an empty fourth line per capture). Result 1 only when all
/// four captures hold rings; otherwise the result of the first one that does not, and the
/// streams stay empty.
LUMETRA_EXPORT int32_t ProcessaImagem(TLumetraWindow, TLumetraStream* const* central, TLumetraStream* fluxoM,
                                      TLumetraStream* fluxoD, TLumetraStream* resumo, double* indConf,
                                      const TInfosVK* info, const TPathsVK* paths)
{
    if (!central || !fluxoM || !fluxoD || !resumo || !indConf || !info)
        return kBadArguments;
    const std::string calibrationDir =
        paths && paths->CalibrationDir ? fromWin1252(QByteArray(paths->CalibrationDir)).toStdString() : std::string();
    std::vector<Measurement> captures(LUMETRA_ORTHO_CAPTURES);
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k) {
        const int32_t r = measure(central[k], *info, calibrationDir, captures[size_t(k)]);
        if (r != kOk)
            return r;
    }
    for (const Measurement& m : captures)
        for (int i = 0; i < sim::kMeridians; ++i)
            if (!writeLine(fluxoM, matrixLine(m.rings.position_px[size_t(i)], m.ringCount)) ||
                !writeLine(fluxoD, matrixLine(m.power_D[size_t(i)], m.ringCount)))
                return kBadArguments;
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k) {
        const OrthoSummary s = summarise(captures[size_t(k)]);
        if (!writeLine(resumo, number(s.sag_mm)) || !writeLine(resumo, number(s.div_D)) ||
            !writeLine(resumo, number(s.radius_mm)) || !writeLine(resumo, "0"))
            return kBadArguments;
        indConf[k] = captures[size_t(k)].rings.confidence_pct;
    }
    return kOk;
}
LUMETRA_CHECK_ENTRY(ProcessaImagem, TProcessaImagemOrtoFn);

/// The name the about window shows, and what the module does.
LUMETRA_EXPORT int32_t Info(TLumetraStream* output)
{
    return lumetra::sim::writeModuleInfo(output, QStringLiteral("Detecção de anéis (orto)"),
                                         QStringLiteral("Quatro capturas por olho, com Sag, Div e Raio"));
}
LUMETRA_CHECK_ENTRY(Info, TInfoFn);
