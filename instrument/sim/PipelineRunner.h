#pragma once
/// \file
/// The whole measuring road of the simulated instrument, as the program takes it, for tests
/// and benchmarks: the staged capture module renders a model eye, the staged processing module
/// measures it (both bound through the program's bindings), the exam files are written with
/// the program's writers, loaded back by TBMapOperation, and TBFuncoesMapas computes the
/// simulated keratometry the report prints. Also the calibration against the four spheres.

#include "ModelEye.h"

#include "ExamTypes.h"
#include "UBFuncoesMapas.h"

#include <lumetra_module.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace lumetra::sim {

struct ProcessedExam
{
    int32_t result = 0;
    double centroX = 0, centroY = 0, indConf = 0;
    TMatrizAngAnel m{}, d{};
    TMatrizAng aneis{};
    TAuxiliares aux{};
};

class PipelineRunner
{
public:
    /// stageDir: the workstation the modules are staged in (Modulos/, ViruZere.so);
    /// workDir: an empty directory for the model eye, the exams and the calibration files.
    PipelineRunner(const QString& stageDir, const QString& workDir);
    ~PipelineRunner();

    TInfosVK& info() { return m_info; }
    const TPathsVK& paths() const { return m_paths; }
    QString calibrationDir() const;

    /// The eye the next captures see (written as the model-eye file the capture module reads).
    bool setEye(const ModelEye& eye);

    /// One capture through Captura.so: the central bitmap (empty when nothing was captured).
    /// window: null for headless.
    QByteArray capture(int32_t selector,
                       const QString& caption = QStringLiteral("Digitalizando Imagem do Olho"),
                       void* window = nullptr);
    QByteArray captureSphere(double radius_mm);

    /// "ProcessaImagem" of Processamento.so.
    ProcessedExam process(const QByteArray& central);
    /// "ProcessaEsfera": the sphere file's text (empty when the module refused).
    QByteArray processSphere(const QByteArray& central, const QString& radiusText);

    /// Writes the exam files, loads them back and computes the axial keratometry of the zone.
    TDadosCeratometria keratometry(const ProcessedExam& exam, double zone_mm = 1.5);
    /// The same road to the power grid of a map type (0 axial, 1 tangential, ...).
    TGradePotencia powerGrid(const ProcessedExam& exam, int mapType);
    /// The elevation type's grids (difference, best-fit sphere, cornea; nullptr when the exam
    /// files could not be loaded).
    std::unique_ptr<TGradeElevacao> elevationGrid(const ProcessedExam& exam);

    /// The calibration of the four reference spheres (kCalibrationSphereRadii_mm): captures and
    /// measures each, writes 1.txt .. 4.txt and fits and checks Coef.txt with the calibration
    /// window's fitCalibration. False (with the reason) when a sphere could not be measured or
    /// the fit failed its checks.
    bool calibrate(QString* error = nullptr);
    /// Removes Coef.txt (the instrument measures uncalibrated again).
    void clearCalibration();

private:
    struct Private;
    std::unique_ptr<Private> d;
    TInfosVK m_info{};
    TPathsVK m_paths{};
    int m_examCode = 0;
};

/// Sample standard deviation (n − 1), the spread of repeated measurements of one eye;
/// 0 for fewer than two values.
double sampleStandardDeviation(const std::vector<double>& values);

} // namespace lumetra::sim
