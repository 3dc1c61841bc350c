// The staged map modules, bound and called through the host's binding as the exam browser
// does: their descriptions, the mini map of a toric exam, and the map window.
#include "ExamFixtures.h"

#include "ColourScale.h"
#include "MapRenderer.h"
#include "ModuleStream.h"
#include "PolarGrid.h"
#include "UBFuncoesMapas.h"
#include "UBMapOperation.h"
#include "UBMapaDLL.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::maps::test;

namespace {

QString modulePath(const QString& name)
{
    return QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/") + name + QStringLiteral(".so");
}

class MapModules : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_map_modules";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    /// The exam written to files and loaded back as the browser loads it.
    void loadExam(const ExamArrays& arrays)
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString prefix = writeExam(m_dir.path(), 1, arrays);
        ASSERT_TRUE(m_exam.CarregaExame(prefix));
        m_d = m_exam.matrizD();
        m_m = m_exam.matrizM();
        m_n = m_exam.aneisPorMeridiano();
        m_aux = m_exam.auxiliares();
    }

    const TLumetraMatrixRow* m() const { return reinterpret_cast<const TLumetraMatrixRow*>(m_m.data()); }
    const TLumetraMatrixRow* d() const { return reinterpret_cast<const TLumetraMatrixRow*>(m_d.data()); }

    QTemporaryDir m_dir;
    TBMapOperation m_exam;
    TMatrizAngAnel m_d{}, m_m{};
    TMatrizAng m_n{};
    TAuxiliares m_aux{};
    TInfosVK m_info = deviceInfo();
};

} // namespace

TEST_F(MapModules, EachModuleBindsAndDescribesItself)
{
    struct Row
    {
        const char* file;
        const char* displayName;
        bool orto;
        bool visualizar;
    } rows[] = {{"Axial", "Mapa Axial", true, true},
                {"Tangencial", "Mapa Tangencial", true, false},
                {"Refrativo", "Mapa Refrativo", true, false},
                {"Elevacao", "Mapa de Elevação", false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        UBMapaDLL mapa;
        ASSERT_TRUE(mapa.bind(modulePath(QString::fromLatin1(r.file))));
        ModuleStream info;
        ASSERT_TRUE(mapa.InfoMapa(info));
        const QStringList lines = info.lines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], QString::fromUtf8(r.displayName));
        EXPECT_EQ(lines[1], QStringLiteral("1"));
        EXPECT_EQ(lines[2], QStringLiteral("1")) << "number of maps, listed by the tools window";
        EXPECT_TRUE(mapa.hasProcessaMapa());
        EXPECT_EQ(mapa.hasProcessaMapaOrto(), r.orto);
        EXPECT_EQ(mapa.hasVisualizar(), r.visualizar);
        mapa.release();

        // The toolbar picture beside the module: hot and normal halves, magenta around them.
        const QImage picture(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/") + QLatin1String(r.file) +
                             QStringLiteral(".bmp"));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(48, 24));
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(255, 0, 255));
        EXPECT_EQ(picture.pixelColor(47, 23), QColor(255, 0, 255));
        EXPECT_NE(picture.pixelColor(12, 12), QColor(255, 0, 255));
        EXPECT_NE(picture.pixelColor(36, 12), QColor(255, 0, 255));
        EXPECT_NE(picture.pixelColor(12, 12), picture.pixelColor(36, 12));
    }
}

TEST_F(MapModules, MiniMapOfAToricExamColoursSteepAndFlatMeridiansAsTheScaleSays)
{
    const double k1 = 45.4, k2 = 42.4;
    const int steepAxis = 30;
    loadExam(makeExam(toricField(k1, k2, steepAxis)));

    // The grid and keratometry the host's own computation gives for this exam.
    TMatrizAngAnel D = m_d;
    TMatrizAng n = m_n;
    const double F = 0.02, Z0 = 60.0;
    const int N = 32;
    TBFuncoesMapas maps(D, m_m, n, F, Z0, QStringLiteral("4"), N);
    maps.DefineTipoMapa(0);
    EXPECT_NEAR(maps.Ceratometria(1.5).eixoCurvo, steepAxis, 1);
    const auto& power = maps.gradePotencia();
    const mapdraw::PolarGrid grid =
        mapdraw::PolarGrid::fromPowerGrid([&](int i, int k) { return power[i][k]; });
    const mapdraw::ValueRange range = grid.trimmedRange(0.005);

    struct Row
    {
        bool fixedIncrement;
        double increment;
        double expectedStep;
    } rows[] = {{false, 0.75, 0.5}, {true, 1.0, 1.0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expectedStep);
        m_info.AutoMapIncrement = r.fixedIncrement;
        m_info.MapIncrement = r.increment;
        UBMapaDLL mapa;
        ASSERT_TRUE(mapa.bind(modulePath(QStringLiteral("Axial"))));
        ModuleStream out;
        ASSERT_TRUE(mapa.Visualizar(nullptr, out, m_exam.centroX(), m_exam.centroY(), m(), m_n.data(), d(),
                                    m_aux.data(), m_info, nullptr));
        mapa.release();
        QImage bmp;
        ASSERT_TRUE(bmp.loadFromData(out.bytes(), "BMP"));
        ASSERT_EQ(bmp.size(), QSize(260, 200));
        if (const QByteArray dir = qgetenv("LUMETRA_ARTIFACTS_DIR");
            !dir.isEmpty() && QDir().mkpath(QString::fromLocal8Bit(dir)))
            bmp.save(QString::fromLocal8Bit(dir) +
                     QStringLiteral("/minimap-toric-step%1.png").arg(r.expectedStep));

        const mapdraw::ColourScale scale = mapdraw::ColourScale::normalised(
            mapdraw::Quantity::Power_D, range.min, range.max, r.expectedStep);
        const mapdraw::MapFrame frame =
            mapdraw::panelFrame(bmp.size(), false, mapdraw::displayRadius_units(grid, F));
        auto bandAt = [&](double radius_mm, double angle_deg) {
            const QPointF p = frame.polarToPixel(radius_mm / F, angle_deg);
            const QColor c = bmp.pixelColor(int(p.x()), int(p.y()));
            for (int b = 0; b < scale.bandCount(); ++b)
                if (scale.colour(b) == c)
                    return b;
            ADD_FAILURE() << "pixel at " << radius_mm << " mm, " << angle_deg << " deg is not a scale colour";
            return -1;
        };
        // Both halves of both meridians, 1.5 mm out, where the formula gives K - 0.27 D. The
        // steep meridian is drawn at the angle of the steep axis; the points lie 5° beside the
        // meridians (0.02 D less steep or flat), clear of the axis lines drawn over them.
        for (int side : {0, 180}) {
            const int steep = bandAt(1.5, steepAxis + side + 5);
            const int flat = bandAt(1.5, steepAxis + 90 + side + 5);
            EXPECT_EQ(steep, scale.bandOf(k1 - 0.27));
            EXPECT_EQ(flat, scale.bandOf(k2 - 0.27));
            EXPECT_EQ(steep - flat, int(std::lround(3.0 / r.expectedStep)));
        }
    }
}

