#pragma once
// A patient whose exams of the right eye are taken by the simulated instrument (the staged
// capture and processing modules) and stored as the wizard stores them: the row in a real
// database, the three files under the exam folder. For the progression tests and screenshots.
#include "ClinicFixture.h"
#include "PipelineRunner.h"

#include "progression/ProgressionSeries.h"

#include "UBExamFiles.h"
#include "UDExames.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace lumetra::test {

class RenderedClinic
{
public:
    /// The application must exist before: the capture module opens no window headless, but Qt
    /// needs an application for the module's objects.
    RenderedClinic()
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_progression";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives until the process ends, as in the instrument tests
        }
        if (m_work.isValid())
            m_run =
                std::make_unique<sim::PipelineRunner>(QString::fromUtf8(LUMETRA_STAGE_DIR), m_work.path());
    }
    bool ready() const { return bool(m_run); }
    sim::PipelineRunner& run() { return *m_run; }

    static sim::ModelEye cone(double height_um)
    {
        sim::ModelEye e;
        e.r1_mm = 7.7;
        e.r2_mm = 7.8;
        e.axis_deg = 90;
        e.q = -0.2;
        e.keratoconus.present = true;
        e.keratoconus.x_mm = 0.1;
        e.keratoconus.y_mm = -0.8;
        e.keratoconus.height_um = height_um;
        e.keratoconus.width_mm = 1.2;
        return e;
    }

    /// Kmax of the eye measured without noise: what a series' steps are judged against.
    double trueKmax(const sim::ModelEye& e)
    {
        const ProgressionExam m = store(e, QDate(2000, 1, 1), 95, /*seed=*/0, /*noise=*/0, /*stored=*/false);
        return m.value[size_t(ProgressionIndex::Kmax)];
    }

    /// Captures the eye and stores the exam for the patient; answers its indices as measured.
    ProgressionExam store(sim::ModelEye e, const QDate& date, double confidence, int seed, double noise = 3,
                          bool stored = true)
    {
        e.noise_grey = noise;
        if (seed)
            qputenv("LUMETRA_SEMENTE_RUIDO", QByteArray::number(seed));
        EXPECT_TRUE(run().setEye(e));
        const sim::ProcessedExam exam = run().process(run().capture(LUMETRA_EYE_RIGHT));
        qunsetenv("LUMETRA_SEMENTE_RUIDO");
        EXPECT_EQ(exam.result, 1);
        const int code =
            stored ? TDExames(clinic.dm())
                         .InsertExames(patient, doctor, date, QTime(9, 30, 0), QStringLiteral("OD"),
                                       confidence, QStringLiteral("T"), QString(), QString(), QString(),
                                       run().info().RingCount, QString::fromLatin1(run().info().ConeType))
                   : 900000 + (++m_scratch);
        ExamFileContext ctx;
        ctx.examsDir = clinic.examsDir;
        ctx.ringCount = run().info().RingCount;
        GravaArquivoD(ctx, patient, code, exam.d);
        GravaArquivoM(ctx, patient, code, exam.m);
        GravaArquivoA(ctx, patient, code, exam.aneis, exam.centroX, exam.centroY, exam.aux);
        ExamSeriesRow row;
        row.code = code;
        row.confidence = confidence;
        return measureProgressionExam(row, examFilePrefix(clinic.examsDir, patient, code), params(), 90);
    }

    MapParameters params()
    {
        MapParameters p;
        p.correctionFactor = run().info().CorrectionFactor;
        p.z0 = run().info().Z0;
        p.coneType = QString::fromLatin1(run().info().ConeType);
        p.ringCount = run().info().RingCount;
        return p;
    }

    static RepeatabilityLimits kmaxLimit(double limit)
    {
        RepeatabilityLimits r = RepeatabilityLimits::referenceInstrument();
        r.limit[size_t(ProgressionIndex::Kmax)] = limit;
        return r;
    }

    ProgressionSeries load(double kmaxRepeatability = 0.5)
    {
        return loadProgression(clinic.dm(), patient, QStringLiteral("OD"), clinic.examsDir, params(), 90,
                               kmaxLimit(kmaxRepeatability));
    }

    /// The growing cone of the tests: heights whose true Kmax change stays 0.3 D or more away
    /// from the 1 D threshold; dates four months apart from 10/01/2025.
    static constexpr double kGrowingHeights_um[] = {20.0, 21.0, 22.5, 26.5, 29.0};

private:
    QTemporaryDir m_work;
    std::unique_ptr<sim::PipelineRunner> m_run;
    int m_scratch = 0;

public:
    Clinic clinic;
    int doctor = clinic.doctor(QStringLiteral("Dra. Ana Prado"));
    int patient = clinic.patient(QStringLiteral("Paciente Ceratocone"));
};

} // namespace lumetra::test
