// Figures for the exam browser on the generated clinic of 100 000 patients and 400 000 exams.
//
//   bench_browser                          all benchmarks (windows off-screen)
//   LUMETRA_BENCH_PATIENTS=20000 ...       a smaller clinic
//
// The clinic is the one bench_data_clinic generates and caches; run that once first. Every run
// works on a copy.

#include "browser/BrowserData.h"
#include "browser/PatientPicker.h"
#include "browser/UfrmExames.h"
#include "browser/UfrmNovoPaciente.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace lumetra;

namespace {

int patientsWanted()
{
    const int n = qEnvironmentVariableIntValue("LUMETRA_BENCH_PATIENTS");
    return n > 0 ? n : 100000;
}

TDMPrincipal& clinic()
{
    static std::unique_ptr<TDMPrincipal> dm = [] {
        const QString cached = QStringLiteral(LUMETRA_BENCH_CACHE_DIR "/clinic-%1.gdb").arg(patientsWanted());
        const QString working = QStringLiteral(LUMETRA_BENCH_CACHE_DIR "/clinic-browser.gdb");
        if (!QFile::exists(cached)) {
            std::fprintf(stderr, "%s is missing: run bench_data_clinic once to generate it\n",
                         qPrintable(cached));
            std::exit(1);
        }
        QFile::remove(working);
        QFile::copy(cached, working);
        auto m = std::make_unique<TDMPrincipal>();
        if (!m->PSetDataBaseName(working))
            std::fprintf(stderr, "cannot open %s\n", qPrintable(working));
        return m;
    }();
    return *dm;
}

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_browser";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

const QStringList kTyped = {QStringLiteral("m"),       QStringLiteral("ma"),      QStringLiteral("mar"),
                            QStringLiteral("mari"),    QStringLiteral("maria"),   QStringLiteral("maria "),
                            QStringLiteral("maria s"), QStringLiteral("maria si")};

// One keystroke of the picker: its query, the first screenful of rows read.
void BM_PickerKeystroke(benchmark::State& state)
{
    TDMPrincipal& dm = clinic();
    int i = 0;
    for (auto _ : state) {
        openBrowserQuery(dm.IBQueryBuscaPac, pickerQuery(kTyped[i++ % kTyped.size()]));
        dm.IBQueryBuscaPac.fetchMore(30);
        benchmark::DoNotOptimize(dm.IBQueryBuscaPac.fetchedCount());
    }
    state.SetLabel("typed text -> 30 rows");
}
BENCHMARK(BM_PickerKeystroke)->Unit(benchmark::kMillisecond);

// One keystroke of the search panel's first-name mode, for all patients and for one doctor.
void BM_FirstNameKeystroke(benchmark::State& state)
{
    TDMPrincipal& dm = clinic();
    const DoctorFilter doctor =
        state.range(0) ? DoctorFilter::doctor(3, QStringLiteral("x")) : DoctorFilter::todos();
    int i = 0;
    for (auto _ : state) {
        openBrowserQuery(dm.IBQueryBuscaPac,
                         searchQuery(SearchMode::FirstName, kTyped[i++ % kTyped.size()], doctor));
        dm.IBQueryBuscaPac.fetchMore(30);
        benchmark::DoNotOptimize(dm.IBQueryBuscaPac.fetchedCount());
    }
    state.SetLabel(state.range(0) ? "one doctor's patients" : "all patients");
}
BENCHMARK(BM_FirstNameKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One keystroke in the picker window, to its rows painted on screen (off-screen platform).
void BM_PickerWindowKeystroke(benchmark::State& state)
{
    app();
    TDMPrincipal& dm = clinic();
    BrowserLinks links;
    TfrmNovoPaciente picker(dm, links, QStringLiteral("*** Todos"));
    picker.show();
    QApplication::processEvents();
    auto* box = picker.findChild<QLineEdit*>(QStringLiteral("edtNomePac"));
    int i = 0;
    for (auto _ : state) {
        box->setText(kTyped[i++ % kTyped.size()]);
        picker.repaint();
        QApplication::processEvents();
    }
    state.SetLabel("typed text -> grid repainted");
}
BENCHMARK(BM_PickerWindowKeystroke)->Unit(benchmark::kMillisecond);

// Opening the browser: the window built and shown off-screen with its filter, patient list
// (alphabetical, all patients) and the first patient's exams.
void BM_BrowserOpens(benchmark::State& state)
{
    app();
    TDMPrincipal& dm = clinic();
    BrowserLinks links;
    for (auto _ : state) {
        browserMemory() = BrowserMemory{};
        TfrmExames window(dm, emptyMapToolbar(), links);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.currentPatientCode());
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.SetLabel("window shown with its patient list");
}
BENCHMARK(BM_BrowserOpens)->Unit(benchmark::kMillisecond)->Iterations(10);

// Selecting a patient: what the browser reads when the current patient changes (panel values
// counted, exam list).
void BM_SelectPatient(benchmark::State& state)
{
    TDMPrincipal& dm = clinic();
    BrowserData data(dm, QStringLiteral("/tmp"), QStringLiteral("/tmp"));
    const DoctorFilter filter =
        state.range(0) ? DoctorFilter::doctor(3, QStringLiteral("x")) : DoctorFilter::todos();
    QRandomGenerator rng(11);
    for (auto _ : state) {
        const int code = 1 + int(rng.bounded(patientsWanted()));
        const PatientSummary s = data.patientSummary(code);
        const QList<ExamItem> exams = data.exams(code, filter, false);
        benchmark::DoNotOptimize(s.totalExames + exams.size());
    }
    state.SetLabel(state.range(0) ? "panel values and one doctor's exams" : "panel values and exam list");
}
BENCHMARK(BM_SelectPatient)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
