#include "ConditionRoad.h"

#include "Bmp.h"
#include "KeratoconusIndices.h"
#include "Meridians.h"
#include "Renderer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lumetra::sim::road {

namespace {

ModelEye eye(double r1, double r2, double axis, double q = 0)
{
    return ModelEye::toric(r1, r2, axis, q);
}

// The frame's names are the same whatever the workstation's locale.
std::string number(double v)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general).ptr;
    return std::string(text, end);
}

// Both eyes of a condition: the right one as given, the left its mirror image.
void addPair(std::vector<Frame>& out, const std::string& group, const std::string& name, const ModelEye& od,
             bool clinic, double saltAndPepper = 0.0)
{
    for (bool left : {false, true}) {
        Frame f;
        f.group = group;
        f.name = name;
        f.eye = left ? mirrored(od) : od;
        f.leftEye = left;
        f.saltAndPepper = saltAndPepper;
        f.seed = uint32_t(1000 + out.size());
        f.clinic = clinic;
        out.push_back(f);
    }
}

// Picks every n-th of a list for the short road (always the first and the last).
template <class T> std::vector<T> some(const std::vector<T>& all, bool full, size_t keep)
{
    if (full || all.size() <= keep)
        return all;
    std::vector<T> out;
    for (size_t k = 0; k < keep; ++k)
        out.push_back(all[k * (all.size() - 1) / (keep - 1)]);
    return out;
}

} // namespace

ModelEye mirrored(ModelEye e)
{
    e.dx_mm = -e.dx_mm;
    e.axis_deg = std::fmod(180.0 - e.axis_deg, 180.0);
    e.keratoconus.x_mm = -e.keratoconus.x_mm;
    return e;
}

std::vector<Frame> frames(bool full)
{
    std::vector<Frame> out;

    // Regular corneas of every kind.
    {
        struct R
        {
            const char* name;
            ModelEye e;
        };
        std::vector<R> all = {
            {"sphere 5.5", eye(5.5, 5.5, 0)},
            {"sphere 7.8", eye(7.8, 7.8, 0)},
            {"sphere 12", eye(12, 12, 0)},
            {"toric 1 D at 10", eye(7.7, 7.87, 10)},
            {"toric 3 D at 100", eye(7.4, 7.9, 100)},
            {"toric 6 D at 20, Q +0.6", eye(7.0, 8.1, 20, 0.6)},
            {"toric 12 D at 75", eye(6.6, 8.5, 75)},
            {"toric 4 D at 165, Q -1", eye(7.0, 7.6, 165, -1.0)},
        };
        ModelEye decentred = eye(7.4, 7.9, 30, -0.2);
        decentred.dx_mm = 0.6;
        decentred.dy_mm = -0.3;
        all.push_back({"toric decentred 0.7 mm", decentred});
        ModelEye far = eye(7.8, 8.0, 120);
        far.dx_mm = -1.0;
        far.dy_mm = 1.1;
        all.push_back({"toric decentred 1.5 mm", far});
        ModelEye pupil = eye(7.8, 7.8, 0);
        pupil.pupilRadius_mm = 1.5;
        all.push_back({"sphere, 3 mm pupil", pupil});
        for (const R& r : some(all, full, 5))
            addPair(out, "regular", r.name, r.e, true);
    }

    // Camera noise and salt and pepper on a 1.7 D toric at several axes.
    const std::vector<double> axes = full ? std::vector<double>{0, 45, 90, 135} : std::vector<double>{45, 90};
    for (double sigma : some<double>({5, 10, 15, 25, 40, 50, 60}, full, 3))
        for (double axis : axes) {
            ModelEye e = eye(7.5, 7.8, axis);
            e.noise_grey = sigma;
            addPair(out, "noise", "noise " + number(sigma) + ", axis " + number(axis), e, sigma <= 40);
        }
    for (double share : some<double>({0.005, 0.01, 0.02, 0.03, 0.05}, full, 2))
        for (double axis : axes)
            addPair(out, "salt and pepper",
                    "salt and pepper " + number(100 * share) + " %, axis " + number(axis),
                    eye(7.5, 7.8, axis), false, share);

    // Defocus and lids.
    for (double blur : some<double>({1.2, 1.5, 2.0, 2.5, 3.0, 4.0}, full, 3)) {
        ModelEye e = eye(7.6, 7.9, 40);
        e.defocus_px = blur;
        addPair(out, "defocus", "defocus " + number(blur) + " px", e, blur <= 1.5);
    }
    for (double lid : some<double>({0.6, 0.8, 1.0, 1.5}, full, 2)) {
        ModelEye e = eye(7.6, 7.9, 40);
        e.upperLid_mm = e.lowerLid_mm = lid;
        addPair(out, "lids", "lids " + number(lid) + " mm", e, true);
    }

    // Tear film: each amplitude on a few patterns (the pattern belongs to the eye).
    for (double um : some<double>({0.25, 0.5, 1, 2, 3, 5}, full, 3))
        for (uint32_t pattern : full ? std::vector<uint32_t>{1, 2, 3} : std::vector<uint32_t>{2}) {
            ModelEye e = eye(7.7, 7.8, 80);
            e.tearFilm_um = um;
            e.tearFilmSeed = pattern;
            addPair(out, "tear film", "tear film " + number(um) + " um, pattern " + std::to_string(pattern),
                    e, false);
        }

    // Keratoconus: height x width x position (the apex; 0.8, 1.6 and 2.5 mm below, above and to
    // either side), on both eyes.
    {
        struct Place
        {
            double x, y;
        };
        std::vector<Place> places = {{0, 0}};
        for (double r : {0.8, 1.6, 2.5})
            for (const Place d : {Place{0, -1}, Place{1, 0}, Place{0, 1}, Place{-1, 0}})
                places.push_back({r * d.x, r * d.y});
        const std::vector<double> heights =
            full ? std::vector<double>{10, 20, 40, 60, 90, 150, 200} : std::vector<double>{20, 60, 150};
        const std::vector<double> widths =
            full ? std::vector<double>{0.5, 0.75, 1, 1.5, 2} : std::vector<double>{0.75, 1, 1.5};
        const std::vector<Place> where =
            full ? places : std::vector<Place>{{0, 0}, {0, -0.8}, {1.6, 0}, {0, 2.5}};
        for (double h : heights)
            for (double w : widths)
                for (const Place p : where) {
                    ModelEye e = eye(7.6, 7.7, 40);
                    e.keratoconus = {true, p.x, p.y, h, w};
                    const bool clinic = h <= 90 && w >= 1.0 && std::hypot(p.x, p.y) <= 1.6 + 1e-9;
                    addPair(out, "keratoconus",
                            "cone " + number(h) + " um x " + number(w) + " mm at (" + number(p.x) + ", " +
                                number(p.y) + ")",
                            e, clinic);
                }
    }
    return out;
}

