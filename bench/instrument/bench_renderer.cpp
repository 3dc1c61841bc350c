// The central camera's frame, the renderer before the tabled surface and the bracketed ray
// search side by side on the same eyes: the median wall-clock time per frame on all cores, the
// CPU time of a frame rendered on one thread (the calling one), how far the two renderers'
// frames differ (grey levels), and whether one thread and all give the same frame bit for bit;
// then the side view, old and new.
//
//   build/bench/instrument/bench_renderer [repeats]              the table (7 frames per eye)
//   build/bench/instrument/bench_renderer [repeats] --only new   one renderer on all cores, printing
//   build/bench/instrument/bench_renderer [repeats] --only old   nothing (for farm-bench A vs B)
//   build/bench/instrument/bench_renderer [repeats] --profile    the current one on one thread (perf)
#include "ReferenceRenderer.h"

#include "ConeGeometry.h"
#include "Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace lumetra::sim;

namespace {

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/// Median wall-clock milliseconds of a render.
double timeRender(const std::function<GrayImage()>& render, int repeats, GrayImage& out)
{
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        out = render();
        t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return medianOf(t);
}

double threadCpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

/// Median CPU milliseconds of a render on the calling thread alone (what a busy machine's
/// other work does not inflate).
double cpuRender(const std::function<GrayImage()>& render, int repeats, GrayImage& out)
{
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r) {
        const double t0 = threadCpu_ms();
        out = render();
        t.push_back(threadCpu_ms() - t0);
    }
    return medianOf(t);
}

} // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const bool profile = argc > 2 && std::strcmp(argv[2], "--profile") == 0;
    const char* only = argc > 3 && std::strcmp(argv[2], "--only") == 0 ? argv[3] : nullptr;
    ConeGeometry cone;
    if (!loadConeGeometry(LUMETRA_STAGE_DIR "/ViruZere.so", "4", 60.0, 32, cone)) {
        std::fprintf(stderr, "ViruZere.so not found in " LUMETRA_STAGE_DIR "\n");
        return 1;
    }
    struct Frame
    {
        const char* name;
        ModelEye eye;
    };
    std::vector<Frame> frames;
    auto add = [&](const char* name, auto&& setUp) {
        ModelEye e;
        setUp(e);
        frames.push_back({name, e});
    };
    add("sphere 7.8", [](ModelEye& e) { e.r1_mm = e.r2_mm = 7.8; });
    add("calib sphere 6.5", [](ModelEye& e) { e = ModelEye::sphere(6.5); });
    add("toric 7.0/8.1@20", [](ModelEye& e) {
        e.r1_mm = 7.0;
        e.r2_mm = 8.1;
        e.axis_deg = 20;
        e.q = -0.3;
        e.dx_mm = 0.4;
    });
    add("cone 90um + lids", [](ModelEye& e) {
        e.keratoconus = {true, 0.4, -0.9, 90.0, 0.8};
        e.upperLid_mm = 3.0;
        e.lowerLid_mm = 3.5;
    });
    add("tear film 2um", [](ModelEye& e) {
        e.tearFilm_um = 2.0;
        e.tearFilmSeed = 7;
    });
    add("noise 25 defocus 3", [](ModelEye& e) {
        e.noise_grey = 25.0;
        e.defocus_px = 3.0;
    });
    if (profile || only) {
        RenderOptions o;
        o.threads = profile ? 1 : 0;
        const bool old = only && std::strcmp(only, "old") == 0;
        for (const Frame& f : frames)
            for (int r = 0; r < repeats; ++r)
                old ? reference::renderCentralReference(f.eye, cone, o) : renderCentral(f.eye, cone, o);
        return 0;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = -1;
        std::fclose(f);
    }
    std::printf("Central frame 640 x 480, 3 x 3 samples per pixel; %u cores, load average %.2f %.2f %.2f; "
                "median of %d frames\n",
                cores, load[0], load[1], load[2], repeats);
    std::printf("%-20s %10s %10s %8s | %10s %10s %8s | %9s %9s | %s\n", "eye", "old ms", "new ms", "ratio",
                "old 1c cpu", "new 1c cpu", "ratio", "max diff", "RMS diff", "1 = N threads");
    std::vector<double> ratios, ratios1;
    bool allSame = true;
    for (const Frame& f : frames) {
        RenderOptions o;
        o.noiseSeed = 3;
        RenderOptions one = o;
        one.threads = 1;
        GrayImage a, b, a1, b1;
        const double ta =
            timeRender([&] { return reference::renderCentralReference(f.eye, cone, o); }, repeats, a);
        const double tb = timeRender([&] { return renderCentral(f.eye, cone, o); }, repeats, b);
        const double ta1 =
            cpuRender([&] { return reference::renderCentralReference(f.eye, cone, one); }, 1, a1);
        const double tb1 =
            cpuRender([&] { return renderCentral(f.eye, cone, one); }, std::max(1, repeats / 2), b1);
        double worst = 0, sum = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) {
            const double d = double(a.pixels[i]) - double(b.pixels[i]);
            worst = std::max(worst, std::fabs(d));
            sum += d * d;
        }
        const bool same = b.pixels == b1.pixels;
        allSame = allSame && same;
        ratios.push_back(ta / tb);
        ratios1.push_back(ta1 / tb1);
        std::printf("%-20s %10.1f %10.1f %7.1fx | %10.1f %10.1f %7.1fx | %9.4f %9.5f | %s\n", f.name, ta, tb,
                    ta / tb, ta1, tb1, ta1 / tb1, worst, std::sqrt(sum / double(a.pixels.size())),
                    same ? "identical" : "DIFFERENT");
    }
    std::printf("median speed-up %.1fx on all cores, %.1fx on one\n", medianOf(ratios), medianOf(ratios1));
    // The capture renders the side view with every central frame.
    GrayImage lateralOld, lateralNew;
    RenderOptions o;
    o.noiseSeed = 3;
    const ModelEye& noisy = frames.back().eye;
    const double lo =
        timeRender([&] { return reference::renderLateralReference(noisy, true, o); }, repeats, lateralOld);
    const double ln = timeRender([&] { return renderLateral(noisy, true, o); }, repeats, lateralNew);
    const bool lateralSame = lateralOld.pixels == lateralNew.pixels;
    allSame = allSame && lateralSame;
    std::printf("lateral frame (noise 25): old %.1f ms, new %.1f ms, %s\n", lo, ln,
                lateralSame ? "the same frame bit for bit" : "DIFFERENT FRAMES");
    return allSame ? 0 : 1;
}
