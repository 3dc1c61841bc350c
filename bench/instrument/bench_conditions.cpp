// The clinic's conditions over rendered frames (fixed seeds): what the measuring road gives
// against the model eye's truth, and with what confidence. Prints one line per frame:
//   build-x/bench/instrument/bench_conditions
#include "Bmp.h"
#include "ConeGeometry.h"
#include "PipelineRunner.h"
#include "Renderer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>

using namespace lumetra;
using namespace lumetra::sim;

namespace {

QByteArray frameBytes(const GrayImage& g)
{
    const std::vector<uint8_t> b = encodeBmp(g);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

void saltAndPepper(GrayImage& g, double fraction, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (float& v : g.pixels) {
        const double r = u(rng);
        if (r < fraction / 2)
            v = 0.0f;
        else if (r < fraction)
            v = 255.0f;
    }
}

} // namespace


int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    PipelineRunner run(QString::fromUtf8(LUMETRA_STAGE_DIR), work.path());
    ConeGeometry cone;
    if (!loadConeGeometry(LUMETRA_STAGE_DIR "/ViruZere.so", "4", 60.0, 32, cone))
        return 1;
    struct Row
    {
        const char* name;
        ModelEye eye;
        double saltPepper = 0;
    };
    std::vector<Row> rows;
    auto add = [&](const char* name, double r1, double r2, double axis, auto change, double sp = 0) {
        ModelEye e;
        e.r1_mm = r1;
        e.r2_mm = r2;
        e.axis_deg = axis;
        change(e);
        rows.push_back({name, e, sp});
    };
    auto none = [](ModelEye&) {};
    for (double s : {15.0, 25.0, 40.0})
        add("noise", 7.6, 7.9, 40, [s](ModelEye& e) { e.noise_grey = s; });
    for (double sp : {0.005, 0.01, 0.02})
        add("s&p", 7.6, 7.9, 40, none, sp);
    for (double d : {1.5, 2.0, 3.0})
        add("defocus", 7.6, 7.9, 40, [d](ModelEye& e) { e.defocus_px = d; });
    for (double l : {0.8, 1.5})
        add("lids", 7.6, 7.9, 40, [l](ModelEye& e) { e.upperLid_mm = l; e.lowerLid_mm = l; });
    for (double h : {20.0, 90.0, 150.0})
        for (double w : {0.6, 1.5})
            add("cone", 7.6, 7.7, 40, [h, w](ModelEye& e) {
                e.keratoconus.present = true;
                e.keratoconus.height_um = h;
                e.keratoconus.width_mm = w;
                e.keratoconus.x_mm = 0.5;
                e.keratoconus.y_mm = -1.0;
            });
    for (double p : {0.75, 1.0, 1.25, 1.5})
        add("pupil", 7.8, 7.8, 0, [p](ModelEye& e) { e.pupilRadius_mm = p; });
    for (const Row& row : rows) {
        RenderOptions o;
        o.noiseSeed = 7;
        GrayImage g = renderCentral(row.eye, cone, o);
        if (row.saltPepper > 0)
            saltAndPepper(g, row.saltPepper, 11);
        const ProcessedExam exam = run.process(frameBytes(g));
        // A keratoconus's own zone power, about the ring centre the exam was measured from.
        const TrueKeratometry t =
            row.eye.keratoconus.present
                ? surfaceKeratometry(row.eye, (exam.centroX - kAxisX_px) * 0.02, (kAxisY_px - exam.centroY) * 0.02)
                : trueKeratometry(row.eye, 1.5, 0.02);
        if (exam.result != 1) {
            std::printf("%-8s noise %4.1f sp %.3f def %.1f lid %.1f kc %5.1f/%.1f | refused %d\n", row.name,
                        row.eye.noise_grey, row.saltPepper, row.eye.defocus_px, row.eye.upperLid_mm,
                        row.eye.keratoconus.height_um, row.eye.keratoconus.width_mm, exam.result);
            continue;
        }
        const TDadosCeratometria k = run.keratometry(exam);
        // The tangential map of a sphere: its largest departure from 337.5 / R over the grid.
        double tangential = 0.0;
        if (row.eye.r1_mm == row.eye.r2_mm && !row.eye.keratoconus.present) {
            const TGradePotencia grid = run.powerGrid(exam, 1);
            for (const auto& meridian : grid)
                for (double v : meridian)
                    if (v != 0.0)
                        tangential = std::max(tangential, std::fabs(v - 337.5 / row.eye.r1_mm));
        }
        std::printf("%-8s noise %4.1f sp %.3f def %.1f lid %.1f kc %5.1f/%.1f pupil %.2f | K1 %+8.3f K2 %+8.3f ax %3d/%3d "
                    "conf %5.1f | tangential %s\n",
                    row.name, row.eye.noise_grey, row.saltPepper, row.eye.defocus_px, row.eye.upperLid_mm,
                    row.eye.keratoconus.height_um, row.eye.keratoconus.width_mm, 2 * row.eye.pupilRadius_mm,
                    k.K1 - t.k1_D, k.K2 - t.k2_D, int(k.eixoCurvo), t.steepAxis_deg, exam.indConf,
                    tangential > 0 ? QByteArray::number(tangential, 'f', 3).constData() : "-");
    }
    return 0;
}
