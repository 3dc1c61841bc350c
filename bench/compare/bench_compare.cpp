// The browser's mini map and a four-exam comparison, timed as the user waits for them.
//   MiniMap: the selected exam's files loaded, Axial.so bound, "Visualizar" drawn at its default
//     260 x 200 (no image control), the bitmap decoded, with or without the keratoconus
//     screening line (BrowserMiniMap::draw).
//   MiniMapOnScreen: what the browser does before the mini map is seen: the same with its
//     150 x 150 image control, the picture put in it and painted; the screening line follows.
//   FourExamComparison: four exams computed (axial maps, SimK), put on one scale and the
//     comparison window drawn at 1100 x 860 (offscreen).
//
//   build/bench/compare/bench_compare [--benchmark_repetitions=5]
#include "ExamFixtures.h"

#include "browser/BrowserMiniMap.h"

#include "CompareWindow.h"
#include "Globals.h"
#include "ModuleStream.h"
#include "UBExamFiles.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lumetra;

namespace {

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

/// A keratoconic 32-ring exam written under \p code, as the browser asks for its mini map.
MiniMapRequest keratoconicExam(int code)
{
    MiniMapRequest r;
    r.examCode = code;
    r.prefix =
        maps::test::writeExam(workDir().path(), code, maps::test::makeExam(maps::test::keratoconusField()));
    r.mapDir = QStringLiteral(LUMETRA_STAGE_DIR "/Mapas");
    r.ringCount = 32;
    r.coneType = QStringLiteral("4");
    DeviceInfo = maps::test::deviceInfo();
    return r;
}

void BM_MiniMap(benchmark::State& state)
{
    MiniMapRequest r = keratoconicExam(1);
    r.screening = state.range(0) != 0;
    state.SetLabel(r.screening ? "with screening" : "map only");
    for (auto _ : state) {
        // A first view: nothing of this exam known yet.
        BrowserMiniMap mini;
        const MiniMapResult result = mini.draw(r);
        if (result.status != MiniMapResult::Drawn)
            state.SkipWithError("mini map not drawn");
        benchmark::DoNotOptimize(result.image.constBits());
    }
}
BENCHMARK(BM_MiniMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MiniMapOnScreen(benchmark::State& state)
{
    QLabel label;
    label.setFixedSize(150, 150);
    label.show();
    BrowserMiniMap mini;
    MiniMapRequest r = keratoconicExam(2);
    r.imageControl = &label;
    r.screening = false;
    for (auto _ : state) {
        mini.forget();
        const MiniMapResult result = mini.draw(r);
        if (result.status != MiniMapResult::Drawn)
            state.SkipWithError("mini map not drawn");
        label.setPixmap(QPixmap::fromImage(result.image));
        label.repaint();
    }
}
BENCHMARK(BM_MiniMapOnScreen)->Unit(benchmark::kMillisecond);

void BM_FourExamComparison(benchmark::State& state)
{
    const TInfosVK info = maps::test::deviceInfo();
    std::vector<maps::test::ExamArrays> arrays;
    for (int i = 0; i < 4; ++i)
        arrays.push_back(maps::test::makeExam(i % 2 ? maps::test::keratoconusField()
                                                    : maps::test::toricField(44 - i, 42.5, 90)));
    std::vector<std::unique_ptr<ModuleStream>> lines;
    std::vector<TLumetraStream*> streams;
    std::vector<const TLumetraMatrixRow*> ms, ds;
    std::vector<const int32_t*> ns;
    for (int i = 0; i < 4; ++i) {
        lines.push_back(std::make_unique<ModuleStream>());
        lines.back()->writeLines(
            {QStringLiteral("Maria"), QStringLiteral("7"), QString(), QStringLiteral("Olho Direito"),
             QDate(2024, 1, 10 + i).toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("10:00:00"),
             QStringLiteral("Dra. Ana"), QStringLiteral("97")});
        streams.push_back(lines.back()->c());
        ms.push_back(reinterpret_cast<const TLumetraMatrixRow*>(arrays[std::size_t(i)].matrizM.data()));
        ds.push_back(reinterpret_cast<const TLumetraMatrixRow*>(arrays[std::size_t(i)].matrizD.data()));
        ns.push_back(arrays[std::size_t(i)].aneis.data());
    }
    const TDadosPac dp{streams.data(), 4, 0};
    const TMatrizesAngAnel m{ms.data(), 4, 0}, d{ds.data(), 4, 0};
    const TMatrizesAng a{ns.data(), 4, 0};
    for (auto _ : state) {
        for (auto& l : lines)
            l->rewind();
        compare::ComparePresentation p = compare::ComparePresentation::build(
            compare::compareInfo(compare::CompareKind::MultiMapas),
            compare::examsFromContract(&dp, &m, &a, &d, nullptr, 4, &info), false);
        compare::CompareWindow w(std::move(p), nullptr);
        w.resize(1100, 860);
        const QImage image = w.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FourExamComparison)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
