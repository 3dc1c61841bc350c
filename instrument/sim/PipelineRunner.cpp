#include "PipelineRunner.h"

#include "CalibrationFit.h"
#include "ConeLibrary.h"
#include "Meridians.h"
#include "MessageService.h"
#include "ModelEyeFile.h"
#include "ModuleStream.h"
#include "TextCodec.h"
#include "UBCapturaDLL.h"
#include "UBExamFiles.h"
#include "UBMapOperation.h"
#include "UBProcDLL.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cmath>
#include <utility>

namespace lumetra::sim {

struct PipelineRunner::Private
{
    QString stage, work;
    QByteArray coneType = "4";
    QByteArray calibrationDir; // Windows-1252, as the host publishes it
    ConeLibrary cone;
};

PipelineRunner::PipelineRunner(const QString& stageDir, const QString& workDir)
    : d(std::make_unique<Private>())
{
    d->stage = stageDir;
    d->work = workDir;
    QDir(workDir).mkpath(QStringLiteral("Dados/Calibração"));
    QDir(workDir).mkpath(QStringLiteral("Exames"));
    d->calibrationDir = toWin1252(calibrationDir());
    m_info.ModelType = LUMETRA_MODEL_VK1200PX;
    m_info.ConeType = d->coneType.constData();
    m_info.CorrectionFactor = kNominalCorrectionFactor_mm;
    m_info.Z0 = kNominalWorkingDistance_mm;
    m_info.RingCount = 32;
    m_info.AutoCapture = 0;
    m_paths.CalibrationDir = d->calibrationDir.constData();
    d->cone.bind(stageDir + QStringLiteral("/ViruZere.so"));
    qputenv("LUMETRA_OLHO_MODELO", (workDir + QStringLiteral("/OlhoModelo.ini")).toLocal8Bit());
}

PipelineRunner::~PipelineRunner() = default;

QString PipelineRunner::calibrationDir() const
{
    return d->work + QStringLiteral("/Dados/Calibração/");
}

bool PipelineRunner::setEye(const ModelEye& eye)
{
    const QString file = d->work + QStringLiteral("/OlhoModelo.ini");
    QFile::remove(file);
    // The instrument keys (noise, defocus, working distance) go to [INSTRUMENTO] as well, where
    // the calibration spheres read them.
    return saveModelEye(file, QStringLiteral("INSTRUMENTO"), eye) &&
           saveModelEye(file, QStringLiteral("OD"), eye) && saveModelEye(file, QStringLiteral("OS"), eye);
}

QByteArray PipelineRunner::capture(int32_t selector, const QString& caption, void* window)
{
    UBCapturaDLL module;
    if (!module.bind(d->stage + QStringLiteral("/Modulos/Captura.so")))
        return {};
    ModuleStream central, lateral;
    module.Digitalizar(window, central, lateral, selector, m_info, caption);
    return central.bytes();
}

QByteArray PipelineRunner::captureSphere(double radius_mm)
{
    return capture(LUMETRA_CALIBRATION_SPHERE,
                   QStringLiteral("Digitalizando Esfera (%1)").arg(QString::number(radius_mm, 'f', 2)));
}

ProcessedExam PipelineRunner::process(const QByteArray& central)
{
    ProcessedExam e;
    UBProcDLL module;
    if (!module.bind(d->stage + QStringLiteral("/Modulos/Processamento.so")))
        return e;
    ModuleStream image(central);
    e.result = module
                   .ProcessaImagem(nullptr, image, e.centroX, e.centroY,
                                   reinterpret_cast<TLumetraMatrixRow*>(e.m.data()), e.aneis.data(),
                                   reinterpret_cast<TLumetraMatrixRow*>(e.d.data()), e.aux.data(), e.indConf,
                                   m_info, m_paths)
                   .value_or(0);
    return e;
}

QByteArray PipelineRunner::processSphere(const QByteArray& central, const QString& radiusText)
{
    UBProcDLL module;
    if (!module.bind(d->stage + QStringLiteral("/Modulos/Processamento.so")))
        return {};
    ModuleStream image(central), result;
    if (module.ProcessaEsfera(nullptr, image, radiusText, result, m_info).value_or(0) != 1)
        return {};
    return result.bytes();
}

namespace {

// Writes the exam files, loads them back and hands the loaded exam's map computation to use.
template <typename Use>
auto throughExamFiles(const QString& examsDir, int code, const TInfosVK& info, const ConeLibrary& cone,
                      const ProcessedExam& exam, Use use) -> decltype(use(std::declval<TBFuncoesMapas&>()))
{
    ExamFileContext ctx;
    ctx.examsDir = examsDir;
    ctx.ringCount = info.RingCount;
    GravaArquivoD(ctx, 1, code, exam.d);
    GravaArquivoM(ctx, 1, code, exam.m);
    GravaArquivoA(ctx, 1, code, exam.aneis, exam.centroX, exam.centroY, exam.aux);
    RecordingMessageService quiet;
    ScopedMessageService scope(&quiet);
    TBMapOperation loaded;
    if (!loaded.CarregaExame(examFilePrefix(ctx.examsDir, 1, code)))
        return {};
    const double f = info.CorrectionFactor, z0 = info.Z0;
    const int n = info.RingCount;
    TBFuncoesMapas maps(loaded.refMatrizD(), loaded.refMatrizM(), loaded.refAneisPorMeridiano(), f, z0,
                        QString::fromLatin1(info.ConeType), n, &cone);
    return use(maps);
}

} // namespace

TDadosCeratometria PipelineRunner::keratometry(const ProcessedExam& exam, double zone_mm)
{
    return throughExamFiles(d->work + QStringLiteral("/Exames"), ++m_examCode, m_info, d->cone, exam,
                            [zone_mm](TBFuncoesMapas& maps) {
                                maps.DefineTipoMapa(0);
                                return maps.Ceratometria(zone_mm);
                            });
}

TGradePotencia PipelineRunner::powerGrid(const ProcessedExam& exam, int mapType)
{
    return throughExamFiles(d->work + QStringLiteral("/Exames"), ++m_examCode, m_info, d->cone, exam,
                            [mapType](TBFuncoesMapas& maps) {
                                maps.DefineTipoMapa(mapType);
                                return maps.gradePotencia();
                            });
}

std::unique_ptr<TGradeElevacao> PipelineRunner::elevationGrid(const ProcessedExam& exam)
{
    return throughExamFiles(d->work + QStringLiteral("/Exames"), ++m_examCode, m_info, d->cone, exam,
                            [](TBFuncoesMapas& maps) {
                                maps.DefineTipoMapa(3);
                                return std::make_unique<TGradeElevacao>(maps.gradeElevacao());
                            });
}

bool PipelineRunner::calibrate(QString* error)
{
    clearCalibration();
    std::array<SphereMeasurement, kCalibrationSphereCount> spheres;
    for (int s = 1; s <= kCalibrationSphereCount; ++s) {
        const QByteArray text =
            processSphere(captureSphere(kCalibrationSphereRadii_mm[size_t(s - 1)]), calibrationSphereText(s));
        if (text.isEmpty()) {
            if (error)
                *error = QStringLiteral("Esfera %1 não processada").arg(s);
            return false;
        }
        QFile file(calibrationDir() + sphereFileName(s));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        if (!parseSphereFile(text, sphereFileName(s), spheres[size_t(s - 1)], error))
            return false;
    }
    // The calibration window's own fit and checks.
    const CalibrationFit fit = fitCalibration(spheres, m_info.RingCount);
    if (!fit.ok) {
        if (error)
            *error = fit.error;
        return false;
    }
    return saveCoefficients(calibrationDir(), fit.rings, error);
}

void PipelineRunner::clearCalibration()
{
    QFile::remove(calibrationDir() + QStringLiteral("Coef.txt"));
}

double sampleStandardDeviation(const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0.0;
    double mean = 0, sum = 0;
    for (double x : values)
        mean += x;
    mean /= double(values.size());
    for (double x : values)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / double(values.size() - 1));
}

} // namespace lumetra::sim
