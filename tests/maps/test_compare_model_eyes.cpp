// The comparison modules on exams of model eyes measured through the simulated instrument: the
// capture module renders each eye, the processing module detects its rings, the exam files are
// written and loaded back as the browser loads them, and the comparison reads the known change.
#include "ExamFixtures.h"

#include "CompareCommon.h"
#include "ModuleStream.h"
#include "PipelineRunner.h"
#include "UBMapOperation.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace lumetra;
using namespace lumetra::compare;

namespace {

/// The 7.5 mm sphere \p steepening_D steeper at the apex: a broad protrusion there, whose
/// curvature change at the apex is height / width^2. The sphere alone is that cornea flattened
/// centrally by about \p steepening_D.
sim::ModelEye centrallySteeper(double steepening_D, double width_mm)
{
    sim::ModelEye e = sim::ModelEye::sphere(7.5);
    e.keratoconus.present = true;
    e.keratoconus.x_mm = 0;
    e.keratoconus.y_mm = 0;
    e.keratoconus.width_mm = width_mm;
    e.keratoconus.height_um = steepening_D / 337.5 * width_mm * width_mm * 1000.0;
    return e;
}

struct MeasuredExam
{
    TMatrizAngAnel m{}, d{};
    TMatrizAng n{};
    TAuxiliares aux{};
    ModuleStream lines;
};

class CompareModelEyes : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_compare_model_eyes";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    /// The eye rendered, measured, written as exam files and loaded back.
    std::unique_ptr<MeasuredExam> measure(const sim::ModelEye& eye, const QString& eyeLine, const QDate& date)
    {
        EXPECT_TRUE(m_work.isValid());
        if (!m_runner)
            m_runner =
                std::make_unique<sim::PipelineRunner>(QStringLiteral(LUMETRA_STAGE_DIR), m_work.path());
        if (!m_runner->setEye(eye))
            return nullptr;
        const QByteArray central = m_runner->capture(
            eyeLine == QLatin1String("Olho Direito") ? LUMETRA_EYE_RIGHT : LUMETRA_EYE_LEFT);
        if (central.isEmpty())
            return nullptr;
        const sim::ProcessedExam p = m_runner->process(central);
        if (p.result != 1)
            return nullptr;
        maps::test::ExamArrays arrays;
        arrays.matrizM = p.m;
        arrays.matrizD = p.d;
        arrays.aneis = p.aneis;
        arrays.auxiliares = p.aux;
        arrays.centroX = p.centroX;
        arrays.centroY = p.centroY;
        TBMapOperation op;
        if (!op.CarregaExame(maps::test::writeExam(m_work.filePath(QStringLiteral("Exames")), ++m_code,
                                                   arrays, m_runner->info().RingCount)))
            return nullptr;
        auto e = std::make_unique<MeasuredExam>();
        e->m = op.matrizM();
        e->d = op.matrizD();
        e->n = op.aneisPorMeridiano();
        e->aux = op.auxiliares();
        e->lines.writeLines({QStringLiteral("Maria da Silva"), QStringLiteral("7"),
                             QStringLiteral("12.345.678-9"), eyeLine,
                             date.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("10:00:00"),
                             QStringLiteral("Dra. Lima"), QStringLiteral("97")});
        e->lines.rewind();
        return e;
    }

    /// The exams as a general "ProcessaMapas" hands them to the module.
    std::vector<CompareExam> handOver(const std::vector<std::unique_ptr<MeasuredExam>>& exams)
    {
        m_streams.clear();
        m_ms.clear();
        m_ds.clear();
        m_ns.clear();
        for (const auto& e : exams) {
            m_streams.push_back(e->lines.c());
            m_ms.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->m.data()));
            m_ds.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->d.data()));
            m_ns.push_back(e->n.data());
        }
        const int32_t n = int32_t(exams.size());
        const TDadosPac dp{m_streams.data(), n, 0};
        const TMatrizesAngAnel ms{m_ms.data(), n, 0}, ds{m_ds.data(), n, 0};
        const TMatrizesAng ns{m_ns.data(), n, 0};
        return examsFromContract(&dp, &ms, &ns, &ds, nullptr, n, &m_runner->info());
    }

    QTemporaryDir m_work;
    std::unique_ptr<sim::PipelineRunner> m_runner;
    qint64 m_code = 0;
    std::vector<TLumetraStream*> m_streams;
    std::vector<const TLumetraMatrixRow*> m_ms, m_ds;
    std::vector<const int32_t*> m_ns;
};

