// The comparison modules: bound through the program's binding and called headless, and their
// computation and window in-process on exams with a known change (offscreen).
#include "ExamFixtures.h"

#include "CompareWindow.h"
#include "MapRenderer.h"
#include "MapView.h"
#include "ModuleStream.h"
#include "UBMapOperation.h"
#include "UBMapasDLL.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace lumetra;
using namespace lumetra::compare;
using namespace lumetra::maps::test;

namespace {

QString modulePath(const char* name)
{
    return QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/") + QString::fromLatin1(name) + QStringLiteral(".so");
}

/// An exam as the browser hands it: written to files and loaded back by TBMapOperation.
struct LoadedExam
{
    TMatrizAngAnel m{}, d{};
    TMatrizAng n{};
    TAuxiliares aux{};
    ModuleStream lines;
};

class CompareTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_compare_modules";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    std::unique_ptr<LoadedExam> load(const PowerField& field, const QString& eye, const QDate& date)
    {
        EXPECT_TRUE(m_dir.isValid());
        TBMapOperation op;
        EXPECT_TRUE(op.CarregaExame(writeExam(m_dir.path(), ++m_code, makeExam(field))));
        auto e = std::make_unique<LoadedExam>();
        e->m = op.matrizM();
        e->d = op.matrizD();
        e->n = op.aneisPorMeridiano();
        e->aux = op.auxiliares();
        e->lines.writeLines({QStringLiteral("Maria da Silva"), QStringLiteral("7"),
                             QStringLiteral("12.345.678-9"), eye, date.toString(QStringLiteral("dd/MM/yyyy")),
                             QStringLiteral("10:00:00"), QStringLiteral("Dra. Lima"), QStringLiteral("97")});
        e->lines.rewind();
        return e;
    }

    /// The exams of a general call, as the module builds them from the host's sequences.
    std::vector<CompareExam> contractExams(const std::vector<std::unique_ptr<LoadedExam>>& exams)
    {
        m_streams.clear();
        m_ms.clear();
        m_ds.clear();
        m_ns.clear();
        m_aux.clear();
        for (const auto& e : exams) {
            m_streams.push_back(e->lines.c());
            m_ms.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->m.data()));
            m_ds.push_back(reinterpret_cast<const TLumetraMatrixRow*>(e->d.data()));
            m_ns.push_back(e->n.data());
            TLumetraAuxiliares a;
            std::copy(e->aux.begin(), e->aux.end(), a);
            m_aux.push_back({a[0], a[1], a[2], a[3]});
        }
        const int32_t n = int32_t(exams.size());
        const TDadosPac dp{m_streams.data(), n, 0};
        const TMatrizesAngAnel ms{m_ms.data(), n, 0};
        const TMatrizesAngAnel ds{m_ds.data(), n, 0};
        const TMatrizesAng ns{m_ns.data(), n, 0};
        const TMatPup aux{reinterpret_cast<const TLumetraAuxiliares*>(m_aux.data()), n, 0};
        return examsFromContract(&dp, &ms, &ns, &ds, &aux, n, &m_info);
    }

    static bool nonBlank(const QImage& image)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> colours;
        for (int y = 0; y < rgb.height(); y += 3)
            for (int x = 0; x < rgb.width(); x += 3)
                colours.insert(rgb.pixel(x, y));
        return colours.size() > 20;
    }

    static QString artefact(const QString& name)
    {
        const QString dir = qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR",
                                                 QDir::tempPath() + QStringLiteral("/lumetra-artifacts"));
        QDir().mkpath(dir);
        return dir + QStringLiteral("/") + name;
    }

    QTemporaryDir m_dir;
    qint64 m_code = 0;
    TInfosVK m_info = deviceInfo();
    std::vector<TLumetraStream*> m_streams;
    std::vector<const TLumetraMatrixRow*> m_ms, m_ds;
    std::vector<const int32_t*> m_ns;
    std::vector<std::array<int32_t, 4>> m_aux;
};

