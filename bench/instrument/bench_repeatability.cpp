// The reference instrument's repeatability, measured as a topographer's repeatability study
// does it: each model eye captured several times, each capture with a fresh draw of the camera
// noise, a small decentration and a small change of focus and working distance, as a patient's
// eye gives from one capture to the next (decentration within 0.15 mm, as a fixating eye); then every
// progression index measured end to end (capture module, processing module, exam files, maps). For each
// index: the within-subject standard deviation Sw (the root of the mean within-eye variance) and the
// repeatability limit 2.77 Sw (the change that two captures of the same eye stay within, 95 % of the time).
//
//   build/bench/instrument/bench_repeatability [captures per eye, default 10]
//
// The limits the progression window uses ([REPETIBILIDADE] of the settings, and
// RepeatabilityLimits::referenceInstrument) come from this table.
#include "PipelineRunner.h"

#include "KeratoconusIndices.h"
#include "MapParameters.h"
#include "UBExamFiles.h"
#include "UBMapOperation.h"

#include <QApplication>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace lumetra;
using namespace lumetra::sim;

namespace {

constexpr int kIndices = 7;
const char* const kNames[kIndices] = {"Kmax", "K1", "K2", "Km", "K central", "I-S", "KISA%"};

struct Eye
{
    const char* name;
    ModelEye eye;
    int group; ///< 0 regular cornea, 1 keratoconus
};

ModelEye base(double r1, double r2, double axis)
{
    ModelEye e;
    e.r1_mm = r1;
    e.r2_mm = r2;
    e.axis_deg = axis;
    e.q = -0.2;
    return e;
}

ModelEye cone(double height_um, double y_mm)
{
    ModelEye e = base(7.7, 7.8, 90);
    e.keratoconus.present = true;
    e.keratoconus.x_mm = 0.1;
    e.keratoconus.y_mm = y_mm;
    e.keratoconus.height_um = height_um;
    e.keratoconus.width_mm = 1.2;
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int captures = argc > 1 ? std::max(3, std::atoi(argv[1])) : 10;
    QTemporaryDir work;
    PipelineRunner run(QString::fromUtf8(LUMETRA_STAGE_DIR), work.path());

    const std::vector<Eye> eyes = {
        {"normal 7.8", base(7.8, 7.8, 0), 0},           {"normal 7.6/7.7", base(7.6, 7.7, 90), 0},
        {"torica 1.8 D @ 90", base(7.55, 7.85, 90), 0}, {"torica 1.6 D @ 30", base(7.7, 7.98, 30), 0},
        {"ceratocone 20 um", cone(20, -0.8), 1},        {"ceratocone 40 um", cone(40, -0.8), 1},
        {"ceratocone 60 um", cone(60, -0.8), 1},
    };

    std::mt19937 rng(20270103);
    std::uniform_real_distribution<double> decentre(-0.15, 0.15), defocus(-0.15, 0.35), distance(-0.1, 0.1);
    // Pooled per group (regular corneas, keratoconus) and over all eyes (index 2).
    std::array<std::array<double, kIndices>, 3> sumVariance{};
    std::array<int, 3> eyesCounted{};
    int refused = 0;
    std::printf("Repetibilidade do instrumento de referência: %d capturas por olho (ruído sigma 6, "
                "descentração +-0.15 mm, foco 0.75-1.25 px, distância +-0.1 mm)\n\n",
                captures);
    std::printf("%-20s %4s", "olho", "n");
    for (const char* n : kNames)
        std::printf(" %16s", n);
    std::printf("\n%-20s %4s", "", "");
    for (int k = 0; k < kIndices; ++k)
        std::printf(" %16s", "média (Sw)");
    std::printf("\n");

    int code = 0;
    for (const Eye& e : eyes) {
        std::vector<std::array<double, kIndices>> values;
        for (int c = 0; c < captures; ++c) {
            ModelEye m = e.eye;
            m.noise_grey = 6;
            m.dx_mm = decentre(rng);
            m.dy_mm = decentre(rng);
            m.defocus_px = 0.9 + defocus(rng);
            m.distanceError_mm = distance(rng);
            qputenv("LUMETRA_SEMENTE_RUIDO", QByteArray::number(int(rng() % 1000000) + 1));
            if (!run.setEye(m))
                return 1;
            const ProcessedExam exam = run.process(run.capture(LUMETRA_EYE_RIGHT));
            if (exam.result != 1) {
                ++refused;
                continue;
            }
            ExamFileContext ctx;
            ctx.examsDir = work.path() + QStringLiteral("/Exames");
            ctx.ringCount = run.info().RingCount;
            ++code;
            GravaArquivoD(ctx, 1, code, exam.d);
            GravaArquivoM(ctx, 1, code, exam.m);
            GravaArquivoA(ctx, 1, code, exam.aneis, exam.centroX, exam.centroY, exam.aux);
            TBMapOperation loaded;
            if (!loaded.CarregaExame(examFilePrefix(ctx.examsDir, 1, code))) {
                ++refused;
                continue;
            }
            MapParameters p;
            p.correctionFactor = run.info().CorrectionFactor;
            p.z0 = run.info().Z0;
            p.coneType = QString::fromLatin1(run.info().ConeType);
            p.ringCount = run.info().RingCount;
            const KeratoconusIndices k = examKeratoconusIndices(loaded.refMatrizD(), loaded.refMatrizM(),
                                                                loaded.refAneisPorMeridiano(), p);
            if (!k.valid) {
                ++refused;
                continue;
            }
            values.push_back({k.steepestPower_D, k.K1_D, k.K2_D, 0.5 * (k.K1_D + k.K2_D), k.centralK_D,
                              k.IS_D, k.KISA_pct});
        }
        qunsetenv("LUMETRA_SEMENTE_RUIDO");
        const int n = int(values.size());
        std::printf("%-20s %4d", e.name, n);
        if (n < 2) {
            std::printf("  (capturas insuficientes)\n");
            continue;
        }
        for (int k = 0; k < kIndices; ++k) {
            double mean = 0;
            for (const auto& v : values)
                mean += v[size_t(k)];
            mean /= n;
            double var = 0;
            for (const auto& v : values)
                var += (v[size_t(k)] - mean) * (v[size_t(k)] - mean);
            var /= (n - 1);
            sumVariance[size_t(e.group)][size_t(k)] += var;
            sumVariance[2][size_t(k)] += var;
            std::printf(" %8.2f (%5.2f)", mean, std::sqrt(var));
        }
        std::printf("\n");
        ++eyesCounted[size_t(e.group)];
        ++eyesCounted[2];
    }
    if (eyesCounted[2] == 0)
        return 1;
    const char* const groups[3] = {"córneas regulares", "ceratocones", "todos os olhos"};
    for (int g = 0; g < 3; ++g) {
        if (eyesCounted[size_t(g)] == 0)
            continue;
        std::printf("\n%-26s", (std::string("Sw, ") + groups[g]).c_str());
        for (int k = 0; k < kIndices; ++k)
            std::printf(" %16.3f", std::sqrt(sumVariance[size_t(g)][size_t(k)] / eyesCounted[size_t(g)]));
        std::printf("\n%-26s", "  limite 2.77 Sw");
        for (int k = 0; k < kIndices; ++k)
            std::printf(" %16.3f",
                        2.77 * std::sqrt(sumVariance[size_t(g)][size_t(k)] / eyesCounted[size_t(g)]));
    }
    std::printf("\n\ncapturas recusadas: %d de %d\n", refused, captures * int(eyes.size()));
    return 0;
}
