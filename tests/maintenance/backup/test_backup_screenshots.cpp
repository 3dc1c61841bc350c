// Screenshots of the backup window on a real X server (Xvfb) before, during and after a backup
// of a small workstation, saved under LUMETRA_ARTIFACTS_DIR. Without an X server the test
// skips, except in CI where it fails.
#include "BackupFixture.h"
#include "XvfbServer.h"

#include "ErrorHandler.h"
#include "backup/UfrmBackup.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWindow>

using namespace lumetra;
using namespace lumetra::test;

namespace {

struct Display
{
    XvfbServer server;
    QApplication* app = nullptr;
};
Display* g_display = nullptr;

class DisplayEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        if (!g_display)
            return;
        delete g_display->app;
        g_display->server.stop();
        delete g_display;
        g_display = nullptr;
    }
};
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

bool guiApp()
{
    if (!g_display) {
        g_display = new Display;
        if (g_display->server.started()) {
            qputenv("DISPLAY", g_display->server.display().toUtf8());
            qputenv("QT_QPA_PLATFORM", "xcb");
            static int argc = 1;
            static char name[] = "lumetra-backup-screenshots";
            static char* argv[] = {name, nullptr};
            g_display->app = new TBApplication(argc, argv);
        }
    }
    if (g_display->app)
        return true;
    if (qEnvironmentVariable("CI") == QStringLiteral("true"))
        ADD_FAILURE() << "no X server could be started (Xvfb)";
    return false;
}

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(25);
    }
}

QImage grab(QWidget& w)
{
    w.raise();
    w.activateWindow();
    settle();
    QScreen* screen = w.windowHandle() ? w.windowHandle()->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(w.winId()).toImage();
}

int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

void save(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral(LUMETRA_TEST_BINARY_DIR "/artifacts"));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << name.toStdString();
    EXPECT_GE(distinctColours(image), 3) << name.toStdString() << " came out blank";
}

/// Answers every message, and takes the "during" picture when the new-disc question comes.
class PictureTakingMessages : public RecordingMessageService
{
public:
    QWidget* window = nullptr;
    QImage during;
    MsgAnswer show(const Message& m) override
    {
        if (m.text.startsWith(QStringLiteral("Insira um NOVO disco")) && window && during.isNull())
            during = grab(*window);
        return RecordingMessageService::show(m);
    }
};

} // namespace

TEST(BackupScreenshots, BeforeDuringAndAfterABackup)
{
    if (!guiApp())
        GTEST_SKIP() << "no X server";
    BackupWorkstation w;
    w.populate();
    PictureTakingMessages messages;
    ScopedMessageService scope(&messages);

    TfrmBackup window(*w.dm, w.paths);
    messages.window = &window;
    window.show();
    save(grab(window), QStringLiteral("backup-before.png"));
    EXPECT_EQ(window.findChild<QLabel*>("lblExamesSemBackup")->text(), "4");

    // The medium looks full at the first look, so the run stops at the new-disc question
    // halfway (the preparation done); then there is room.
    int asked = 0;
    window.session().freeBytes = [&](const QString&) { return ++asked == 1 ? qint64(1024) : qint64(1) << 40; };
    window.btnIniciarBkpClick();
    ASSERT_TRUE(window.lastBackup().ok) << window.lastBackup().message.toStdString();
    ASSERT_FALSE(messages.during.isNull());
    save(messages.during, QStringLiteral("backup-during.png"));

    const QImage after = grab(window);
    save(after, QStringLiteral("backup-after.png"));
    EXPECT_EQ(window.findChild<QLabel*>("lblStatus")->text(), "Backup finalizado!");
    EXPECT_EQ(window.findChild<QLabel*>("lblExamesSemBackup")->text(), "0");
    window.close();
}
