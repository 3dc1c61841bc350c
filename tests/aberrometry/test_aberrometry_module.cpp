// The aberrometry module through the program's binding: bound by its file name, its window
// left open after the call and usable, gone with the caller's window, and a program that ends
// with windows open ending cleanly.
#include "ModelEyeExams.h"

#include "ModuleStream.h"
#include "UBAberrometriaDLL.h"
#include "UBInfoDLL.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

const QString kModule = QStringLiteral(LUMETRA_STAGE_DIR "/Mapas/Aberrometria.so");

void ensureApplication()
{
    // QApplication keeps a reference to argc and to the argv array for its whole life, so these
    // are static, not locals that die on return.
    static int argc = 1;
    static char name[] = "test_aberrometry_module";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Hidden windows are left out, so an empty list does not prove that a window was destroyed; the
// tests hold a QPointer for that.
QList<QWidget*> aberrometryWindows()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmAberrometria") && w->isVisible())
            out << w;
    return out;
}

// The eye is measured once and shared by the tests of the suite. call() does not bind the module,
// so a test binds it first.
class AberrometryModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication();
        eye = new optics::test::MeasuredEye(optics::test::measure(optics::test::normalEye()));
    }
    bool call(QWidget* caller)
    {
        ModuleStream dados;
        dados.writeLines(optics::test::patientLines());
        return UBAberrometriaDLL::shared().ProcessaAberrometria(
            caller, optics::test::rows(eye->exam.m), optics::test::rows(eye->exam.d), eye->exam.aneis.data(),
            optics::test::deviceInfo(*eye), dados);
    }
    static optics::test::MeasuredEye* eye;
};
optics::test::MeasuredEye* AberrometryModule::eye = nullptr;

} // namespace

TEST_F(AberrometryModule, BindsByItsFileNameAndDescribesItselfAsASingleMap)
{
    ASSERT_TRUE(eye->ok);
    const QString name = QFileInfo(kModule).fileName();
    ASSERT_FALSE(name.contains(QLatin1String("LC")));
    ASSERT_TRUE(name.contains(QLatin1String("Aberrometria")));
    EXPECT_TRUE(UBAberrometriaDLL::shared().bind(kModule));
    const auto lines = UBInfoDLL::query(kModule, UBInfoDLL::SelectorInfoMapa);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 3);
    EXPECT_EQ(lines->at(0), QStringLiteral("Aberrometria Corneana"));
    EXPECT_EQ(lines->at(1), QStringLiteral("1"));
}

TEST_F(AberrometryModule, WindowStaysOpenAfterTheCallAndGoesWithTheCaller)
{
    ASSERT_TRUE(UBAberrometriaDLL::shared().bind(kModule));
    auto* caller = new QWidget;
    caller->show();
    ASSERT_TRUE(call(caller));
    // Exactly one window also means that no earlier test left one open.
    QList<QWidget*> windows = aberrometryWindows();
    ASSERT_EQ(windows.size(), 1);
    QPointer<QWidget> window = windows.front();
    auto* summary = window->findChild<QLabel*>(QStringLiteral("lblResumo"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("Pupila: 6.0 mm"))) << summary->text().toStdString();
    // Only the start of the value is matched, so 0.21 and 0.28 both pass while 0.19 fails.
    EXPECT_TRUE(summary->text().contains(QStringLiteral("Aberração esférica Z(4,0): 0.2")))
        << summary->text().toStdString();
    // The exam's data were copied: the host's arrays may change under an open window.
    auto* pupil = window->findChild<QComboBox*>(QStringLiteral("cbxPupila"));
    ASSERT_NE(pupil, nullptr);
    // No event loop runs before the next check, so the label has to be updated within this call.
    pupil->setCurrentIndex(0);
    EXPECT_TRUE(summary->text().contains(QStringLiteral("Pupila: 3.0 mm")));

    // A second exam opens a second window beside the first.
    ASSERT_TRUE(call(caller));
    EXPECT_EQ(aberrometryWindows().size(), 2);
    // The second window is still open here, so deleting the caller has to take both with it.
    delete caller;
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(aberrometryWindows().isEmpty());
}

TEST_F(AberrometryModule, ClosingTheWindowFreesIt)
{
    ASSERT_TRUE(UBAberrometriaDLL::shared().bind(kModule));
    // The caller outlives the closed window, so a null pointer below comes from the closing and
    // not from the caller's end.
    QWidget caller;
    caller.show();
    ASSERT_TRUE(call(&caller));
    QPointer<QWidget> window = aberrometryWindows().value(0);
    ASSERT_FALSE(window.isNull());
    window->close();
    // A deferred delete waits for an event loop, which the test never enters, so it is delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Without a window the module shows nothing and returns.
    EXPECT_TRUE(call(nullptr));
    EXPECT_TRUE(aberrometryWindows().isEmpty());
}

// Each way of ending needs its own process, since the test program cannot quit and carry on.
TEST_F(AberrometryModule, ProgramEndsCleanlyWithWindowsOpen)
{
    for (const char* mode : {"caller-first", "at-quit", "leaked-caller"}) {
        QProcess driver;
        driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        driver.start(QStringLiteral(ABERROMETRY_END_DRIVER), {kModule, QLatin1String(mode)});
        // False on a timeout or a failed start; the assertion then skips the remaining modes.
        ASSERT_TRUE(driver.waitForFinished(60000)) << mode;
        EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit) << mode;
        // Codes 2 to 5 are the driver's set-up failures, such as 4 when the module does not bind.
        // The exit code means something only after a normal exit, so a crash is checked first.
        EXPECT_EQ(driver.exitCode(), 0) << mode << " " << driver.readAllStandardOutput().toStdString();
    }
}
