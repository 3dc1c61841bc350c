// Time to compute and draw one map at 600 x 600 pixels, per map type, on a keratoconic exam
// loaded from its files: TBFuncoesMapas over the module's copies, then the colour map with its
// overlays and colour bar. "Draw" alone repeats only the drawing of an already computed grid.
//
//   build/bench/maps/bench_map_draw [--benchmark_repetitions=5]
#include "ExamFixtures.h"

#include "MapPresentation.h"
#include "UBMapOperation.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lumetra;
using namespace lumetra::maps;

namespace {

const MapKind* const kKinds[] = {&kAxial, &kTangencial, &kRefrativo, &kElevacao};

ExamInput examInput()
{
    static const ExamInput input = [] {
        QTemporaryDir dir;
        TBMapOperation exam;
        exam.CarregaExame(test::writeExam(dir.path(), 1, test::makeExam(test::keratoconusField())));
        const TMatrizAngAnel m = exam.matrizM(), d = exam.matrizD();
        const TMatrizAng n = exam.aneisPorMeridiano();
        const TInfosVK info = test::deviceInfo();
        return ExamInput::fromContract(reinterpret_cast<const TLumetraMatrixRow*>(m.data()), n.data(),
                                       reinterpret_cast<const TLumetraMatrixRow*>(d.data()),
                                       exam.auxiliares().data(), exam.centroX(), exam.centroY(), &info);
    }();
    return input;
}

void BM_ComputeAndDraw600(benchmark::State& state)
{
    const MapKind& kind = *kKinds[state.range(0)];
    const ExamInput input = examInput();
    const TInfosVK info = test::deviceInfo();
    for (auto _ : state) {
        const MapPresentation p = MapPresentation::build(kind, kind.mapType, input, &info);
        const QImage image = mapdraw::renderMapPanel(p.result.grid, p.scale(), p.overlay, QSize(600, 600));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(kind.moduleName);
}

void BM_Draw600(benchmark::State& state)
{
    const MapKind& kind = *kKinds[state.range(0)];
    const TInfosVK info = test::deviceInfo();
    const MapPresentation p = MapPresentation::build(kind, kind.mapType, examInput(), &info);
    const mapdraw::ColourScale scale = p.scale();
    for (auto _ : state) {
        const QImage image = mapdraw::renderMapPanel(p.result.grid, scale, p.overlay, QSize(600, 600));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(kind.moduleName);
}

BENCHMARK(BM_ComputeAndDraw600)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw600)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Text of the overlays needs a QGuiApplication; no display is needed for it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
