// Ring detection and powers of one 640 x 480 frame, one core, processor time: the previous
// detector (per-meridian bicubic profiles, kept in legacy/) and the polar-resampling one side
// by side on the same frames, with how far their ring positions and centres differ. The
// frames have the model eye's 3.5 mm pupil, so the ring on its margin differs by up to 0.1 px
// (the previous detector moved it towards the iris); without that mend the positions agreed
// to 0.0005 px RMS on clean frames and 0.003 px under noise of 25 grey levels.
// Run inside a QGuiApplication that has drawn with QPainter first (--gui), as the program
// calls it; --profile runs the new detector alone, for a profiler.
//
//   taskset -c 3 build/bench/instrument/bench_detector [--gui]
#include "ConeGeometry.h"
#include "Keratometer.h"
#include "LegacyRingDetector.h"
#include "Renderer.h"
#include "RingDetector.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

using namespace lumetra::sim;

namespace {

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The thread's own processor time: on a shared machine the wall clock also counts the time
// other processes (or the host) take from the core.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

template <class Detect> double timeDetect(Detect detect, RingData& out, int repeats)
{
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r) {
        const double t0 = cpuMs();
        detect(out);
        t.push_back(cpuMs() - t0);
    }
    return medianOf(t);
}

} // namespace

int main(int argc, char** argv)
{
    const bool gui = argc > 1 && std::strcmp(argv[1], "--gui") == 0;
    // --profile: the program's detector alone, many times over, for a profiler.
    const bool profile = argc > 1 && std::strcmp(argv[1], "--profile") == 0;
    std::unique_ptr<QGuiApplication> app;
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
        // What the program's windows do before a measurement: paint with antialiasing.
        QImage canvas(800, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 200; ++i)
            p.drawEllipse(QPointF(400, 300), i, i * 0.7);
    }
    ConeGeometry cone;
    if (!loadConeGeometry(LUMETRA_STAGE_DIR "/ViruZere.so", "4", 60.0, 32, cone))
        return 1;
    struct Frame
    {
        const char* name;
        ModelEye eye;
    };
    std::vector<Frame> frames;
    auto add = [&](const char* name, double r1, double r2, double axis, double q, double noise, double dx) {
        ModelEye e;
        e.r1_mm = r1;
        e.r2_mm = r2;
        e.axis_deg = axis;
        e.q = q;
        e.noise_grey = noise;
        e.dx_mm = dx;
        frames.push_back({name, e});
    };
    add("sphere 7.8", 7.8, 7.8, 0, 0, 0, 0);
    add("sphere 6.5", 6.5, 6.5, 0, 0, 0, 0);
    add("toric 7.0/8.1@20", 7.0, 8.1, 20, 0, 0, 0);
    add("asph Q-0.3 dec", 7.6, 7.9, 100, -0.3, 4, 0.4);
    add("noise 10", 7.5, 8.0, 70, -0.2, 10, 0);
    add("noise 25", 7.5, 8.0, 70, 0, 25, 0);
    std::printf("Ring detection and powers, one core%s (median processor time of 7 runs per frame)\n",
                gui ? ", inside a QGuiApplication that painted" : "");
    std::printf("%-18s %10s %10s %7s | %11s %11s %11s\n", "frame", "legacy ms", "polar ms", "ratio",
                "RMS diff px", "max diff px", "centre px");
    DetectorOptions options;
    options.firstRingRatio = firstRingRatio(cone);
    options.outerRingRatio = outerRingRatio(cone, options.maxRings);
    std::vector<double> ratios, legacyTimes, polarTimes;
    for (const Frame& f : frames) {
        RenderOptions o;
        o.noiseSeed = 3;
        const GrayImage g = renderCentral(f.eye, cone, o);
        RingData a, b;
        if (profile) {
            timeDetect([&](RingData& d) { detectRings(g, options, d); }, b, 40);
            continue;
        }
        // Detection and the powers, as the processing module does for every frame (both with
        // the same steps after the detector, so that the differences are the detectors').
        Matrix power{};
        const double ta = timeDetect(
            [&](RingData& d) {
                legacy::legacyDetectRings(g, options, d);
                measureRingsFromTheirOwnCentres(d, cone, o.correctionFactor_mm);
                computePowers(d, cone, o.correctionFactor_mm, RingCalibration{}, power);
            },
            a, 7);
        const double tb = timeDetect(
            [&](RingData& d) {
                detectRings(g, options, d);
                measureRingsFromTheirOwnCentres(d, cone, o.correctionFactor_mm);
                computePowers(d, cone, o.correctionFactor_mm, RingCalibration{}, power);
            },
            b, 7);
        double sum = 0, worst = 0;
        int n = 0;
        for (int i = 0; i < kMeridians; ++i)
            for (int j = 1; j <= std::min(a.ringLimit[size_t(i)], b.ringLimit[size_t(i)]); ++j) {
                const double d = a.position_px[size_t(i)][size_t(j)] - b.position_px[size_t(i)][size_t(j)];
                sum += d * d;
                worst = std::max(worst, std::fabs(d));
                ++n;
            }
        ratios.push_back(ta / tb);
        legacyTimes.push_back(ta);
        polarTimes.push_back(tb);
        std::printf("%-18s %10.2f %10.2f %6.1fx | %11.5f %11.5f %11.5f\n", f.name, ta, tb, ta / tb,
                    n ? std::sqrt(sum / n) : 0.0, worst,
                    std::hypot(a.centreX_px - b.centreX_px, a.centreY_px - b.centreY_px));
    }
    std::printf("median over the frames: legacy %.2f ms, polar %.2f ms\n", medianOf(legacyTimes),
                medianOf(polarTimes));
    std::printf("median speed-up %.2fx\n", medianOf(ratios));
    return 0;
}
