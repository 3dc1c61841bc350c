// Screenshots of the exam browser's faces and of the patient picker on a real X server (Xvfb),
// saved under LUMETRA_ARTIFACTS_DIR. Without an X server the test skips, except in CI where it
// fails.
#include "ClinicFixture.h"
#include "XvfbServer.h"

#include "browser/UfrmExames.h"
#include "browser/UfrmNovoPaciente.h"

#include "MessageService.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// The X server and the application drawing on it, kept together because they have to end in a
// fixed order: the application first, then the server.
struct ScreenshotDisplay
{
    XvfbServer server;
    QApplication* app = nullptr;
};

// Stays null until a test first asks for a display, which tells the teardown whether there is
// anything to end.
ScreenshotDisplay* g_display = nullptr;

class DisplayEnvironment : public ::testing::Environment
{
public:
    // Runs once after all tests. The application is deleted while its X server is still up,
    // because Qt's xcb platform ends the process when it loses the connection. If the server never
    // started, app is null and the delete does nothing.
    void TearDown() override
    {
        if (!g_display)
            return;
        delete g_display->app;
        g_display->app = nullptr;
        g_display->server.stop();
    }
};

// The registration happens during static initialisation, before the tests run. gtest takes
// ownership of the environment, so it must not be deleted here; the pointer exists only to make
// the call.
[[maybe_unused]] ::testing::Environment* const kDisplayEnvironment =
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

// The static initialiser runs once, so later calls reuse the same application, or the same
// failure, without starting a second server. A process can have only one QApplication.
bool requireDisplay()
{
    static QApplication* app = []() -> QApplication* {
        g_display = new ScreenshotDisplay;
        if (!g_display->server.started())
            return nullptr;
        // Both variables must be set before the QApplication is built, as its constructor picks
        // the platform plugin and connects to the display.
        qputenv("DISPLAY", g_display->server.display().toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // and outlive this lambda.
        static int argc = 1;
        static char name[] = "lumetra-browser-screenshots";
        static char* argv[] = {name, nullptr};
        g_display->app = new QApplication(argc, argv);
        return g_display->app;
    }();
    if (app)
        return true;
    if (qEnvironmentVariable("CI") == QStringLiteral("true"))
        ADD_FAILURE() << "no X server could be started (Xvfb)";
    return false;
}

// Handles events for at least 20 x 25 ms, half a second. Painting needs several round trips to the
// X server, so a single pass over the events could leave a window half drawn.
void settle()
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(25);
    }
}

// The picture is read from the screen, not rendered by the widget, so a window lying on top would
// be in it. That is why the window is raised and given time to paint first.
QImage grab(QWidget& w)
{
    w.raise();
    w.activateWindow();
    settle();
    QScreen* screen = w.windowHandle() ? w.windowHandle()->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(w.winId()).toImage();
}

// Looks at every second pixel of every second row, a quarter of the image, which is enough to tell
// a drawn window from a blank one.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The image is saved before it is judged, so a blank or tiny one can still be looked at after the
// test has failed.
void saveChecked(const QImage& image, const QString& name)
{
    const QString dir =
        qEnvironmentVariable("LUMETRA_ARTIFACTS_DIR", QStringLiteral(LUMETRA_TEST_BINARY_DIR "/artifacts"));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(QDir(dir).filePath(name))) << name.toStdString();
    EXPECT_GT(image.width(), 100) << name.toStdString();
    EXPECT_GE(distinctColours(image), 8) << name.toStdString() << " came out blank";
}

} // namespace

// One browser window goes through its faces in turn, each step building on the state the one
// before left.
TEST(BrowserScreenshots, Faces)
{
    if (!requireDisplay())
        GTEST_SKIP() << "no X server";
    Clinic clinic;
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    // The remembered doctor and patient are shared by the whole process, so they are cleared to
    // keep the first picture independent of earlier tests.
    browserMemory() = BrowserMemory{};
    const int ana = clinic.doctor(QStringLiteral("Dra. Ana Prado"));
    const int bruno = clinic.doctor(QStringLiteral("Dr. Bruno Teles"));
    const int maria = clinic.patient(QStringLiteral("Maria Silva"));
    for (const char* name :
         {"Antônio Lima", "Beatriz Souza", "Carlos Nogueira", "Érica D'Ávila", "João Pedro Alves"})
        clinic.patient(QString::fromUtf8(name));
    const int e1 = clinic.exam(maria, ana, QDate(2024, 3, 1), QTime(9, 0, 0), QStringLiteral("OD"),
                               QStringLiteral("T"), QStringLiteral("Ceratocone incipiente; acompanhar."));
    clinic.exam(maria, ana, QDate(2024, 3, 1), QTime(9, 0, 0), QStringLiteral("OS"));
    clinic.exam(maria, bruno, QDate(2024, 6, 12), QTime(14, 5, 30), QStringLiteral("OD"),
                QStringLiteral("O"));

    BrowserLinks links;
    MapToolbarModel maps = emptyMapToolbar();
    for (const char* map : {"Axial", "Tangencial", "Refrativo", "Elevacao"})
        maps.buttons << MapButton{QString::fromLatin1(map), QString::fromLatin1(map), kDefaultMapImage,
                                  MapClickTarget::SingleMap, QString()};
    TfrmExames browser(clinic.dm(), maps, links);
    browser.show();
    settle();
    browser.SelecionaPaciente(maria, QStringLiteral("*** Todos"));
    saveChecked(grab(browser), QStringLiteral("browser-patients.png"));

    ASSERT_TRUE(browser.selectExamItem(e1));
    saveChecked(grab(browser), QStringLiteral("browser-exams.png"));

    // With a page number the call also opens the detail, here on page 0; without one, as above, it
    // only selects the exam.
    ASSERT_TRUE(browser.selectExamItem(e1, 0));
    EXPECT_TRUE(browser.session().state().detailVisible);
    saveChecked(grab(browser), QStringLiteral("browser-detail.png"));

    browser.setSearchOpen(true);
    EXPECT_TRUE(browser.search().state().open);
    saveChecked(grab(browser), QStringLiteral("browser-search.png"));
    browser.setSearchOpen(false);

    // The picker has the browser as its parent but lives on the stack. Declared later, it is
    // destroyed first and leaves the browser's children before the browser deletes them.
    TfrmNovoPaciente picker(clinic.dm(), links, QStringLiteral("*** Todos"), &browser);
    picker.show();
    saveChecked(grab(picker), QStringLiteral("picker.png"));
    picker.close();
    browser.close();
}
