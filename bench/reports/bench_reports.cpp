// Figures for the printed report: a new two-eye report composed from its exams' files (both
// maps measured), and the whole road of "Imprimir" without a printer: composed, paged and
// written as PDF, with the maps page (the default) and without it.
//
//   bench_reports          (QT_QPA_PLATFORM=offscreen without a display)
//
// The workstation is a temporary one: an embedded clinical database with one patient and a
// toric exam of each eye, written with the program's own file writers.

#include "report/ReportComposer.h"
#include "report/ReportPage.h"
#include "report/ReportSession.h"

#include "DatabaseSetup.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBMapOperation.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace lumetra;
using namespace lumetra::report;

namespace {

struct Workstation
{
    QTemporaryDir dir;
    TDMPrincipal dm;
    QString examsDir;
    int patient = 0, doctor = 0, od = 0, os = 0;

    Workstation()
    {
        examsDir = dir.filePath(QStringLiteral("Exames"));
        QDir().mkpath(examsDir);
        const QString db = dir.filePath(QStringLiteral("DATABASE.GDB"));
        createClinicalDatabase(db);
        dm.PSetDataBaseName(db);
        MedicoDados d;
        d.Nome = QStringLiteral("Dra. Ana Lima");
        d.Crm = QStringLiteral("12345-SP");
        doctor = TDMedicos(dm).InsertMedicos(d);
        PacienteDados p;
        p.Nome = QStringLiteral("Maria da Silva");
        p.DataNascimento = QStringLiteral("10/04/1980");
        patient = TDPacientes(dm).InsertPacientes(p, QDate(2026, 1, 1), 0);
        od = exam(QStringLiteral("OD"), 45.5, 42.5, 20);
        os = exam(QStringLiteral("OS"), 44.0, 43.0, 160);
        dm.PCommitDataBase();
    }

    // Rings every 12 image units; each meridian's power from a toric cornea.
    int exam(const QString& eye, double ksteep, double kflat, int axis)
    {
        const int code = TDExames(dm).InsertExames(
            patient, doctor, QDate(2026, 4, 2), QTime(9, eye == "OD" ? 0 : 1, 0), eye, 0.9,
            QStringLiteral("T"), QString(), QString(), QString(), 32, QStringLiteral("4"));
        auto d = std::make_unique<TMatrizAngAnel>();
        auto m = std::make_unique<TMatrizAngAnel>();
        TMatrizAng n{};
        for (int i = 0; i < kMeridians; ++i) {
            n[i] = 32;
            const double c = std::cos((i - axis) * M_PI / 180.0);
            for (int j = 0; j < kRingColumns; ++j) {
                (*d)[i][j] = kflat + (ksteep - kflat) * c * c;
                (*m)[i][j] = j * 12.0;
            }
        }
        const ExamFileContext ctx{examsDir, QString(), 32};
        GravaArquivoD(ctx, patient, code, *d);
        GravaArquivoM(ctx, patient, code, *m);
        GravaArquivoA(ctx, patient, code, n, 320, 240, TAuxiliares{});
        return code;
    }

    ComposedReport compose()
    {
        DatabaseReportContext context(dm, patient, doctor);
        TBMapOperation loaded;
        return report::compose(
            context, ComposeInputs{ExamChoice::exam(od), ExamChoice::exam(os), MapKind::Axial, {}, examsDir},
            loaded);
    }
};

Workstation& workstation()
{
    static int argc = 1;
    static char name[] = "bench_reports";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    static Workstation ws;
    return ws;
}

void composeReport(benchmark::State& state)
{
    Workstation& ws = workstation();
    for (auto _ : state) {
        const ComposedReport c = ws.compose();
        benchmark::DoNotOptimize(c.ok);
    }
}

void printToPdf(benchmark::State& state)
{
    Workstation& ws = workstation();
    const bool maps = state.range(0) != 0;
    const QString pdf = ws.dir.filePath(QStringLiteral("laudo.pdf"));
    for (auto _ : state) {
        const ComposedReport c = ws.compose();
        ReportSession s;
        s.startNew(c, QStringLiteral("Dra. Ana Lima"));
        s.setIdentity(QStringLiteral("10/04/1980"), QStringLiteral("12345-SP"));
        for (Box b : {Box::OD, Box::OS, Box::CO})
            for (int g : {2, 4, 5, 8, 10, 11})
                s.fillPlaceholder(b, g, QStringLiteral("frase"));
        ReportPageData page = s.pageData(QStringLiteral("Maria da Silva"), QDateTime::currentDateTime());
        page.printMaps = maps;
        if (!writeReportPdf(page, pdf))
            state.SkipWithError("the PDF could not be written");
    }
    state.SetLabel(maps ? "with the maps page" : "text page only");
}

} // namespace

BENCHMARK(composeReport)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(printToPdf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