/// Mean of the difference map on the circle of radius r_mm.
double ringMean(const mapdraw::PolarGrid& grid, double r_mm, double mmPerUnit)
{
    double sum = 0;
    int n = 0;
    for (int a = 0; a < 360; a += 5) {
        double v;
        if (grid.sample(a, r_mm / mmPerUnit, v)) {
            sum += v;
            ++n;
        }
    }
    return n ? sum / n : NAN;
}

TEST_F(CompareModelEyes, DifferenceMapReadsACentralFlatteningOfTwoDioptres)
{
    // The earlier exam has an apex 2 D steeper than its 7.5 mm sphere over a broad zone; by the
    // later one that has gone: the cornea is 2 D flatter at the centre, and less so outwards.
    const sim::ModelEye before = centrallySteeper(2.0, 1.5);
    const sim::ModelEye after = sim::ModelEye::sphere(7.5);
    std::vector<std::unique_ptr<MeasuredExam>> exams;
    // Handed later first: the module orders by date, later minus earlier.
    exams.push_back(measure(after, QStringLiteral("Olho Direito"), QDate(2025, 3, 1)));
    exams.push_back(measure(before, QStringLiteral("Olho Direito"), QDate(2024, 12, 19)));
    ASSERT_TRUE(exams[0] && exams[1]);
    const ComparePresentation p =
        ComparePresentation::build(compareInfo(CompareKind::Diferencial), handOver(exams), false);
    ASSERT_TRUE(p.hasDifference);
    EXPECT_EQ(p.exams.front().date, QDate(2024, 12, 19));
    const double F = m_runner->info().CorrectionFactor;

    EXPECT_NEAR(ringMean(p.difference, 0.1, F), -2.0, 0.1) << "at the centre";
    // Outwards the map follows the true change of axial power of the two corneas.
    for (double r_mm : {0.5, 1.0, 1.5, 2.5}) {
        const double truth = sim::surfaceKeratometry(after, 0, 0, r_mm, r_mm).k1_D -
                             sim::surfaceKeratometry(before, 0, 0, r_mm, r_mm).k1_D;
        EXPECT_NEAR(ringMean(p.difference, r_mm, F), truth, 0.1) << r_mm << " mm";
    }
    // The summary's central change and the change of SimK: the true change over the central 3 mm.
    const double zoneTruth =
        sim::surfaceKeratometry(after, 0, 0, 1.5).k1_D - sim::surfaceKeratometry(before, 0, 0, 1.5).k1_D;
    EXPECT_NEAR(p.centralChange_D, zoneTruth, 0.1);
    ASSERT_TRUE(p.exams.front().map.keratometry.valid && p.exams.back().map.keratometry.valid);
    EXPECT_NEAR(p.exams.back().map.keratometry.k1_D - p.exams.front().map.keratometry.k1_D, zoneTruth, 0.1);
}

