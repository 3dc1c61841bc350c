// DefineTipoMapa for every map type and Ceratometria on a full 32-ring exam.
// "bench_examdata --dump-spline FILE" writes the spline input of every meridian (ring positions,
// powers) and its grid row for the SciPy comparison and exits.
#include "ConeLibrary.h"
#include "UBFuncoesMapas.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace lumetra;

namespace {

struct Exam
{
    TMatrizAngAnel D{}, m{};
    TMatrizAng n{};
};

// A toric, slightly aspheric cornea: ring spacing about 7 image units widening outwards,
// 43 +- 1.5 D with the steep meridian at 20 degrees, flattening 0.04 D per ring.
const Exam& fullExam()
{
    static const Exam e = [] {
        Exam x;
        for (int i = 0; i < kMeridians; ++i) {
            x.n[i] = 32;
            for (int j = 0; j <= 32; ++j) {
                x.m[i][j] = j * (6.6 + 0.012 * j) * (1 + 0.01 * std::cos(2 * (i - 20) * M_PI / 180));
                x.D[i][j] = 43 + 1.5 * std::cos(2 * (i - 20) * M_PI / 180) - 0.04 * j;
            }
        }
        return x;
    }();
    return e;
}

const ConeLibrary& cone()
{
    static ConeLibrary lib;
    if (!lib.loaded() && !lib.bind(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so")))
        std::fprintf(stderr, "%s\n", qPrintable(lib.errorText()));
    return lib;
}

void BM_DefineTipoMapa(benchmark::State& state)
{
    const int type = int(state.range(0));
    auto exam = std::make_unique<Exam>(fullExam());
    const double F = 0.02, Z0 = 60.0;
    const int N = 32;
    TBFuncoesMapas maps(exam->D, exam->m, exam->n, F, Z0, QStringLiteral("4"), N, &cone());
    for (auto _ : state) {
        exam->D = fullExam().D; // the transforms rewrite D
        maps.DefineTipoMapa(type);
        benchmark::DoNotOptimize(maps.CurvaturaMaxima());
    }
}
BENCHMARK(BM_DefineTipoMapa)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

void BM_Ceratometria(benchmark::State& state)
{
    auto exam = std::make_unique<Exam>(fullExam());
    const double F = 0.02, Z0 = 60.0;
    const int N = 32;
    TBFuncoesMapas maps(exam->D, exam->m, exam->n, F, Z0, QStringLiteral("4"), N, &cone());
    maps.DefineTipoMapa(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(maps.Ceratometria(1.5));
}
BENCHMARK(BM_Ceratometria)->Unit(benchmark::kMicrosecond);

// The spline alone: build and sample all 360 meridians into the power grid.
void BM_SplineSampling(benchmark::State& state)
{
    auto exam = std::make_unique<Exam>(fullExam());
    const double F = 0.02, Z0 = 60.0;
    const int N = 32;
    TBFuncoesMapas maps(exam->D, exam->m, exam->n, F, Z0, QStringLiteral("4"), N, &cone());
    for (auto _ : state) {
        maps.Interpola(QString());
        benchmark::DoNotOptimize(maps.gradePotencia()[0][10]);
    }
}
BENCHMARK(BM_SplineSampling)->Unit(benchmark::kMicrosecond);

int dumpSpline(const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return 1;
    const Exam& e = fullExam();
    auto copy = std::make_unique<Exam>(e);
    const double F = 0.02, Z0 = 60.0;
    const int N = 32;
    TBFuncoesMapas maps(copy->D, copy->m, copy->n, F, Z0, QStringLiteral("4"), N, &cone());
    maps.DefineTipoMapa(0);
    for (int i = 0; i < kMeridians; ++i) {
        const int L = e.n[i];
        // x[0..L] then y[0..L]; the spline runs through 0..L-1 and is sampled up to x[L].
        for (int j = 0; j <= L; ++j)
            std::fprintf(f, "%s%.17g", j ? " " : "", e.m[i][j]);
        std::fprintf(f, "\n");
        for (int j = 0; j <= L; ++j)
            std::fprintf(f, "%s%.17g", j ? " " : "", e.D[i][j]);
        std::fprintf(f, "\n");
        for (int k = 0; k < kGridSamples; ++k) // the grid row computed here, for the cross-check
            std::fprintf(f, "%s%.2f", k ? " " : "", maps.gradePotencia()[i][k]);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dump-spline") == 0)
        return dumpSpline(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
