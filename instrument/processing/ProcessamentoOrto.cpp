// ProcessamentoOrto.so: ring detection of the four captures of an orthokeratology exam.
#include "ProcessingCore.h"

#include "CNumbers.h"
#include "ModuleInfo.h"
#include "TextCodec.h"

#include <lumetra_module.h>

#include <algorithm>
#include <cmath>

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
        const sim::MeridianProfile p = sim::reconstructMeridian(m.rings.position_px[size_t(i)].data(), count,
                                                                m.cone, m.correctionFactor_mm);
        if (p.height_mm.size() < 2)
            continue;
        sag += p.sagAt(3.5);
        apex += m.power_D[size_t(i)][0];
        // Power at 3 mm: between the two rings around it, or the outermost ring.
        double at3 = m.power_D[size_t(i)][size_t(count)];
        for (int j = 1; j < count; ++j)
            if (p.height_mm[size_t(j - 1)] <= 3.0 && p.height_mm[size_t(j)] > 3.0) {
                const double t = (3.0 - p.height_mm[size_t(j - 1)]) /
                                 (p.height_mm[size_t(j)] - p.height_mm[size_t(j - 1)]);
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

// An orthokeratology exam holds the device's ring count on every meridian (its summary file
// says so, and the orthokeratology maps spline every meridian out to that ring). Rings a
// meridian lost (a lid, lashes) are taken from the nearest meridians on either side that
// measured them, weighted by angular distance; rings no meridian measured continue the
// meridian's last spacing at its last power. Ring positions stay increasing.
void fillToRingCount(Measurement& m)
{
    const int n = std::min(m.ringCount, sim::kColumns - 1);
    const std::array<int32_t, sim::kMeridians> measured = m.rings.ringLimit;
    auto& pos = m.rings.position_px;
    auto& power = m.power_D;
    for (int j = 1; j <= n; ++j) {
        for (int i = 0; i < sim::kMeridians; ++i) {
            if (measured[size_t(i)] >= j)
                continue;
            int a = 1, b = 1;
            while (a < sim::kMeridians && measured[size_t((i - a + sim::kMeridians) % sim::kMeridians)] < j)
                ++a;
            while (b < sim::kMeridians && measured[size_t((i + b) % sim::kMeridians)] < j)
                ++b;
            const double previous = pos[size_t(i)][size_t(j - 1)];
            const double spacing =
                j >= 2 ? previous - pos[size_t(i)][size_t(j - 2)] : std::max(previous, 1.0);
            double p = 0.0, d = 0.0;
            if (a < sim::kMeridians) {
                const size_t ia = size_t((i - a + sim::kMeridians) % sim::kMeridians),
                             ib = size_t((i + b) % sim::kMeridians);
                const double t = double(a) / double(a + b);
                p = (1 - t) * pos[ia][size_t(j)] + t * pos[ib][size_t(j)];
                d = (1 - t) * power[ia][size_t(j)] + t * power[ib][size_t(j)];
            }
            if (!(p > previous + 0.25 * spacing)) {
                p = previous + spacing;
                d = power[size_t(i)][size_t(j - 1)];
            }
            pos[size_t(i)][size_t(j)] = p;
            power[size_t(i)][size_t(j)] = d;
        }
    }
    for (int32_t& limit : m.rings.ringLimit)
        limit = n;
}

bool writeLine(TLumetraStream* stream, const std::string& line)
{
    return LumetraStreamWriteLine(stream, line.c_str()) == 1;
}

std::string number(double v)
{
    return sim::formatFixed(v, 4);
}

} // namespace

/// Writes the m and d lines of the four captures one after the other (360 lines each, every
/// meridian out to the device's ring count) and the 16 summary lines (Sag, Div, Raio, an empty fourth line
/// per capture). Result 1 only when all four captures hold rings; otherwise the result of the first one that
/// does not, and the streams stay empty.
LUMETRA_EXPORT int32_t ProcessaImagem(TLumetraWindow, TLumetraStream* const* central, TLumetraStream* fluxoM,
                                      TLumetraStream* fluxoD, TLumetraStream* resumo, double* indConf,
                                      const TInfosVK* info, const TPathsVK* paths)
{
    if (!central || !fluxoM || !fluxoD || !resumo || !indConf || !info)
        return kBadArguments;
    const std::string calibrationDir = paths && paths->CalibrationDir
                                           ? fromWin1252(QByteArray(paths->CalibrationDir)).toStdString()
                                           : std::string();
    std::vector<Measurement> captures(LUMETRA_ORTHO_CAPTURES);
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k) {
        const int32_t r = measure(central[k], *info, calibrationDir, captures[size_t(k)]);
        if (r != kOk)
            return r;
    }
    std::vector<OrthoSummary> summaries;
    for (Measurement& m : captures) {
        summaries.push_back(summarise(m)); // of the measured rings only
        fillToRingCount(m);
    }
    for (const Measurement& m : captures)
        for (int i = 0; i < sim::kMeridians; ++i)
            if (!writeLine(fluxoM, matrixLine(m.rings.position_px[size_t(i)], m.ringCount)) ||
                !writeLine(fluxoD, matrixLine(m.power_D[size_t(i)], m.ringCount)))
                return kBadArguments;
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k) {
        const OrthoSummary& s = summaries[size_t(k)];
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
