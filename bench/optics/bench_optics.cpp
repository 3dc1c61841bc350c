// Corneal optics of one exam (a keratoconic model eye measured through the simulated
// instrument): the corneal surface from the elevation, the Zernike fit over a 6 mm pupil, the
// point-spread function, and the tear-layer redraw of the contact-lens window on a change of
// base curve (tear layer and the 560-pixel fluorescein picture).
//
//   build/bench/optics/bench_optics [--benchmark_repetitions=5]
#include "ModelEyeExams.h"

#include "LensSession.h"
#include "Psf.h"
#include "Wavefront.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace lumetra;
using namespace lumetra::optics;

namespace {

struct Fixture
{
    CornealSurface surface;
    CentralKeratometry k;
    ExamGeometry geometry;
};

const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture out;
        const test::MeasuredEye eye = test::measure(test::keratoconicEye());
        out.geometry = test::geometry(eye);
        QStringList messages;
        out.surface = CornealSurface::fromExam(out.geometry, test::stagedCone(), messages, &out.k);
        return out;
    }();
    return f;
}

void BM_CornealSurfaceFromExam(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        QStringList messages;
        CentralKeratometry k;
        benchmark::DoNotOptimize(CornealSurface::fromExam(f.geometry, test::stagedCone(), messages, &k));
    }
}
BENCHMARK(BM_CornealSurfaceFromExam)->Unit(benchmark::kMillisecond);

void BM_ZernikeFit6mm(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(cornealWavefront(f.surface, 6.0, f.k.meanRadius_mm()));
}
BENCHMARK(BM_ZernikeFit6mm)->Unit(benchmark::kMillisecond);

void BM_PointSpread(benchmark::State& state)
{
    const Fixture& f = fixture();
    const CornealWavefront w = cornealWavefront(f.surface, 6.0, f.k.meanRadius_mm());
    for (auto _ : state)
        benchmark::DoNotOptimize(pointSpread(w.c, 6.0, [](int j) { return j >= 6; }));
}
BENCHMARK(BM_PointSpread)->Unit(benchmark::kMillisecond);

void BM_ZernikeFitAndPsf(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        const CornealWavefront w = cornealWavefront(f.surface, 6.0, f.k.meanRadius_mm());
        benchmark::DoNotOptimize(pointSpread(w.c, 6.0, [](int j) { return j >= 6; }));
    }
}
BENCHMARK(BM_ZernikeFitAndPsf)->Unit(benchmark::kMillisecond);

void BM_TearLayerRedrawOnBaseCurve(benchmark::State& state)
{
    const Fixture& f = fixture();
    lens::LensSession session(f.surface, f.k);
    LensDesign d = session.design();
    int i = 0;
    for (auto _ : state) {
        d.baseCurve_mm = 7.2 + 0.05 * (i++ % 20);
        session.setDesign(d);
        benchmark::DoNotOptimize(session.fluoresceinImage(560));
    }
}
BENCHMARK(BM_TearLayerRedrawOnBaseCurve)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
