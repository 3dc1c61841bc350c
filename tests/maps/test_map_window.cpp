// The map window itself (offscreen): what it shows from the exam and the settings, the scale
// switch, the cursor read-out and the PNG export.
#include "ExamFixtures.h"

#include "ColourBarWidget.h"
#include "MapView.h"
#include "MapWindow.h"
#include "UBMapOperation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::maps;
using namespace lumetra::maps::test;

namespace {

class MapWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_map_window";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }

    MapPresentation present(const MapKind& kind, int mapType, const PowerField& field)
    {
        EXPECT_TRUE(m_dir.isValid());
        TBMapOperation exam;
        EXPECT_TRUE(exam.CarregaExame(writeExam(m_dir.path(), ++m_code, makeExam(field))));
        const TMatrizAngAnel m = exam.matrizM(), d = exam.matrizD();
        const TMatrizAng n = exam.aneisPorMeridiano();
        const ExamInput input =
            ExamInput::fromContract(reinterpret_cast<const TLumetraMatrixRow*>(m.data()), n.data(),
                                    reinterpret_cast<const TLumetraMatrixRow*>(d.data()),
                                    exam.auxiliares().data(), exam.centroX(), exam.centroY(), &m_info);
        MapPresentation p = MapPresentation::build(kind, mapType, input, &m_info);
        p.patientLines = QStringList{
            QStringLiteral("Maria da Silva"),   QStringLiteral("0007"),       QStringLiteral("12.345.678-9"),
            QStringLiteral("Olho Esquerdo"),    QStringLiteral("20/12/2026"), QStringLiteral("10:15:00"),
            QStringLiteral("Dr. Teste"),        QStringLiteral("0"),          QStringLiteral("97"),
            QStringLiteral("/dados/BancoDados")};
        return p;
    }

    template <class T> static T* child(const QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTemporaryDir m_dir;
    qint64 m_code = 0;
    TInfosVK m_info = deviceInfo();
};

/// How many pixels of the image carry a colour of the map palette.
int paletteCoverage(const QImage& image, QSet<QRgb>* seen = nullptr)
{
    QSet<QRgb> palette;
    for (const QColor& c : mapdraw::ColourScale::palette())
        palette.insert(c.rgb());
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (palette.contains(rgb.pixel(x, y))) {
                ++count;
                if (seen)
                    seen->insert(rgb.pixel(x, y));
            }
    return count;
}

} // namespace

TEST_F(MapWindowTest, ShowsPatientKeratometryAndTheSettingsChoices)
{
    m_info.ShowGrid = 0;
    m_info.ShowPointKeratometry = 1;
    m_info.PointKeratometryColour = "Branca";
    m_info.AutoMapIncrement = 1; // "Personalizado" in the tools window
    m_info.MapIncrement = 0.75;
    MapWindow w(present(kAxial, kAxial.mapType, toricField(45.4, 42.4, 30)), nullptr);

    const QString patient = child<QLabel>(w, "lblPaciente")->text();
    EXPECT_TRUE(patient.contains(QStringLiteral("Paciente: Maria da Silva")));
    EXPECT_TRUE(patient.contains(QStringLiteral("Olho: Olho Esquerdo")));
    EXPECT_TRUE(patient.contains(QString::fromUtf8("Índice de confiança: 97")));
    EXPECT_FALSE(patient.contains(QStringLiteral("Exame:"))) << "a new exam's line 7 is \"0\"";
    EXPECT_FALSE(patient.contains(QStringLiteral("BancoDados")));

    const QString kerato = child<QLabel>(w, "lblCeratometria")->text();
    EXPECT_TRUE(kerato.contains(QString::fromUtf8("@ 30\u00b0"))) << kerato.toStdString();
    EXPECT_TRUE(kerato.contains(QString::fromUtf8("@ 120\u00b0"))) << kerato.toStdString();
    EXPECT_TRUE(kerato.contains(QStringLiteral("K1: 45."))) << kerato.toStdString();

    const MapPresentation& p = w.presentation();
    EXPECT_FALSE(p.overlay.grid);
    EXPECT_TRUE(p.overlay.pointKeratometry);
    EXPECT_EQ(p.overlay.pointColour, QColor(Qt::white));
    EXPECT_TRUE(p.overlay.keratometryAxes);
    EXPECT_EQ(p.overlay.steepAxis_deg, 30);
    auto* bar = child<mapdraw::ColourBarWidget>(w, "colourBar");
    EXPECT_FALSE(bar->scale().isAbsolute());
    EXPECT_DOUBLE_EQ(bar->scale().step(), 0.75);
    EXPECT_EQ(child<QComboBox>(w, "cbxIncremento")->currentData().toDouble(), 0.75);
}