TEST_F(CompareTest, EveryModuleBindsAndDescribesItselfAsAComparison)
{
    for (const char* name : {"Duplo", "MultiMapas", "Diferencial", "MultiOrto"}) {
        UBMapasDLL dll;
        ASSERT_TRUE(dll.bind(modulePath(name))) << name;
        ModuleStream info;
        ASSERT_TRUE(dll.InfoMapa(info));
        info.rewind();
        const QStringList lines =
            QString::fromLatin1(info.bytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3) << name;
        EXPECT_EQ(lines[1], QStringLiteral("2")) << name;
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/") +
                                      QString::fromLatin1(name) + QStringLiteral(".bmp")))
            << name;
        // Headless: the wizard cancels and the display shows nothing, without a crash.
        ModuleStream cand, sel, extra;
        cand.writeLines({QStringLiteral("Olho Direito - 19/12/2024 14:03:22")});
        const auto r = UBMapasDLL::usesWizardDiferencial(QString::fromLatin1(name))
                           ? dll.WizardDiferencial(nullptr, cand, sel, extra, m_info)
                           : dll.Wizard(nullptr, cand, sel, extra, m_info);
        ASSERT_TRUE(r.has_value());
        EXPECT_NE(*r, 1);
        EXPECT_TRUE(sel.isEmpty());
        dll.release();
    }
}

