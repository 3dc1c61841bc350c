// Screenshots of the main window and the about window on a real X server (Xvfb), saved under
// LUMETRA_ARTIFACTS_DIR. Without an X server the test skips, except in CI where it fails.
#include "UfrmPrincipal.h"
#include "UfrmSobre.h"
#include "UfrmStarting.h"

#include "BoundModuleInfoSource.h"
#include "ModuleInfoSource.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

using namespace lumetra;
using lumetra::test::XvfbServer;

namespace {

// The X server and the application on it live until the end of the test program. They are
// taken down when the tests end, the application first so it never sees its display vanish,
// and before static destruction, which is too late for Qt.
struct ScreenshotDisplay
{
    XvfbServer server;
    QApplication* app = nullptr;
};

ScreenshotDisplay* g_display = nullptr;

ScreenshotDisplay& display()
{
    if (!g_display)
        g_display = new ScreenshotDisplay;
    return *g_display;
}

class DisplayEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!g_display)
            return;
        delete g_display->app;
        g_display->app = nullptr;
        g_display->server.stop();
    }
};

[[maybe_unused]] ::testing::Environment* const kDisplayEnvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

QApplication* guiApp()
{
    static QApplication* app = [] () -> QApplication* {
        ScreenshotDisplay& d = display();
        if (!d.server.started())
            return nullptr;
        qputenv("DISPLAY", d.server.display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "lumetra-screenshots";
        static char* argv[] = {name, nullptr};
        d.app = new QApplication(argc, argv);
        return d.app;
    }();
    return app;
}

bool requireDisplay()
{
    if (guiApp())
        return true;
    if (qEnvironmentVariable("CI") == QStringLiteral("true"))
        ADD_FAILURE() << "no X server could be started (Xvfb)";
    return false;
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

QImage grabShown(QWidget& w)
{
    w.show();
    w.raise();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(25);
    }
    QScreen* screen = w.windowHandle() ? w.windowHandle()->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(w.winId()).toImage();
}

void save(const QImage& image, const QString& name)
{
    // The variable set for the test run wins; the build's artifact directory otherwise.
    const QString dir = qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral(LUMETRA_DEFAULT_ARTIFACTS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << name.toStdString();
}

struct FixedModules : ModuleInfoSource
{
    std::optional<QStringList> mapInfo(const QString&) override { return std::nullopt; }
    std::optional<QStringList> moduleInfo(const QString& path) override
    {
        if (path.contains("Orto"))
            return std::nullopt;
        return QStringList{path.contains("Captura") ? "Captura simulada" : "Detecção de anéis"};
    }
    QString fileVersionNumbers(const QString&) override { return QStringLiteral("1.0.0.1"); }
};

} // namespace

TEST(Screenshots, MainWindow)
{
    if (!requireDisplay())
        GTEST_SKIP() << "no X server";
    TfrmPrincipal w{PrincipalServices{}};
    const QImage shot = grabShown(w);
    save(shot, QStringLiteral("main-window.png"));
    EXPECT_EQ(shot.size(), QSize(800, 600));
    EXPECT_GE(distinctColours(shot), 3) << "the main window came out blank";
    w.close();
}

TEST(Screenshots, AboutWindow)
{
    if (!requireDisplay())
        GTEST_SKIP() << "no X server";
    // The staged reference modules when they are there, a fixed answer otherwise.
    const QString staged = QStringLiteral(LUMETRA_STAGE_DIR "/Modulos");
    const bool haveModules = QFileInfo::exists(staged + "/Captura.so");
    FixedModules fixed;
    BoundModuleInfoSource bound;
    ModuleInfoSource& modules = haveModules ? static_cast<ModuleInfoSource&>(bound) : fixed;
    auto* about = new TfrmSobre(
        [&] {
            AboutInputs in;
            in.versionText = QStringLiteral("1.0.0.1");
            in.buildNumber = 1;
            in.coneType = QStringLiteral("4");
            in.captureModule = staged + "/Captura.so";
            in.processingModule = staged + "/Processamento.so";
            in.orthoCaptureModule = staged + "/CapturaOrto.so";
            in.orthoProcessingModule = staged + "/ProcessamentoOrto.so";
            return in;
        },
        modules);
    const QImage shot = grabShown(*about);
    save(shot, QStringLiteral("about-window.png"));
    EXPECT_GE(distinctColours(shot), 3) << "the about window came out blank";
    EXPECT_EQ(about->shownTexts().version, QStringLiteral("1.0.0.1 release"));
    about->close();
}

TEST(Screenshots, Splash)
{
    if (!requireDisplay())
        GTEST_SKIP() << "no X server";
    TfrmIniciando splash;
    splash.stepTick(2)->setVisible(true);
    splash.progressBar()->setValue(50);
    const QImage shot = grabShown(splash);
    save(shot, QStringLiteral("splash.png"));
    EXPECT_EQ(shot.size(), QSize(342, 178));
    EXPECT_GE(distinctColours(shot), 3) << "the splash came out blank";
}