QByteArray render(const Frame& frame, const ConeGeometry& cone)
{
    RenderOptions o;
    o.noiseSeed = frame.seed;
    GrayImage g = renderCentral(frame.eye, cone, o);
    addSaltAndPepper(g, frame.saltAndPepper, frame.seed);
    const std::vector<uint8_t> b = encodeBmp(g);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

std::unique_ptr<TGradePotencia> exactTangential(const ModelEye& e, double cx, double cy, double mmPerUnit)
{
    auto grid = std::make_unique<TGradePotencia>();
    constexpr double d = 1e-3;
    const int last = int(std::floor(3.0 / mmPerUnit + 1e-9)) + 1;
    for (int i = 0; i < kMeridians; ++i) {
        const double angle = meridianAngle_deg(i) * M_PI / 180.0, c = std::cos(angle), sn = std::sin(angle);
        for (int k = 0; k <= last && k < lumetra::kGridSamples; ++k) {
            const double x = cx + k * mmPerUnit * c, y = cy + k * mmPerUnit * sn;
            double s0, sp, sm;
            e.sag(x, y, s0);
            e.sag(x + d * c, y + d * sn, sp);
            e.sag(x - d * c, y - d * sn, sm);
            const double sr = (sp - sm) / (2 * d), srr = (sp - 2 * s0 + sm) / (d * d);
            (*grid)[size_t(i)][size_t(k)] = std::round(33750.0 * srr / std::pow(1 + sr * sr, 1.5)) / 100.0;
        }
    }
    return grid;
}

HotSpot hotSpotCentre(const TGradePotencia& grid, double mmPerUnit)
{
    constexpr double kHotSpot_D = 1.0;
    const TangentialSteepestPoint p = tangentialSteepestPoint(grid, mmPerUnit);
    HotSpot out;
    if (!p.found)
        return out;
    const double floor = p.power_D - kHotSpot_D;
    const int last = int(std::floor(3.0 / mmPerUnit + 1e-9));
    const size_t samples = lumetra::kGridSamples;
    std::vector<char> seen(size_t(kMeridians) * samples, 0);
    std::vector<std::pair<int, int>> todo{{p.meridian, p.sample}};
    seen[size_t(p.meridian) * samples + size_t(p.sample)] = 1;
    double sx = 0, sy = 0, weight = 0;
    while (!todo.empty()) {
        const auto [i, k] = todo.back();
        todo.pop_back();
        const double angle = (179 - i) * M_PI / 180.0;
        sx += k * k * mmPerUnit * std::cos(angle); // weighted by the sample's area, k
        sy += k * k * mmPerUnit * std::sin(angle);
        weight += k;
        const std::pair<int, int> next[] = {
            {(i + 1) % kMeridians, k}, {(i + kMeridians - 1) % kMeridians, k}, {i, k + 1}, {i, k - 1}};
        for (const auto& [ni, nk] : next) {
            if (nk < 1 || nk > last || seen[size_t(ni) * samples + size_t(nk)])
                continue;
            seen[size_t(ni) * samples + size_t(nk)] = 1;
            if (grid[size_t(ni)][size_t(nk)] >= floor)
                todo.push_back({ni, nk});
        }
    }
    if (weight <= 0)
        return out;
    out.found = true;
    out.x_mm = sx / weight;
    out.y_mm = sy / weight;
    out.peak_D = p.power_D;
    return out;
}

Judgement judge(PipelineRunner& run, const Frame& frame, const QByteArray& central)
{
    Judgement j;
    const ProcessedExam exam = run.process(central);
    j.result = exam.result;
    j.confidence = exam.indConf;
    if (exam.result != 1) {
        j.verdict = Verdict::Refused;
        return j;
    }
    const ModelEye& e = frame.eye;
    const bool regular = !e.keratoconus.present && e.tearFilm_um <= 0.0;
    double vx = e.dx_mm, vy = e.dy_mm;
    if (!regular)
        e.vertex(vx, vy);
    const double factor = run.info().CorrectionFactor;
    const double cx = (exam.centroX - kAxisX_px) * factor, cy = (kAxisY_px - exam.centroY) * factor;
    // A regular cornea's vertex is its apex, wherever the ring centre was found: its exact
    // truth. An irregular one is held to its zone about the centre the map is drawn about.
    const TrueKeratometry t = regular ? trueKeratometry(e, 1.5, 0.02) : surfaceKeratometry(e, cx, cy);
    const TrueKeratometry atVertex = regular ? t : surfaceKeratometry(e, vx, vy);
    const TDadosCeratometria k = run.keratometry(exam);
    j.k1Error_D = k.K1 - t.k1_D;
    j.k2Error_D = k.K2 - t.k2_D;
    j.k1ErrorAtVertex_D = k.K1 - atVertex.k1_D;
    j.k2ErrorAtVertex_D = k.K2 - atVertex.k2_D;
    j.centreOff_mm = std::hypot(cx - vx, cy - vy);
    j.axisError_deg = -1;
    std::string why;
    if (std::fabs(j.k1Error_D) > kSimKBound_D || std::fabs(j.k2Error_D) > kSimKBound_D)
        why += "SimK off; ";
    if (regular && t.k1_D - t.k2_D >= kAxisCylinder_D) {
        const int d = std::abs(int(k.eixoCurvo) - t.steepAxis_deg) % 180;
        j.axisError_deg = std::min(d, 180 - d);
        if (j.axisError_deg > kAxisBound_deg)
            why += "axis off; ";
    }
    if (e.keratoconus.present) {
        const HotSpot measured = hotSpotCentre(run.powerGrid(exam, 1), factor);
        const HotSpot perfect = hotSpotCentre(*exactTangential(e, vx, vy, factor), factor);
        j.hotSpot_mm = measured.found && perfect.found
                           ? std::hypot(measured.x_mm - perfect.x_mm, measured.y_mm - perfect.y_mm)
                           : 99.0;
        if (j.hotSpot_mm > kHotSpotBound_mm)
            why += "hot spot off; ";
    }
    j.why = why;
    j.verdict = why.empty()                      ? Verdict::Right
                : exam.indConf < kIndiceConf_pct ? Verdict::FlaggedWrong
                                                 : Verdict::AcceptedWrong;
    return j;
}

} // namespace lumetra::sim::road