TEST_F(CompareModelEyes, EveryComparisonShowsEachEyeWithItsOwnKeratometry)
{
    sim::ModelEye toric;
    toric.r1_mm = 7.6;
    toric.r2_mm = 7.95;
    toric.axis_deg = 90;
    struct Eye
    {
        sim::ModelEye eye;
        const char* line;
        QDate date;
    };
    struct Case
    {
        CompareKind kind;
        std::vector<Eye> eyes;  ///< as handed over
        std::vector<int> shown; ///< index into eyes, in the order the module shows them
    };
    const QDate d0(2024, 1, 10);
    const std::vector<Case> cases = {
        // Both eyes, the left one handed first: the right one is shown first.
        {CompareKind::Duplo,
         {{toric, "Olho Esquerdo", d0}, {sim::ModelEye::sphere(7.5), "Olho Direito", d0}},
         {1, 0}},
        // A series of one eye handed out of order, shown in date order.
        {CompareKind::MultiMapas,
         {{sim::ModelEye::sphere(7.7), "Olho Direito", d0.addDays(60)},
          {sim::ModelEye::sphere(7.5), "Olho Direito", d0},
          {sim::ModelEye::sphere(7.6), "Olho Direito", d0.addDays(30)}},
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(compareInfo(c.kind).moduleName);
        std::vector<std::unique_ptr<MeasuredExam>> exams;
        for (const Eye& e : c.eyes) {
            exams.push_back(measure(e.eye, QString::fromLatin1(e.line), e.date));
            ASSERT_TRUE(exams.back());
        }
        const ComparePresentation p = ComparePresentation::build(compareInfo(c.kind), handOver(exams), false);
        ASSERT_EQ(p.exams.size(), c.shown.size());
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            const Eye& e = c.eyes[std::size_t(c.shown[i])];
            const sim::TrueKeratometry truth = sim::surfaceKeratometry(e.eye, 0, 0, 1.5);
            const maps::Keratometry& k = p.exams[i].map.keratometry;
            ASSERT_TRUE(k.valid) << i;
            EXPECT_EQ(p.exams[i].lines[3], QString::fromLatin1(e.line)) << i;
            EXPECT_EQ(p.exams[i].date, e.date) << i;
            EXPECT_NEAR(k.k1_D, truth.k1_D, 0.1) << i;
            EXPECT_NEAR(k.k2_D, truth.k2_D, 0.1) << i;
        }
    }
}

TEST_F(CompareModelEyes, OrthokeratologyCapturesShowTheirFlatteningAndTheirValues)
{
    // Four captures of a cornea flattening night after night, with the Sag/Div/Raio of each.
    const double radii[] = {7.5, 7.6, 7.7, 7.8};
    const double resumo[16] = {1.25, 0.50, 7.50, 0, 1.20, 0.52, 7.60, 0,
                               1.15, 0.54, 7.70, 0, 1.10, 0.56, 7.80, 0};
    std::vector<std::unique_ptr<MeasuredExam>> exams;
    for (int i = 0; i < 4; ++i) {
        exams.push_back(measure(sim::ModelEye::sphere(radii[i]), QStringLiteral("Olho Direito"),
                                QDate(2024, 1, 10).addDays(i)));
        ASSERT_TRUE(exams.back());
    }
    for (const auto& e : exams) {
        m_streams.push_back(e->lines.c());
        m_ms.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->m.data()));
        m_ds.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->d.data()));
    }
    const TDadosPac dp{m_streams.data(), 4, 0};
    const TMatrizesAngAnel ms{m_ms.data(), 4, 0}, ds{m_ds.data(), 4, 0};
    const ComparePresentation p =
        ComparePresentation::build(compareInfo(CompareKind::MultiOrto),
                                   examsFromOrtoContract(&dp, &ms, &ds, resumo, &m_runner->info()), false);
    ASSERT_EQ(p.exams.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const maps::Keratometry& k = p.exams[std::size_t(i)].map.keratometry;
        ASSERT_TRUE(k.valid) << i;
        EXPECT_NEAR(k.k1_D, 337.5 / radii[i], 0.1) << i;
        ASSERT_TRUE(p.exams[std::size_t(i)].ortho) << i;
        EXPECT_EQ(p.exams[std::size_t(i)].ortho->at(2), resumo[4 * i + 2]) << i;
    }
}

} // namespace