TEST_F(MapWindowTest, SwitchingToTheAbsoluteScaleRedrawsWithFixedSteps)
{
    MapWindow w(present(kTangencial, kTangencial.mapType, toricField(44.0, 42.0, 90)), nullptr);
    auto* kind = child<QComboBox>(w, "cbxEscala");
    auto* bar = child<mapdraw::ColourBarWidget>(w, "colourBar");
    auto* view = child<mapdraw::MapView>(w, "mapView");
    EXPECT_FALSE(bar->scale().isAbsolute());
    kind->setCurrentIndex(1);
    EXPECT_TRUE(bar->scale().isAbsolute());
    EXPECT_TRUE(view->scale().isAbsolute());
    EXPECT_DOUBLE_EQ(view->scale().step(), 1.5);
    EXPECT_FALSE(child<QComboBox>(w, "cbxIncremento")->isEnabled());
    kind->setCurrentIndex(0);
    child<QComboBox>(w, "cbxIncremento")->setCurrentIndex(3); // 1.50 D
    EXPECT_FALSE(view->scale().isAbsolute());
    EXPECT_DOUBLE_EQ(view->scale().step(), 1.5);
}

TEST_F(MapWindowTest, CursorReadsTheValueUnderTheMouse)
{
    MapWindow w(present(kAxial, kAxial.mapType, toricField(44.0, 42.0, 0)), nullptr);
    w.show();
    auto* view = child<mapdraw::MapView>(w, "mapView");
    auto* cursor = child<QLabel>(w, "lblCursor");
    const mapdraw::MapFrame f = view->frame();
    const QPointF onMap = f.polarToPixel(50, 0); // 1 mm out on the steep meridian
    QMouseEvent move(QEvent::MouseMove, onMap, view->mapToGlobal(onMap), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_TRUE(cursor->text().startsWith(QStringLiteral("1.00 mm  0"))) << cursor->text().toStdString();
    EXPECT_TRUE(cursor->text().endsWith(QStringLiteral(" D"))) << cursor->text().toStdString();
    const QPointF offMap(2, 2);
    QMouseEvent away(QEvent::MouseMove, offMap, view->mapToGlobal(offMap), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &away);
    EXPECT_EQ(cursor->text(), QStringLiteral("-"));
}

TEST_F(MapWindowTest, OrthokeratologyAndElevationShowTheirOwnValues)
{
    MapPresentation ortho = present(kAxial, kAxial.orthoMapType, toricField(44.0, 42.0, 0));
    ortho.ortho = std::array<double, 3>{1.25, 0.5, 8.1};
    MapWindow w(std::move(ortho), nullptr);
    EXPECT_EQ(child<QLabel>(w, "lblOrto")->text(), QStringLiteral("Sag: 1.25\nDiv: 0.50\nRaio: 8.10"));
    EXPECT_EQ(w.presentation().result.typeName, QStringLiteral("Ortoceratologia (Axial)"));

    // An orthokeratology example carries 99.9999: no measured value to show.
    MapPresentation example = present(kAxial, kAxial.mapType, toricField(44.0, 42.0, 0));
    example.ortho = std::array<double, 3>{99.9999, 99.9999, 99.9999};
    EXPECT_EQ(example.orthoText().mid(1), (QStringList{QStringLiteral("Sag: --"), QStringLiteral("Div: --"),
                                                       QStringLiteral("Raio: --")}));

    MapWindow elevation(present(kElevacao, kElevacao.mapType, keratoconusField()), nullptr);
    const QString text = child<QLabel>(elevation, "lblCeratometria")->text();
    EXPECT_TRUE(text.contains(QStringLiteral("Esfera de melhor ajuste: raio 7."))) << text.toStdString();
    EXPECT_EQ(elevation.presentation().result.quantity, mapdraw::Quantity::Elevation_um);
    EXPECT_EQ(elevation.findChild<QLabel*>(QStringLiteral("lblAvisos")), nullptr)
        << "the cone data were found";
}

TEST_F(MapWindowTest, ElevationIsAboutTheBestFitSphereWithTheShiftedScaleAsAChoice)
{
    // A toric cornea against its best-fit sphere: the flat meridian (90 degrees here) stands above
    // the sphere at the periphery, the steep one (0 degrees) below, and the scale's neutral middle
    // band is zero. The shifted map of earlier versions stays a choice: counted from its lowest point.
    MapWindow w(present(kElevacao, kElevacao.mapType, toricField(45.0, 42.0, 0)), nullptr);
    const MapPresentation& p = w.presentation();
    const mapdraw::ColourScale scale = p.scale();
    ASSERT_TRUE(scale.isCentred());
    EXPECT_EQ(scale.colourFor(0.0), mapdraw::ColourScale::neutralColour());
    double steep = 0, flat = 0;
    const double r_units = 3.0 / 0.02;
    ASSERT_TRUE(p.shownGrid().sampleAt(r_units, 0.0, steep)); // along 0 degrees
    ASSERT_TRUE(p.shownGrid().sampleAt(0.0, r_units, flat));  // along 90 degrees
    EXPECT_LT(steep, -2.0);
    EXPECT_GT(flat, 2.0);
    EXPECT_NE(scale.colourFor(flat), scale.colourFor(steep));

    auto* shifted = child<QCheckBox>(w, "chkElevacaoDeslocada");
    ASSERT_TRUE(shifted->isVisibleTo(&w));
    shifted->setChecked(true);
    EXPECT_TRUE(w.presentation().scaleChoice.shiftedElevation);
    EXPECT_FALSE(w.presentation().scale().isCentred());
    const mapdraw::ValueRange range = w.presentation().shownGrid().range();
    EXPECT_NEAR(range.min, 0.0, 1.0); // from its lowest ring point (the spline dips a little between)
    EXPECT_NEAR(w.presentation().shownGrid().value(90, 150) - w.presentation().shownGrid().value(0, 150),
                p.result.grid.value(90, 150) - p.result.grid.value(0, 150), 0.05);

    // The setting (MAPA/ELEVACAODESLOCADA) opens it shifted; power maps have no such choice.
    m_info.ShiftedElevation = 1;
    MapWindow asSet(present(kElevacao, kElevacao.mapType, toricField(45.0, 42.0, 0)), nullptr);
    EXPECT_TRUE(child<QCheckBox>(asSet, "chkElevacaoDeslocada")->isChecked());
    EXPECT_FALSE(asSet.presentation().scale().isCentred());
    MapWindow axial(present(kAxial, kAxial.mapType, toricField(45.0, 42.0, 0)), nullptr);
    EXPECT_FALSE(axial.presentation().scaleChoice.shiftedElevation);
    EXPECT_FALSE(child<QCheckBox>(axial, "chkElevacaoDeslocada")->isVisibleTo(&axial));
}

TEST_F(MapWindowTest, ExportWritesTheShownMapAsPng)
{
    MapWindow w(present(kRefrativo, kRefrativo.mapType, keratoconusField()), nullptr);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("mapa.png"));
    ASSERT_TRUE(w.exportPng(path));
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1100, 720));
    QSet<QRgb> colours;
    EXPECT_GT(paletteCoverage(image, &colours), 50000);
    EXPECT_GE(colours.size(), 8);
    EXPECT_FALSE(w.exportPng(out.filePath(QStringLiteral("nao/existe/mapa.png"))));
}

