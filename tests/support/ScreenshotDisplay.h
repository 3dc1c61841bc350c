#pragma once
// Screenshots of real top-level windows for the window tests: one Xvfb server per test program,
// with a window manager (openbox) when installed, and a QApplication on it (xcb). Windows are
// shown, raised and activated as a user would see them, and grabbed from the screen itself, so
// a window hidden behind another, never painted, or painted unreadably comes out that way.
//
// Link the test program with Qt6::Widgets and GTest only; use it in a program of its own (the
// application here is the xcb one, not the offscreen one of the other window tests).
//
//   if (!lumetra::test::requireScreenshotDisplay()) GTEST_SKIP() << "no X server";
//   QImage shot = lumetra::test::grabActive(window);
//   lumetra::test::saveArtifact(shot, "my-window.png");
//
// Without Xvfb the tests skip, except in CI (CI=true), where they fail, as they do when CI has
// no window manager.

#include "ScreenGrab.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The screen of the test program's X server; a program may ask for another (-D"1280x720x24").
#ifndef LUMETRA_SCREENSHOT_SCREEN
#define LUMETRA_SCREENSHOT_SCREEN "1280x1024x24"
#endif

#ifndef LUMETRA_DEFAULT_ARTIFACTS_DIR
#define LUMETRA_DEFAULT_ARTIFACTS_DIR "test-artifacts"
#endif

namespace lumetra::test {

struct ScreenshotDisplay
{
    // The program's screen (LUMETRA_SCREENSHOT_SCREEN at build time); the environment variable of
    // the same name lets one test program run at several sizes.
    XvfbServer server{
        qEnvironmentVariable("LUMETRA_SCREENSHOT_SCREEN", QStringLiteral(LUMETRA_SCREENSHOT_SCREEN)),
        WindowManager::IfInstalled};
    QApplication* app = nullptr;
};

inline ScreenshotDisplay*& screenshotDisplaySlot()
{
    static ScreenshotDisplay* display = nullptr;
    return display;
}

// The application goes before the server, so it never sees its display vanish, and both before
// static destruction, which is too late for Qt.
class ScreenshotDisplayEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        ScreenshotDisplay*& d = screenshotDisplaySlot();
        if (!d)
            return;
        delete d->app;
        d->app = nullptr;
        d->server.stop();
    }
};

inline ::testing::Environment* const kScreenshotDisplayEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScreenshotDisplayEnvironment);

/// The application on the private X server; nullptr when no server could start.
inline QApplication* screenshotApp()
{
    static QApplication* app = []() -> QApplication* {
        ScreenshotDisplay*& d = screenshotDisplaySlot();
        d = new ScreenshotDisplay;
        if (!d->server.started())
            return nullptr;
        qputenv("DISPLAY", d->server.display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "lumetra-screenshots";
        static char* argv[] = {name, nullptr};
        d->app = new QApplication(argc, argv);
        return d->app;
    }();
    return app;
}

/// The window manager running on the display ("openbox"), empty when none.
inline QString screenshotWindowManager()
{
    ScreenshotDisplay* d = screenshotDisplaySlot();
    return d ? d->server.windowManager() : QString();
}

/// True when screenshots can be taken; records a failure in CI when they cannot, or when CI has
/// no window manager (the packages of the project install one).
inline bool requireScreenshotDisplay()
{
    const bool ci = qEnvironmentVariable("CI") == QStringLiteral("true");
    if (!screenshotApp()) {
        if (ci)
            ADD_FAILURE() << "no X server could be started (Xvfb)";
        return false;
    }
    if (ci && screenshotWindowManager().isEmpty())
        ADD_FAILURE() << "no window manager runs on the test display (openbox)";
    return true;
}

/// Runs the event loop until condition holds or timeout_ms passes; answers the condition.
inline bool processUntil(const std::function<bool()>& condition, int timeout_ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < timeout_ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return condition();
}

/// Lets pending paints, moves and frame changes reach the screen.
inline void settle(int ms = 250)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

/// Shows, raises and activates a top-level window as the user would find it; true once it is
/// exposed and the application's active window.
inline bool showActive(QWidget& window)
{
    if (!window.isVisible())
        window.show();
    window.raise();
    window.activateWindow();
    const bool active = processUntil([&] {
        return window.windowHandle() && window.windowHandle()->isExposed() && window.isActiveWindow();
    });
    settle();
    return active;
}

/// The window as the screen shows it, frame included (the frame tells active from inactive).
/// A loaded machine may map a window before the server has its pixels: the grab is taken again,
/// with events processed between, for up to three seconds while it is blank.
inline QImage grabFrame(const QWidget& window)
{
    QImage shot = grabScreen(window.frameGeometry());
    QElapsedTimer waited;
    waited.start();
    while (!looksPainted(shot) && waited.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
        shot = grabScreen(window.frameGeometry());
    }
    return shot;
}

/// Shows and activates the window, then grabs it with its frame. active, when given, receives
/// whether the window became active.
inline QImage grabActive(QWidget& window, bool* active = nullptr)
{
    const bool isActive = showActive(window);
    if (active)
        *active = isActive;
    return grabFrame(window);
}

/// Runs check once a modal window that accept() picks has come up and is active, from inside its
/// own event loop (call it before the code that opens the window); the check usually grabs the
/// window and closes it. The answer turns true once the check has run. When nothing came up in
/// timeout_ms, the modal window there is closed so the caller's code returns.
inline std::shared_ptr<bool> whenModalActive(const std::function<bool(QWidget*)>& accept,
                                             const std::function<void(QWidget*)>& check,
                                             int timeout_ms = 5000)
{
    auto ran = std::make_shared<bool>(false);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        const bool ready =
            w && accept(w) && w->isActiveWindow() && w->windowHandle() && w->windowHandle()->isExposed();
        if (!ready && clock->elapsed() < timeout_ms)
            return;
        timer->stop();
        timer->deleteLater();
        if (ready) {
            settle();
            *ran = true;
            check(w);
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    timer->start();
    return ran;
}

/// Saves a screenshot under LUMETRA_ARTIFACTS_DIR (the build's artifact directory otherwise).
inline void saveArtifact(const QImage& image, const QString& name)
{
    const QString dir =
        qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral(LUMETRA_DEFAULT_ARTIFACTS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << name.toStdString();
}

} // namespace lumetra::test