TEST_F(MapModules, MiniMapTakesTheImageControlsSize)
{
    loadExam(makeExam(toricField(44, 43, 90)));
    QLabel control;
    control.resize(300, 240);
    UBMapaDLL mapa;
    ASSERT_TRUE(mapa.bind(modulePath(QStringLiteral("Axial"))));
    ModuleStream out;
    ASSERT_TRUE(
        mapa.Visualizar(nullptr, out, 320, 240, m(), m_n.data(), d(), m_aux.data(), m_info, &control));
    QImage bmp;
    ASSERT_TRUE(bmp.loadFromData(out.bytes(), "BMP"));
    EXPECT_EQ(bmp.size(), QSize(300, 240));
}

TEST_F(MapModules, ProcessaMapaOpensItsWindowOverTheCallerAndCloses)
{
    loadExam(makeExam(keratoconusField()));
    ModuleStream patient;
    patient.writeLines({QStringLiteral("Maria da Silva"), QStringLiteral("0007"),
                        QStringLiteral("12.345.678-9"), QStringLiteral("Olho Direito"),
                        QStringLiteral("20/12/2026"), QStringLiteral("10:15:00"), QStringLiteral("Dr. Teste"),
                        QStringLiteral("0012"), QStringLiteral("97")});
    QWidget caller;
    caller.show();
    const double ortho[3] = {1.25, 0.5, 8.1};
    struct Row
    {
        const char* file;
        bool orto;
    } rows[] = {{"Axial", false},     {"Axial", true},      {"Tangencial", false},
                {"Tangencial", true}, {"Refrativo", false}, {"Elevacao", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.file) + (r.orto ? " orto" : ""));
        UBMapaDLL mapa;
        ASSERT_TRUE(mapa.bind(modulePath(QString::fromLatin1(r.file))));
        QString title;
        QWidget* parent = nullptr;
        QTimer::singleShot(100, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                title = w->windowTitle();
                parent = w->parentWidget();
                w->close();
            }
        });
        if (r.orto)
            mapa.ProcessaMapaOrto(&caller, nullptr, nullptr, 320, 240, patient, m(), m_n.data(), d(),
                                  m_aux.data(), ortho, m_info);
        else
            mapa.ProcessaMapa(&caller, nullptr, nullptr, 320, 240, patient, m(), m_n.data(), d(),
                              m_aux.data(), nullptr, m_info);
        EXPECT_TRUE(title.startsWith(QStringLiteral("Mapa "))) << title.toStdString();
        EXPECT_TRUE(title.endsWith(QStringLiteral("Maria da Silva"))) << title.toStdString();
        EXPECT_EQ(parent, &caller);
    }
}

TEST_F(MapModules, WindowHonoursTheAutoCloseTimeAndANullHandleShowsNothing)
{
    loadExam(makeExam(toricField(44, 42, 0)));
    ModuleStream patient;
    patient.writeLines({QStringLiteral("Paciente")});
    UBMapaDLL mapa;
    ASSERT_TRUE(mapa.bind(modulePath(QStringLiteral("Axial"))));
    bool sawWindow = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { sawWindow = sawWindow || QApplication::activeModalWidget(); });
    probe.start(20);
    // Without a calling window a module shows nothing and returns at once.
    mapa.ProcessaMapa(nullptr, nullptr, nullptr, 320, 240, patient, m(), m_n.data(), d(), m_aux.data(),
                      nullptr, m_info);
    EXPECT_FALSE(sawWindow);

    QWidget caller;
    qputenv("LUMETRA_AUTOCLOSE_MS", "150");
    mapa.ProcessaMapa(&caller, nullptr, nullptr, 320, 240, patient, m(), m_n.data(), d(), m_aux.data(),
                      nullptr, m_info);
    qunsetenv("LUMETRA_AUTOCLOSE_MS");
    EXPECT_TRUE(sawWindow);
}
