// Accuracy and speed of the simulated instrument through the whole measuring road (capture
// module -> processing module -> exam files -> keratometry), against the model eyes' truth.
// Prints a table; run by hand: build-x/bench/instrument/bench_instrument [--quick]
#include "Bmp.h"
#include "PipelineRunner.h"
#include "Renderer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace lumetra;
using namespace lumetra::sim;

namespace {

struct Row
{
    const char* group;
    ModelEye eye;
    int32_t selector = LUMETRA_EYE_RIGHT;
};

ModelEye eye(double r1, double r2, double axis, double q = 0, double dx = 0, double dy = 0, double noise = 0)
{
    ModelEye e;
    e.r1_mm = r1;
    e.r2_mm = r2;
    e.axis_deg = axis;
    e.q = q;
    e.dx_mm = dx;
    e.dy_mm = dy;
    e.noise_grey = noise;
    return e;
}

int axisError(int measured, int truth)
{
    int d = std::abs(measured - truth) % 180;
    return std::min(d, 180 - d);
}

struct Stats
{
    double maxSphere = 0, maxToricK = 0;
    int maxAxis = 0;
};

void printRow(PipelineRunner& run, const Row& row, Stats* stats)
{
    if (!run.setEye(row.eye))
        return;
    const ProcessedExam exam = run.process(run.capture(row.selector));
    const TrueKeratometry t = trueKeratometry(row.eye, 1.5, 0.02);
    if (exam.result != 1) {
        std::printf("%-10s %5.2f %5.2f %3.0f %5.2f %5s | processing result %d\n", row.group, row.eye.r1_mm,
                    row.eye.r2_mm, row.eye.axis_deg, row.eye.q,
                    row.selector == LUMETRA_EYE_RIGHT ? "OD" : "OS", exam.result);
        return;
    }
    const TDadosCeratometria k = run.keratometry(exam);
    const bool toric = row.eye.r1_mm != row.eye.r2_mm;
    const double e1 = k.K1 - t.k1_D, e2 = k.K2 - t.k2_D;
    const int ea = toric ? axisError(k.eixoCurvo, t.steepAxis_deg) : 0;
    std::printf(
        "%-10s %5.2f %5.2f %3.0f %5.2f %5s | %7.3f %7.3f %3d | %7.3f %7.3f %3d | %+7.3f %+7.3f %3s | %5.1f\n",
        row.group, row.eye.r1_mm, row.eye.r2_mm, row.eye.axis_deg, row.eye.q,
        row.selector == LUMETRA_EYE_RIGHT ? "OD" : "OS", t.k1_D, t.k2_D, toric ? t.steepAxis_deg : 0, k.K1,
        k.K2, toric ? int(k.eixoCurvo) : 0, e1, e2, toric ? QByteArray::number(ea).constData() : "-",
        exam.indConf);
    if (stats) {
        if (!toric)
            stats->maxSphere = std::max({stats->maxSphere, std::fabs(e1), std::fabs(e2)});
        else {
            stats->maxToricK = std::max({stats->maxToricK, std::fabs(e1), std::fabs(e2)});
            stats->maxAxis = std::max(stats->maxAxis, ea);
        }
    }
}

void header(const char* title)
{
    std::printf("\n%s\n%-10s %5s %5s %3s %5s %5s | %7s %7s %3s | %7s %7s %3s | %7s %7s %3s | %5s\n", title,
                "case", "R1", "R2", "ax", "Q", "eye", "trueK1", "trueK2", "ax", "K1", "K2", "ax", "dK1",
                "dK2", "dax", "conf%");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    QTemporaryDir work;
    PipelineRunner run(QString::fromUtf8(LUMETRA_STAGE_DIR), work.path());
    std::printf("Simulated instrument: cone type 4, 32 rings, F = 0.02 mm/px, Z0 = 60 mm, defocus 0.9 px;\n"
                "SimK of the central 3 mm (axial map) against the model eye's truth.\n");

    Stats stats;
    header("Spheres (no noise)");
    for (double r : {5.5, 6.0, 6.5, 7.0, 7.5, 7.73, 7.8, 8.05, 8.34, 8.91, 9.5, 10.5, 12.0})
        printRow(run, {"sphere", eye(r, r, 0)}, &stats);

    header("Torics (no noise)");
    const double torics[][2] = {{7.70, 7.87}, {7.40, 7.90}, {7.20, 8.20}, {7.00, 8.10}};
    for (const auto& t : torics)
        for (double axis : {0.0, 30.0, 90.0, 137.0, 165.0})
            for (int32_t side : {LUMETRA_EYE_RIGHT, LUMETRA_EYE_LEFT}) {
                if (quick && side == LUMETRA_EYE_LEFT)
                    continue;
                printRow(run, {"toric", eye(t[0], t[1], axis), side}, &stats);
            }

    header("Aspheric and decentred (no noise)");
    printRow(run, {"asph", eye(7.8, 7.8, 0, -0.3)}, nullptr);
    printRow(run, {"asph", eye(7.8, 7.8, 0, 0.3)}, nullptr);
    printRow(run, {"asph-tor", eye(7.5, 8.0, 60, -0.25)}, nullptr);
    printRow(run, {"decent", eye(7.8, 7.8, 0, 0, 0.4, 0.0)}, nullptr);
    printRow(run, {"decent", eye(7.8, 7.8, 0, 0, -0.3, 0.3)}, nullptr);
    printRow(run, {"dec-tor", eye(7.4, 7.9, 120, -0.2, 0.3, -0.2)}, nullptr);

    header("With camera noise (8 grey levels)");
    for (double r : {7.0, 7.8, 8.9})
        printRow(run, {"sphere+n", eye(r, r, 0, 0, 0, 0, 8)}, nullptr);
    printRow(run, {"toric+n", eye(7.4, 7.9, 45, 0, 0, 0, 8)}, nullptr);

    // Repeatability: the same eye, new noise in every capture.
    {
        const int n = quick ? 5 : 12;
        std::vector<double> k1, k2, ax;
        run.setEye(eye(7.5, 8.0, 70, -0.2, 0.1, 0.1, 8));
        for (int i = 0; i < n; ++i) {
            const ProcessedExam e = run.process(run.capture(LUMETRA_EYE_RIGHT));
            if (e.result != 1)
                continue;
            const TDadosCeratometria k = run.keratometry(e);
            k1.push_back(k.K1);
            k2.push_back(k.K2);
            ax.push_back(k.eixoCurvo);
        }
        std::printf(
            "\nRepeatability (7.5/8.0 @ 70, Q -0.2, noise 8, %zu captures): SD K1 %.4f D, SD K2 %.4f D, "
            "SD axis %.2f deg\n",
            k1.size(), sampleStandardDeviation(k1), sampleStandardDeviation(k2), sampleStandardDeviation(ax));
    }

    // Calibration: an instrument whose eyes sit 0.5 mm behind the working distance.
    {
        std::printf("\nCalibration (eyes and spheres 0.5 mm behind Z0): error of SimK, before -> after\n");
        auto withOffset = [](ModelEye e) {
            e.distanceError_mm = 0.5;
            return e;
        };
        const double radii[] = {6.5, 7.73, 8.34, 9.5};
        std::vector<double> before;
        for (double r : radii) {
            run.setEye(withOffset(eye(r, r, 0)));
            const TDadosCeratometria k = run.keratometry(run.process(run.capture(LUMETRA_EYE_RIGHT)));
            before.push_back(k.K1 - 337.5 / r);
        }
        run.setEye(withOffset(eye(7.8, 7.8, 0)));
        const bool ok = run.calibrate();
        for (size_t i = 0; i < std::size(radii); ++i) {
            run.setEye(withOffset(eye(radii[i], radii[i], 0)));
            const TDadosCeratometria k = run.keratometry(run.process(run.capture(LUMETRA_EYE_RIGHT)));
            std::printf("  sphere %.2f: %+7.3f D -> %+7.3f D%s\n", radii[i], before[i],
                        k.K1 - 337.5 / radii[i], ok ? "" : " (calibration failed)");
        }
        run.clearCalibration();
    }

    // Speed: processing runs on one core (the GUI thread); the renderer uses every core.
    {
        const int n = quick ? 5 : 21;
        std::vector<double> render, process;
        run.setEye(eye(7.6, 7.9, 100, -0.2, 0, 0, 4));
        for (int i = 0; i < n; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const QByteArray image = run.capture(LUMETRA_EYE_RIGHT);
            const auto t1 = std::chrono::steady_clock::now();
            run.process(image);
            const auto t2 = std::chrono::steady_clock::now();
            render.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            process.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        std::printf(
            "\nTiming over %d images: capture render median %.0f ms (3 x 3 samples per pixel, %u threads), "
            "processing median %.0f ms (one core)\n",
            n, median(render), std::max(1u, std::thread::hardware_concurrency()), median(process));
    }
    std::printf("\nLargest |error|: spheres %.3f D; torics %.3f D and %d deg\n", stats.maxSphere,
                stats.maxToricK, stats.maxAxis);
    return 0;
}
