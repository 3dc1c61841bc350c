// The contact-lens module through the program's binding: bound by its file name, its window
// shown modally over the caller with the suggested lens, and a change of base curve redrawn
// at once in the readouts.
#include "ModelEyeExams.h"

#include "LensSession.h"
#include "ModuleStream.h"
#include "UBInfoDLL.h"
#include "UBLCDLL.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

const QString kModule = QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/LCRigida.so");

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_lens_module";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

double apical(const QLabel* readouts)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Apical: ([0-9.]+) µm")).match(readouts->text());
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

} // namespace

TEST(LensModule, EveryMapModuleWithLCInItsNameBindsAsAContactLensModule)
{
    const QStringList files =
        QDir(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas")).entryList({QStringLiteral("*.so")}, QDir::Files);
    ASSERT_TRUE(files.contains(QStringLiteral("LCRigida.so")));
    for (const QString& file : files) {
        const QString path = QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/") + file;
        UBLCDLL lc;
        // The browser's rule: "LC" in the name, tested before "Aberrometria".
        EXPECT_EQ(lc.bind(path), file.contains(QLatin1String("LC"))) << file.toStdString();
    }
    const auto lines = UBInfoDLL::query(kModule, UBInfoDLL::SelectorInfoMapa);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 3);
    EXPECT_EQ(lines->at(0), QStringLiteral("Lente de Contato Rígida"));
    EXPECT_EQ(lines->at(1), QStringLiteral("1"));
}

TEST(LensModule, WindowShowsTheSuggestedLensAndRedrawsOnANewBaseCurve)
{
    ensureApplication();
    const optics::test::MeasuredEye eye = optics::test::measure(optics::test::toricEye());
    ASSERT_TRUE(eye.ok);
    UBLCDLL lc;
    ASSERT_TRUE(lc.bind(kModule));
    QWidget caller;
    caller.show();
    bool checked = false;
    QTimer::singleShot(200, [&] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QStringLiteral("frmLenteRigida"));
        EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("Maria da Silva")));
        auto* baseCurve = w->findChild<QDoubleSpinBox*>(QStringLiteral("edtCurvaBase"));
        auto* readouts = w->findChild<QLabel*>(QStringLiteral("lblEspessuras"));
        auto* rule = w->findChild<QLabel*>(QStringLiteral("lblRegra"));
        ASSERT_TRUE(baseCurve && readouts && rule);
        // Toric eye 7.5 / 7.95 mm: flat K 42.45 D, a quarter of 2.55 D steeper: 43.09 D, 7.85 mm.
        EXPECT_NEAR(baseCurve->value(), 7.85, 0.051) << rule->text().toStdString();
        EXPECT_TRUE(rule->text().contains(QStringLiteral("K plano")));
        const double before = apical(readouts);
        ASSERT_GE(before, 0.0) << readouts->text().toStdString();
        baseCurve->setValue(baseCurve->value() - 0.2);
        const double steeper = apical(readouts);
        EXPECT_GT(steeper, before + 10.0) << readouts->text().toStdString();
        EXPECT_FALSE(w->findChild<QLabel*>(QStringLiteral("imgCentral")) == nullptr);
        checked = true;
        w->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
    });
    ModuleStream central;
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(30, 30, 30));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        central.write(buffer.data());
    }
    ModuleStream dados;
    dados.writeLines(optics::test::patientLines());
    const TInfosVK info = optics::test::deviceInfo(eye);
    TPathsVK paths{};
    ASSERT_TRUE(lc.ProcessaLente(&caller, central, dados, eye.exam.centroX, eye.exam.centroY,
                                 optics::test::rows(eye.exam.m), eye.exam.aneis.data(),
                                 optics::test::rows(eye.exam.d), info, paths));
    EXPECT_TRUE(checked);
    // Without a window it shows nothing and returns at once.
    ModuleStream none;
    EXPECT_TRUE(lc.ProcessaLente(nullptr, none, dados, 0, 0, optics::test::rows(eye.exam.m),
                                 eye.exam.aneis.data(), optics::test::rows(eye.exam.d), info, paths));
}

TEST(LensModule, ExportPageAndCursorReadoutOfTheSession)
{
    ensureApplication();
    const optics::CornealSurface cornea = optics::CornealSurface::fromFunction(
        [](double x, double y) { return optics::sphereSag_mm(7.8, std::hypot(x, y)); }, 6.0);
    optics::CentralKeratometry k;
    k.valid = true;
    k.flatK_D = k.steepK_D = 337.5 / 7.8;
    lens::LensSession session(cornea, k);
    optics::LensDesign d = session.design();
    EXPECT_NEAR(d.baseCurve_mm, 7.80, 1e-9);
    d.baseCurve_mm = 7.7;
    d.opticZone_mm = d.diameter_mm = 9.6;
    session.setDesign(d);
    EXPECT_TRUE(session.readoutText().front().startsWith(QStringLiteral("Apical: 27.")))
        << session.readoutText().front().toStdString();
    EXPECT_TRUE(session.cursorText(0.0, 0.0).contains(QStringLiteral("lágrima 27.")))
        << session.cursorText(0.0, 0.0).toStdString();
    EXPECT_TRUE(session.cursorText(5.5, 0.0).isEmpty()) << "outside the lens";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lente.png"));
    ASSERT_TRUE(session.sheet().save(path, "PNG"));
    const QImage page(path);
    EXPECT_EQ(page.size(), QSize(1000, 620));
}
