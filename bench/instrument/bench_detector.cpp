// Ring detection of one 640 x 480 frame, one core: the reference sampling (every profile sample
// with its own sin and cos, the centre refined on 150 px profiles) and the tabled one side by
// side on the same frames, with how far their ring positions differ. Run inside a
// QGuiApplication that has drawn with QPainter first (--gui), as the program calls it.
//
//   build/bench/instrument/bench_detector [--gui]
#include "ConeGeometry.h"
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
#include <memory>
#include <vector>

using namespace lumetra::sim;

namespace {

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double timeDetect(const GrayImage& g, const DetectorOptions& o, RingData& out, int repeats)
{
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        detectRings(g, o, out);
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return medianOf(t);
}

} // namespace

int main(int argc, char** argv)
{
    const bool gui = argc > 1 && std::strcmp(argv[1], "--gui") == 0;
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
    std::printf("Ring detection, one core%s (median of 5 runs per frame)\n", gui ? ", inside a QGuiApplication that painted" : "");
    std::printf("%-18s %12s %12s %7s | %12s %12s\n", "frame", "reference ms", "tabled ms", "ratio", "RMS diff px",
                "max diff px");
    DetectorOptions reference, tabled;
    reference.firstRingRatio = tabled.firstRingRatio = firstRingRatio(cone);
    tabled.outerRingRatio = outerRingRatio(cone, tabled.maxRings);
    reference.referenceSampling = true;
    std::vector<double> ratios;
    for (const Frame& f : frames) {
        RenderOptions o;
        o.noiseSeed = 3;
        const GrayImage g = renderCentral(f.eye, cone, o);
        RingData a, b;
        const double ta = timeDetect(g, reference, a, 5), tb = timeDetect(g, tabled, b, 5);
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
        std::printf("%-18s %12.1f %12.1f %6.2fx | %12.5f %12.5f\n", f.name, ta, tb, ta / tb, n ? std::sqrt(sum / n) : 0.0,
                    worst);
    }
    std::printf("median speed-up %.2fx\n", medianOf(ratios));
    return 0;
}
