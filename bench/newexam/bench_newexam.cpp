// Figures for the new exam wizard's steps, driven through NewExamWork with the staged reference
// modules (windows off-screen):
//
//   bench_newexam     BM_DetectToFirstMap: "Executar" on ring detection, then the first map
//                     (Axial) until its window is up (closed 1 ms later by LUMETRA_AUTOCLOSE_MS);
//                     BM_SaveOneEye: the save of one eye on the embedded database (row, three
//                     exam files, two JPEG images, the patient's totals), as one unit.

#include "newexam/NewExamWork.h"

#include "DatabaseSetup.h"
#include "Globals.h"
#include "MessageService.h"
#include "ModelEyeFile.h"
#include "UDMedicos.h"
#include "UDPacientes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace lumetra;

namespace {

struct Workstation
{
    QTemporaryDir dir;
    std::unique_ptr<TDMPrincipal> dm;
    SystemExamClock clock;
    std::unique_ptr<NewExamWork> work;
    QWidget window;
    RecordingMessageService messages;
    ScopedMessageService scope{&messages};

    Workstation()
    {
        const QString stage = QStringLiteral(LUMETRA_STAGE_DIR);
        setDeviceText(Paths.CaptureModule, stage + QStringLiteral("/Modulos/Captura.so"));
        setDeviceText(Paths.ProcessingModule, stage + QStringLiteral("/Modulos/Processamento.so"));
        setDeviceText(Paths.MapModulesDir, stage + QStringLiteral("/Mapas"));
        setDeviceText(Paths.ExamsDir, dir.filePath(QStringLiteral("Exames")));
        setDeviceText(Paths.DatabaseDir, dir.path());
        setDeviceText(DeviceInfo.ConeType, QStringLiteral("4"));
        DeviceInfo.ModelType = LUMETRA_MODEL_VK1200PX;
        DeviceInfo.CorrectionFactor = 0.02;
        DeviceInfo.Z0 = 60.0;
        DeviceInfo.RingCount = 32;
        DeviceInfo.AutoCapture = 0;
        DeviceInfo.SaveCentralImage = 1;
        DeviceInfo.SaveLateralImage = 1;
        DeviceInfo.ImageQuality = 75;
        const QString eye = dir.filePath(QStringLiteral("OlhoModelo.ini"));
        for (const char* section : {"INSTRUMENTO", "OD", "OS"})
            sim::saveModelEye(eye, QString::fromLatin1(section), sim::ModelEye::sphere(7.8));
        qputenv("LUMETRA_OLHO_MODELO", eye.toLocal8Bit());
        qputenv("LUMETRA_AUTOCLOSE_MS", "1");

        const QString db = dir.filePath(QStringLiteral("DATABASE.GDB"));
        createClinicalDatabase(db);
        dm = std::make_unique<TDMPrincipal>();
        dm->PSetDataBaseName(db);
        MedicoDados m;
        m.Nome = QStringLiteral("Dra. Ana");
        const int doctor = TDMedicos(*dm).InsertMedicos(m);
        PacienteDados p;
        p.Nome = QStringLiteral("Maria");
        const int patient = TDPacientes(*dm).InsertPacientes(p, QDate(2024, 1, 1), 0);
        work = std::make_unique<NewExamWork>(*dm, NewExamPatient::load(*dm, patient), false, clock);
        work->setDoctor(doctor, m.Nome);
        // Headless capture (no window): the module renders the model eye at once.
        work->setWindow(nullptr);
        if (!work->capture(ExamEye::Right) || !work->detect(ExamEye::Right))
            std::fprintf(stderr, "the reference instrument did not capture: %s\n",
                         qPrintable(messages.texts().join(u'|')));
        work->setWindow(&window);
    }
};

Workstation& workstation()
{
    static Workstation* w = new Workstation; // kept to the end of the process
    return *w;
}

void BM_DetectToFirstMap(benchmark::State& state)
{
    Workstation& w = workstation();
    for (auto _ : state) {
        const bool ok = w.work->detect(ExamEye::Right) && w.work->showMap(ExamEye::Right, FirstMap::Axial);
        if (!ok) {
            state.SkipWithError("detection or map failed");
            break;
        }
    }
}
BENCHMARK(BM_DetectToFirstMap)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SaveOneEye(benchmark::State& state)
{
    Workstation& w = workstation();
    for (auto _ : state) {
        if (!w.work->save(ExamEye::Right, QStringLiteral("diagnóstico"), QStringLiteral("observações"))) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveOneEye)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::_Exit(0); // the modules leave objects behind that the application cannot destroy
}
