#pragma once
// Exams of model eyes measured through the simulated instrument (capture and processing modules
// staged in the workstation), for the corneal optics tests, the screenshots and the benchmark.
#include "CornealSurface.h"
#include "PipelineRunner.h"

#include "ConeLibrary.h"

#include <QTemporaryDir>

#include <memory>

namespace lumetra::optics::test {

struct MeasuredEye
{
    bool ok = false;
    sim::ProcessedExam exam;
    TInfosVK info{};
    std::string coneType;
};

inline sim::ModelEye normalEye()
{
    sim::ModelEye e;
    e.r1_mm = e.r2_mm = 7.8;
    e.q = -0.2;
    return e;
}

inline sim::ModelEye toricEye()
{
    sim::ModelEye e;
    e.r1_mm = 7.5;
    e.r2_mm = 7.95;
    e.axis_deg = 30;
    e.q = -0.2;
    return e;
}

/// An inferior cone, a little towards the examiner's left, on a 7.6 mm cornea.
inline sim::ModelEye keratoconicEye(double y_mm = -1.1)
{
    sim::ModelEye e = sim::ModelEye::sphere(7.6);
    e.keratoconus.present = true;
    e.keratoconus.x_mm = -0.4;
    e.keratoconus.y_mm = y_mm;
    e.keratoconus.height_um = 30;
    e.keratoconus.width_mm = 0.9;
    return e;
}

/// Captures and processes the eye with the staged modules.
inline MeasuredEye measure(const sim::ModelEye& eye)
{
    QTemporaryDir work;
    sim::PipelineRunner runner(QStringLiteral(LUMETRA_STAGE_DIR), work.path());
    MeasuredEye m;
    if (!runner.setEye(eye))
        return m;
    const QByteArray central = runner.capture(LUMETRA_EYE_RIGHT);
    if (central.isEmpty())
        return m;
    m.exam = runner.process(central);
    m.info = runner.info();
    m.coneType = m.info.ConeType ? m.info.ConeType : "4";
    m.info.ConeType = nullptr; // the runner's text dies with it
    m.ok = m.exam.result == 1;
    return m;
}

inline ExamGeometry geometry(const MeasuredEye& m)
{
    ExamGeometry g;
    g.matrizM = m.exam.m;
    g.matrizD = m.exam.d;
    g.aneis = m.exam.aneis;
    g.correctionFactor = m.info.CorrectionFactor;
    g.z0 = m.info.Z0;
    g.coneType = QString::fromStdString(m.coneType);
    g.ringCount = m.info.RingCount;
    return g;
}

/// The staged cone-data library, bound for the whole test program.
inline const ConeLibrary* stagedCone()
{
    static std::unique_ptr<ConeLibrary> cone = [] {
        auto c = std::make_unique<ConeLibrary>();
        c->bind(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so"));
        return c;
    }();
    return cone->loaded() ? cone.get() : nullptr;
}

} // namespace lumetra::optics::test

namespace lumetra::optics::test {

/// The patient data lines the exam browser hands a module.
inline QStringList patientLines()
{
    return {QStringLiteral("Maria da Silva"), QStringLiteral("0007"),       QStringLiteral("12.345.678-9"),
            QStringLiteral("Olho Direito"),   QStringLiteral("20/12/2026"), QStringLiteral("10:15:00"),
            QStringLiteral("Dr. Teste"),      QStringLiteral("0012"),       QStringLiteral("97")};
}

inline const TLumetraMatrixRow* rows(const TMatrizAngAnel& m)
{
    return reinterpret_cast<const TLumetraMatrixRow*>(m.data());
}

/// The device record of the measuring run, with the texts the host would hold.
inline TInfosVK deviceInfo(const MeasuredEye& m)
{
    TInfosVK info = m.info;
    info.ConeType = "4";
    info.ClinicName = "Clínica Teste";
    info.ClinicAddress = "Rua A, 1";
    info.ClinicCityState = "São Paulo - SP";
    info.ClinicPhone = "0800 555 0199";
    return info;
}

} // namespace lumetra::optics::test
