// Screenshots under Xvfb of the contact-lens and aberrometry windows on a normal, a toric and a
// keratoconic exam measured through the simulated instrument, saved as artefacts. A window whose
// picture came out blank fails.
#include "ModelEyeExams.h"

#include "ColourScale.h"
#include "ModuleStream.h"
#include "ScreenshotDisplay.h"
#include "UBAberrometriaDLL.h"
#include "UBLCDLL.h"

#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct Exam
{
    const char* name;
    sim::ModelEye eye;
};

/// Pixels of fluorescein green (the dye's colour, not the window's greys).
int greenPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += (c.green() > 90 && c.green() > c.red() + 40 && c.green() > c.blue() + 40) ? 1 : 0;
        }
    return n;
}

/// Pixels carrying a colour of the map palette, and how many colours.
int paletteCoverage(const QImage& image, int& distinct)
{
    QSet<QRgb> palette, seen;
    for (const QColor& c : mapdraw::ColourScale::palette())
        palette.insert(c.rgb());
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (palette.contains(image.pixel(x, y))) {
                ++count;
                seen.insert(image.pixel(x, y));
            }
    distinct = int(seen.size());
    return count;
}

} // namespace

#ifndef LUMETRA_OPTICS_CASE
#define LUMETRA_OPTICS_CASE LensAndAberrometryWindowsOnANormalAToricAndAKeratoconicExam
#endif

/// The window and its buttons whole on the available screen (down to 1280 x 720).
static void expectFits(QWidget& window, const char* name)
{
    const QRect avail = window.screen()->availableGeometry();
    EXPECT_TRUE(avail.contains(window.frameGeometry())) << name << " does not fit the screen";
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
        if (!b->isVisible())
            continue;
        EXPECT_TRUE(avail.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            << name << ": \"" << b->text().toStdString() << "\" off the screen";
    }
}

TEST(OpticsScreenshots, LUMETRA_OPTICS_CASE)
{
    if (!test::requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    const Exam exams[] = {{"normal", optics::test::normalEye()},
                          {"toric", optics::test::toricEye()},
                          {"keratoconus", optics::test::keratoconicEye()}};
    UBLCDLL lc;
    ASSERT_TRUE(lc.bind(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/LCRigida.so")));
    UBAberrometriaDLL& aberrometria = UBAberrometriaDLL::shared();
    ASSERT_TRUE(aberrometria.bind(QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/Aberrometria.so")));
    QWidget caller;
    caller.setWindowTitle(QStringLiteral("Navegador"));
    caller.resize(400, 300);
    test::showActive(caller);

    for (const Exam& e : exams) {
        SCOPED_TRACE(e.name);
        const optics::test::MeasuredEye eye = optics::test::measure(e.eye);
        ASSERT_TRUE(eye.ok);
        const TInfosVK info = optics::test::deviceInfo(eye);
        TPathsVK paths{};

        QImage lensShot;
        const auto ran = test::whenModalActive(
            [](QWidget* w) { return w->objectName() == QLatin1String("frmLenteRigida"); },
            [&](QWidget* w) {
                lensShot = test::grabFrame(*w);
                expectFits(*w, "frmLenteRigida");
                w->close();
            },
            15000);
        ModuleStream central, dados;
        dados.writeLines(optics::test::patientLines());
        ASSERT_TRUE(lc.ProcessaLente(&caller, central, dados, eye.exam.centroX, eye.exam.centroY,
                                     optics::test::rows(eye.exam.m), eye.exam.aneis.data(),
                                     optics::test::rows(eye.exam.d), info, paths));
        ASSERT_TRUE(*ran);
        test::saveArtifact(lensShot, QStringLiteral("optics-lens-%1-%2x%3.png")
                                         .arg(QLatin1String(e.name))
                                         .arg(caller.screen()->size().width())
                                         .arg(caller.screen()->size().height()));
        EXPECT_GT(greenPixels(lensShot), 20000) << "the fluorescein picture came out blank";
        EXPECT_GT(test::distinctColours(lensShot), 60);

        ModuleStream dados2;
        dados2.writeLines(optics::test::patientLines());
        ASSERT_TRUE(aberrometria.ProcessaAberrometria(&caller, optics::test::rows(eye.exam.m),
                                                      optics::test::rows(eye.exam.d), eye.exam.aneis.data(),
                                                      info, dados2));
        QWidget* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmAberrometria") && w->isVisible())
                window = w;
        ASSERT_NE(window, nullptr);
        const QImage shot = test::grabActive(*window);
        expectFits(*window, "frmAberrometria");
        const QString size = QStringLiteral("%1x%2")
                                 .arg(window->screen()->size().width())
                                 .arg(window->screen()->size().height());
        test::saveArtifact(shot,
                           QStringLiteral("optics-aberrometry-%1-%2.png").arg(QLatin1String(e.name), size));
        int distinct = 0;
        EXPECT_GT(paletteCoverage(shot, distinct), 40000) << "the wavefront map came out blank";
        EXPECT_GE(distinct, 6);
        window->close();
        test::settle(100);
    }
}
