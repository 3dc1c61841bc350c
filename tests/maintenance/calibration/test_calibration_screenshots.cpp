// Screenshots of the calibration window with each calibrator in the middle of a session, on a
// real X server (Xvfb), saved under LUMETRA_ARTIFACTS_DIR. Without an X server the test skips,
// except in CI where it fails.
#include "CalibrationWorkstation.h"

#include "calibration/CalibratorPictures.h"
#include "calibration/UfrmCalib.h"

#include "XvfbServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWindow>

using namespace lumetra;
using lumetra::test::CalibrationWorkstation;
using lumetra::test::XvfbServer;

namespace {

// Drives the real calibration window on a virtual X server, reads the pixels back from the screen
// and saves them as PNG files. Each test first calls requireDisplay, which builds the shared
// server and application behind g_display on the first call; only then can shoot create a window.
// shoot advances the session with button clicks, lets the turn timer run out between measurements
// and checks that the pictures are not blank. The global environment takes the application and the
// server down once, after the tests.
struct Display
{
    XvfbServer server;
    QApplication* app = nullptr;
};
Display* g_display = nullptr;

class DisplayEnvironment : public ::testing::Environment
{
public:
    // The application goes before the server because it holds a connection to it. g_display is
    // still null when no test asked for a display.
    void TearDown() override
    {
        if (!g_display)
            return;
        delete g_display->app;
        g_display->app = nullptr;
        g_display->server.stop();
    }
};
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// The Display is kept even when the server did not start, so a later test does not try again; a
// null app records that failure.
bool requireDisplay()
{
    if (!g_display) {
        g_display = new Display;
        if (g_display->server.started()) {
            // Both variables must be set before the QApplication is built, which is when Qt
            // chooses its platform plugin and connects.
            qputenv("DISPLAY", g_display->server.display().toUtf8());
            qputenv("QT_QPA_PLATFORM", "xcb");
            // Static, because QApplication keeps referring to argc and argv for as long as it
            // lives.
            static int argc = 1;
            static char name[] = "calibration-screenshots";
            static char* argv[] = {name, nullptr};
            g_display->app = new QApplication(argc, argv);
        }
    }
    if (g_display->app)
        return true;
    if (qEnvironmentVariable("CI") == QStringLiteral("true"))
        ADD_FAILURE() << "no X server could be started (Xvfb)";
    return false;
}

void settle(int ms = 500)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The QPointer is tested each round in case the window is deleted while events run. The limit
// turns a stuck timer into a failed check instead of a hang.
void waitForTimer(const QPointer<TfrmCalib>& w)
{
    QElapsedTimer clock;
    clock.start();
    while (w && w->session().timerRunning() && clock.elapsed() < 5000)
        settle(20);
}

// Samples every second pixel in both directions, about a quarter of the image: 600 x 400 gives
// 60,000 lookups. A blank window yields very few colours.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The pixels come from the screen, so the window is raised and given time to paint first.
QImage grab(QWidget& w)
{
    w.raise();
    w.activateWindow();
    settle();
    return w.windowHandle()->screen()->grabWindow(w.winId()).toImage();
}

void save(const QImage& image, const QString& name)
{
    const QString dir =
        qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral(LUMETRA_TEST_BINARY_DIR "/artifacts"));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << name.toStdString();
}

/// The window after two spheres measured, shot at rest; for the disc also in the middle of
/// its turn to sphere 3.
void shoot(int calibrator, const QString& name)
{
    CalibrationWorkstation ws(calibrator, QStringLiteral("20/12/2026 16:45:00"));
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);
    QPointer<TfrmCalib> w = new TfrmCalib(ws.settings, DeviceInfo);
    w->show();
    settle();
    for (int s = 1; s <= 2; ++s) {
        w->findChild<QPushButton*>("sbtProcEsf")->click();
        waitForTimer(w);
    }
    ASSERT_EQ(w->session().esferaAtual(), 3) << messages.texts().join(" | ").toStdString();
    const QImage shot = grab(*w);
    save(shot, name + QStringLiteral(".png"));
    EXPECT_GE(distinctColours(shot), 20) << "the calibration window came out blank";
    EXPECT_GE(shot.width(), 600);

    if (calibrator == 0) {
        // The last two spheres: the summary of what saving would change.
        for (int s = 3; s <= 4; ++s)
            w->findChild<QPushButton*>("sbtProcEsf")->click();
        ASSERT_TRUE(w->session().canSave()) << messages.texts().join(" | ").toStdString();
        const QImage summary = grab(*w);
        save(summary, name + QStringLiteral("-resumo.png"));
        EXPECT_GE(distinctColours(summary), 20);
    }
    if (calibrator == 1) {
        w->findChild<QPushButton*>("sbtProcEsf")->click(); // sphere 3: the disc turns to 4
        auto* disc = w->findChild<DiscCalibratorPicture*>("imgCalibRedondo");
        ASSERT_NE(disc, nullptr);
        QElapsedTimer clock;
        clock.start();
        // Stops at half the turn's duration, so the picture shows the disc on its way.
        while (disc->playing() && clock.elapsed() < kTurnDuration_ms / 2)
            settle(20);
        EXPECT_TRUE(disc->playing());
        // The turn from sphere 3 to sphere 4 runs from 270 to 360 degrees; strictly between them
        // means neither unstarted nor finished.
        EXPECT_GT(disc->rotation_deg(), 270.0);
        EXPECT_LT(disc->rotation_deg(), 360.0);
        // Grabbed directly, since the settling time in grab would let the disc turn on.
        const QImage turning = w->windowHandle()->screen()->grabWindow(w->winId()).toImage();
        save(turning, name + QStringLiteral("-girando.png"));
        EXPECT_GE(distinctColours(turning), 20);
        waitForTimer(w);
        EXPECT_DOUBLE_EQ(disc->rotation_deg(), 360.0);
    }
    // Answers the question that closing with unsaved measurements raises; it must be queued before
    // close.
    messages.answers = {MsgAnswer::Yes};
    w->close();
    settle(100);
}

} // namespace

TEST(CalibrationScreenshots, SquareCalibratorMidSession)
{
    if (!requireDisplay())
        GTEST_SKIP() << "no X server";
    shoot(0, QStringLiteral("calibracao-calibrador1"));
}

TEST(CalibrationScreenshots, CircularCalibratorMidSession)
{
    if (!requireDisplay())
        GTEST_SKIP() << "no X server";
    shoot(1, QStringLiteral("calibracao-calibrador2"));
}