TEST_F(MapWindowTest, AxialAndTangentialWindowsShowTheScreeningPanel)
{
    struct Row
    {
        const char* name;
        const MapKind* kind;
        PowerField field;
        const char* expected; ///< nullptr: no panel
    } rows[] = {
        {"axial, keratoconus", &kAxial, keratoconusField(), "Padrão compatível com ceratocone"},
        {"tangential, keratoconus", &kTangencial, keratoconusField(), "Padrão compatível com ceratocone"},
        {"axial, toric", &kAxial, toricField(45.4, 42.4, 30), "Normal"},
        {"elevation", &kElevacao, keratoconusField(), nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        MapWindow w(present(*r.kind, r.kind->mapType, r.field), nullptr);
        auto* panel = w.findChild<QLabel*>(QStringLiteral("lblIndicesCeratocone"));
        if (!r.expected) {
            EXPECT_EQ(panel, nullptr);
            continue;
        }
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->text().contains(QString::fromUtf8(r.expected))) << panel->text().toStdString();
        EXPECT_TRUE(panel->text().contains(QStringLiteral("auxílio"))) << "marked as a screening aid";
        EXPECT_TRUE(panel->text().contains(QStringLiteral("KISA%")));
    }
}

namespace {

TEST_F(MapWindowTest, PicturesWithoutTheScreeningIndicesShowTheSameMap)
{
    // The mini map and the comparisons leave the screening indices out: the map, its
    // keratometry and the picture must be those of the full computation.
    for (const MapKind* kind : {&kAxial, &kTangencial}) {
        SCOPED_TRACE(kind->displayName);
        const MapPresentation full = present(*kind, kind->mapType, keratoconusField());
        const MapPresentation lean = MapPresentation::build(*kind, kind->mapType, full.exam, &m_info, false);
        ASSERT_TRUE(full.result.hasIndices);
        EXPECT_FALSE(lean.result.hasIndices);
        EXPECT_EQ(lean.result.keratometry.k1_D, full.result.keratometry.k1_D);
        EXPECT_EQ(lean.result.keratometry.steepAxis_deg, full.result.keratometry.steepAxis_deg);
        EXPECT_EQ(lean.result.maxCurvature_D, full.result.maxCurvature_D);
        EXPECT_EQ(lean.result.messages, full.result.messages);
        for (const QSize size : {QSize(150, 150), QSize(260, 200)}) {
            const QImage a = renderMiniMap(full, size), b = renderMiniMap(lean, size);
            ASSERT_FALSE(a.isNull());
            EXPECT_EQ(a, b) << size.width() << "x" << size.height();
        }
    }
}

} // namespace