TEST_F(CompareTest, WizardReturnsThePickedEntriesWithoutTheTypeLetter)
{
    QWidget owner;
    struct Case
    {
        const char* module;
        QStringList candidates;
        QStringList picked;
    };
    const QString od1 = QStringLiteral("Olho Direito - 19/12/2024 14:03:22");
    const QString od2 = QStringLiteral("Olho Direito - 20/12/2024 14:03:22");
    const QString os1 = QStringLiteral("Olho Esquerdo - 19/12/2024 14:05:00");
    const std::vector<Case> cases = {
        {"Duplo", {od1, od2, os1}, {od1, os1}},
        {"Diferencial", {"T" + od1, "T" + os1, "O" + od2}, {od1, od2}},
        {"MultiOrto", {"T" + od1, "O" + od2, "O" + os1}, {od2, os1}},
    };
    for (const Case& c : cases) {
        UBMapasDLL dll;
        ASSERT_TRUE(dll.bind(modulePath(c.module)));
        ModuleStream cand, sel, extra;
        cand.writeLines(c.candidates);
        QTimer::singleShot(0, [] {
            if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                w->accept();
        });
        const auto r = UBMapasDLL::usesWizardDiferencial(QString::fromLatin1(c.module))
                           ? dll.WizardDiferencial(&owner, cand, sel, extra, m_info)
                           : dll.Wizard(&owner, cand, sel, extra, m_info);
        ASSERT_EQ(r.value_or(0), 1) << c.module;
        const QStringList got =
            QString::fromLatin1(sel.bytes()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(got, c.picked) << c.module;
        EXPECT_FALSE(extra.isEmpty());
        dll.release();
    }
}

TEST_F(CompareTest, SelectionAndComparisonWindowsOpenTheirHelpPage)
{
    // F1 opens the page of the window's context; the page is in the program's help folder.
    std::vector<std::unique_ptr<LoadedExam>> exams;
    exams.push_back(load(toricField(44, 44, 0), QStringLiteral("Olho Direito"), QDate(2024, 1, 1)));
    exams.push_back(load(toricField(43, 43, 0), QStringLiteral("Olho Esquerdo"), QDate(2024, 1, 2)));
    const CompareInfo& info = compareInfo(CompareKind::Duplo);
    CompareWizard wizard(info, parseCandidates(info, {QStringLiteral("Olho Direito - 19/12/2024 14:03:22")}),
                         nullptr);
    CompareWindow window(ComparePresentation::build(info, contractExams(exams), false), nullptr);
    for (const QDialog* w : {static_cast<const QDialog*>(&wizard), static_cast<const QDialog*>(&window)})
        EXPECT_EQ(w->property("helpContext").toInt(), kCompareHelpContext) << w->objectName().toStdString();
    EXPECT_TRUE(
        QFileInfo::exists(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/files/ajuda/topico%1.html")
                              .arg(kCompareHelpContext)));
}

TEST_F(CompareTest, SelectionRulesPerKind)
{
    auto pick = [](CompareKind k, const QStringList& lines) {
        return selectionProblem(compareInfo(k), parseCandidates(compareInfo(k), lines));
    };
    const QString od = QStringLiteral("Olho Direito - 19/12/2024 14:03:22");
    const QString os = QStringLiteral("Olho Esquerdo - 19/12/2024 14:05:00");
    EXPECT_TRUE(pick(CompareKind::Duplo, {od, os}).isEmpty());
    EXPECT_FALSE(pick(CompareKind::Duplo, {od, od}).isEmpty());
    EXPECT_TRUE(pick(CompareKind::MultiMapas, {od, od, od}).isEmpty());
    EXPECT_FALSE(pick(CompareKind::MultiMapas, {od, od, os}).isEmpty());
    EXPECT_TRUE(pick(CompareKind::Diferencial, {"T" + od, "O" + od}).isEmpty());
    EXPECT_FALSE(pick(CompareKind::Diferencial, {"T" + od, "T" + os}).isEmpty());
    EXPECT_TRUE(pick(CompareKind::MultiOrto, {"O" + od, "O" + os}).isEmpty());
    EXPECT_FALSE(pick(CompareKind::MultiOrto, {"T" + od}).isEmpty());
    EXPECT_FALSE(pick(CompareKind::MultiOrto, {"O" + od, "O" + od, "O" + od, "O" + od, "O" + od}).isEmpty());
}

TEST_F(CompareTest, TheDifferenceOfUnchangedCorneasIsNeutralEverywhere)
{
    // Two exams of the same cornea, and two differing by less than the instrument repeats
    // (0.2 D): no change anywhere, so every point of the difference map and the whole disc of
    // its picture take the neutral colour; the scale runs symmetric about zero, at least ±2 D.
    struct Case
    {
        const char* what;
        double later_D;
    } cases[] = {{"equal", 43.5}, {"within repeatability", 43.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<LoadedExam>> exams;
        exams.push_back(load(toricField(43.5, 43.5, 0), QStringLiteral("Olho Direito"), QDate(2024, 12, 19)));
        exams.push_back(
            load(toricField(c.later_D, c.later_D, 0), QStringLiteral("Olho Direito"), QDate(2025, 3, 1)));
        const ComparePresentation p =
            ComparePresentation::build(compareInfo(CompareKind::Diferencial), contractExams(exams), false);
        ASSERT_TRUE(p.hasDifference);
        const mapdraw::ColourScale& s = p.differenceScale;
        ASSERT_TRUE(s.isCentred());
        EXPECT_EQ(s.bandCount() % 2, 1);
        EXPECT_NEAR(s.lower(0), -s.upper(s.bandCount() - 1), 1e-9);
        EXPECT_GE(s.upper(s.bandCount() - 1), 2.0);
        EXPECT_EQ(s.format(s.labelValue(s.bandCount() / 2)), QStringLiteral("0.00"));
        int points = 0;
        for (int i = 0; i < mapdraw::kMeridians; ++i)
            for (int k = 0; k <= mapdraw::kOuterSample; ++k)
                if (p.difference.valid(i, k)) {
                    ++points;
                    ASSERT_EQ(s.colourFor(p.difference.value(i, k)), mapdraw::ColourScale::neutralColour())
                        << i << "/" << k << ": " << p.difference.value(i, k);
                }
        EXPECT_GT(points, 50000);
        // The drawn picture: no colour of change inside the disc.
        const QImage picture = mapdraw::renderColourMap(
            p.difference, s, QSize(300, 300),
            mapdraw::MapFrame::fit(QRectF(0, 0, 300, 300), mapdraw::displayRadius_units(p.difference, 0.02)),
            Qt::white);
        int neutral = 0, change = 0;
        QSet<QRgb> changeColours;
        for (const QColor& colour : mapdraw::ColourScale::centredPalette())
            if (colour != mapdraw::ColourScale::neutralColour())
                changeColours.insert(colour.rgb());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb px = picture.pixel(x, y) | 0xff000000u;
                neutral += px == mapdraw::ColourScale::neutralColour().rgb();
                change += changeColours.contains(px);
            }
        EXPECT_GT(neutral, 30000);
        EXPECT_EQ(change, 0);
    }
}

TEST_F(CompareTest, DifferenceMapReadsACentralFlatteningOfTwoDioptres)
{
    std::vector<std::unique_ptr<LoadedExam>> exams;
    // Handed later first: the module orders by date, later minus earlier.
    exams.push_back(load(toricField(42.0, 42.0, 0), QStringLiteral("Olho Direito"), QDate(2025, 3, 1)));
    exams.push_back(load(toricField(44.0, 44.0, 0), QStringLiteral("Olho Direito"), QDate(2024, 12, 19)));
    ComparePresentation p =
        ComparePresentation::build(compareInfo(CompareKind::Diferencial), contractExams(exams), false);
    ASSERT_TRUE(p.hasDifference);
    EXPECT_EQ(p.exams.front().date, QDate(2024, 12, 19));
    EXPECT_NEAR(p.centralChange_D, -2.0, 0.1);
    double centre = 0;
    ASSERT_TRUE(p.difference.sample(0, 5, centre));
    EXPECT_NEAR(centre, -2.0, 0.1);
    // Its own scale, centred on zero.
    EXPECT_NEAR(p.differenceScale.origin() + p.differenceScale.bandCount() * p.differenceScale.step() / 2,
                0.0, 1e-9);
    ASSERT_TRUE(p.exams.front().map.keratometry.valid && p.exams.back().map.keratometry.valid);
    EXPECT_NEAR(p.exams.back().map.keratometry.k1_D - p.exams.front().map.keratometry.k1_D, -2.0, 0.1);
    EXPECT_TRUE(p.summary.join(u'\n').contains(QStringLiteral("Variação da SimK")));

    CompareWindow w(p, nullptr);
    w.resize(1100, 620);
    w.show();
    QApplication::processEvents();
    ASSERT_EQ(w.mapViews().size(), 3);
    // The cursor read-out follows the mouse over the difference map.
    mapdraw::MapView* diff = w.mapViews().back();
    const QPointF centrePoint = diff->rect().center();
    QMouseEvent move(QEvent::MouseMove, centrePoint, diff->mapToGlobal(centrePoint), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(diff, &move);
    const auto* cursor = w.findChild<QLabel*>(QStringLiteral("lblCursor"));
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->text().startsWith(QStringLiteral("Diferença"))) << cursor->text().toStdString();
    const QString png = artefact(QStringLiteral("compare_Diferencial.png"));
    ASSERT_TRUE(w.exportPng(png));
    EXPECT_TRUE(nonBlank(QImage(png)));
}

TEST_F(CompareTest, EveryKindDrawsItsExamsOnOneScale)
{
    for (CompareKind kind : {CompareKind::Duplo, CompareKind::MultiMapas, CompareKind::MultiOrto}) {
        std::vector<std::unique_ptr<LoadedExam>> exams;
        const bool duplo = kind == CompareKind::Duplo;
        for (int i = 0; i < (duplo ? 2 : 4); ++i)
            exams.push_back(
                load(i % 2 ? keratoconusField() : toricField(43.0 + i, 44.5 + i, 90),
                     duplo && i == 1 ? QStringLiteral("Olho Esquerdo") : QStringLiteral("Olho Direito"),
                     QDate(2024, 1, 10).addDays(10 * (4 - i))));
        ComparePresentation p = ComparePresentation::build(compareInfo(kind), contractExams(exams), false);
        ASSERT_EQ(int(p.exams.size()), int(exams.size()));
        if (kind == CompareKind::MultiMapas) {
            for (std::size_t i = 1; i < p.exams.size(); ++i) {
                EXPECT_LE(p.exams[i - 1].date, p.exams[i].date);
            }
        }
        if (duplo) {
            EXPECT_TRUE(p.exams.front().lines[3].startsWith(QStringLiteral("Olho Direito")));
        }
        CompareWindow w(p, nullptr);
        w.show();
        QApplication::processEvents();
        for (mapdraw::MapView* v : w.mapViews())
            EXPECT_EQ(v->scale().describe(), p.scale.describe());
        const QString png =
            artefact(QStringLiteral("compare_%1.png").arg(QString::fromUtf8(compareInfo(kind).moduleName)));
        ASSERT_TRUE(w.exportPng(png));
        EXPECT_TRUE(nonBlank(QImage(png))) << png.toStdString();
    }
}

TEST_F(CompareTest, HeadlessProcessaMapasOfEveryFormReturns)
{
    std::vector<std::unique_ptr<LoadedExam>> exams;
    exams.push_back(load(toricField(44, 44, 0), QStringLiteral("Olho Direito"), QDate(2024, 1, 1)));
    exams.push_back(load(toricField(43, 43, 0), QStringLiteral("Olho Esquerdo"), QDate(2024, 1, 2)));
    std::vector<MultiMapExam> call;
    for (auto& e : exams)
        call.push_back({&e->lines, reinterpret_cast<const TLumetraMatrixRow*>(e->m.data()), e->n.data(),
                        reinterpret_cast<const TLumetraMatrixRow*>(e->d.data()), e->aux.data()});
    for (const char* name : {"Duplo", "MultiMapas", "Diferencial", "MultiOrto"}) {
        UBMapasDLL dll;
        ASSERT_TRUE(dll.bind(modulePath(name)));
        ModuleStream extra;
        const double resumo[16] = {1, 2, 3, 0, 4, 5, 6, 0};
        if (UBMapasDLL::usesProcessaMapasOrto(QString::fromLatin1(name)))
            EXPECT_TRUE(dll.ProcessaMapasOrto(nullptr, call, resumo, m_info));
        else
            EXPECT_TRUE(dll.ProcessaMapas(nullptr, call, extra, m_info));
        dll.release();
    }
}

} // namespace
