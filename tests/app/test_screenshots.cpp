// Screenshots of the program's windows as a user finds them: real top-level windows on an X
// server (Xvfb) with a window manager, active, grabbed from the screen and saved under
// LUMETRA_ARTIFACTS_DIR. Windows opened from the main window are opened the program's way
// (message service, window opener), so what the main window's look does to them shows. Without
// an X server the tests skip, except in CI where they fail.
#include "Program.h"
#include "StartupSequence.h"
#include "UfrmAguarde.h"
#include "UfrmDica.h"
#include "UfrmPrincipal.h"
#include "UfrmSobre.h"
#include "UfrmStarting.h"
#include "WindowOpener.h"

#include "BoundModuleInfoSource.h"
#include "MessageService.h"
#include "ModuleInfoSource.h"
#include "WidgetMessageService.h"

#include "Readability.h"
#include "ScreenshotDisplay.h"
#include "X11Window.h"

#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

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

AboutInputs aboutInputs()
{
    const QString staged = QStringLiteral(LUMETRA_STAGE_DIR "/Modulos");
    AboutInputs in;
    in.versionText = QStringLiteral("1.0.0.1");
    in.buildNumber = 1;
    in.coneType = QStringLiteral("4");
    in.captureModule = staged + "/Captura.so";
    in.processingModule = staged + "/Processamento.so";
    in.orthoCaptureModule = staged + "/CapturaOrto.so";
    in.orthoProcessingModule = staged + "/ProcessamentoOrto.so";
    return in;
}

/// The staged reference modules when they are there, a fixed answer otherwise.
ModuleInfoSource& aboutModules()
{
    static FixedModules fixed;
    static BoundModuleInfoSource bound;
    if (QFileInfo::exists(QStringLiteral(LUMETRA_STAGE_DIR "/Modulos/Captura.so")))
        return bound;
    return fixed;
}

/// Opens the about window as the program's opener does: a child of the main window.
struct AboutOpener : UnavailableWindowOpener
{
    void openAbout() override
    {
        if (!frmSobre)
            frmSobre = new TfrmSobre([] { return aboutInputs(); }, aboutModules(), frmPrincipal);
        frmSobre->exec();
    }
};

/// The program's application set-up and message boxes, and its main window, shown and active.
struct ProgramScreen
{
    WidgetMessageService boxes;
    ScopedMessageService messages{&boxes};
    AboutOpener opener;
    ProgramScreen()
    {
        setApplicationIdentity();
        PrincipalServices services;
        services.opener = &opener;
        frmPrincipal = new TfrmPrincipal(services);
        mainActive = showActive(*frmPrincipal);
    }
    ~ProgramScreen()
    {
        if (frmPrincipal)
            frmPrincipal->close();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool mainActive = false;
};

/// A window under test checked as the user sees it: active for the window manager, its caption
/// the window's own, its picture not blank, each button text readable. Saves the picture.
void checkAsSeen(QWidget& window, const QString& caption, const QString& artifact)
{
    EXPECT_TRUE(window.isActiveWindow()) << artifact.toStdString() << " is not the active window";
    if (!screenshotWindowManager().isEmpty()) {
        EXPECT_TRUE(x11IsActive(window)) << "the window manager does not hold it active";
        EXPECT_EQ(x11Caption(window), caption) << "the caption as the window manager shows it";
    }
    // grabFrame takes a blank grab again for a few seconds (a loaded machine may show the window
    // before the server has its pixels).
    const QRect frame = window.frameGeometry();
    const QImage shot = grabFrame(window);
    saveArtifact(shot, artifact);
    EXPECT_GE(distinctColours(shot), 3) << artifact.toStdString() << " came out blank";
    const QList<TextReadability> buttons = buttonReadability(window, shot, frame.topLeft());
    EXPECT_FALSE(buttons.isEmpty());
    EXPECT_EQ(unreadable(buttons).join(QStringLiteral("; ")).toStdString(), "") << artifact.toStdString();
}

} // namespace

TEST(Screenshots, MainWindow)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    ProgramScreen program;
    EXPECT_TRUE(program.mainActive);
    const QImage shot = grabFrame(*frmPrincipal);
    saveArtifact(shot, QStringLiteral("main-window.png"));
    EXPECT_EQ(shot.size(), QSize(800, 600)); // borderless: no frame around it
    EXPECT_GE(distinctColours(shot), 3) << "the main window came out blank";
    if (!screenshotWindowManager().isEmpty()) {
        EXPECT_EQ(x11Caption(*frmPrincipal), QStringLiteral("VK1200PXR"));
    }
    // Its own buttons keep their white text on the dark band.
    EXPECT_EQ(unreadable(buttonReadability(*frmPrincipal, shot, frmPrincipal->frameGeometry().topLeft()))
                  .join(QStringLiteral("; "))
                  .toStdString(),
              "");
}

TEST(Screenshots, MessageBoxOpenedFromTheMainWindowIsReadable)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    ProgramScreen program;
    ASSERT_TRUE(program.mainActive);
    const auto checked = whenModalActive([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                                         [](QWidget* box) {
                                             EXPECT_EQ(box->parentWidget(), frmPrincipal);
                                             checkAsSeen(*box, QStringLiteral("Informação"),
                                                         QStringLiteral("message-box-from-main-window.png"));
                                             static_cast<QMessageBox*>(box)->buttons().first()->click();
                                         });
    frmPrincipal->findChild<QPushButton*>(QStringLiteral("btnDoctor"))->click(); // "not available" box
    EXPECT_TRUE(*checked) << "no message box came up active";
}

TEST(Screenshots, AboutWindowOpenedFromTheMainWindowIsReadableAndFixed)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    ProgramScreen program;
    ASSERT_TRUE(program.mainActive);
    const auto checked =
        whenModalActive([](QWidget* w) { return qobject_cast<TfrmSobre*>(w) != nullptr; },
                        [](QWidget* about) {
                            checkAsSeen(*about, QStringLiteral("Sobre o Lumetra ..."),
                                        QStringLiteral("about-window-from-main-window.png"));
                            EXPECT_EQ(about->minimumSize(), about->maximumSize());
                            EXPECT_TRUE(x11FixedSize(*about))
                                << "the window manager may resize the about window";
                            EXPECT_EQ(static_cast<TfrmSobre*>(about)->shownTexts().version,
                                      QStringLiteral("1.0.0.1 release"));
                            about->findChild<QPushButton*>(QStringLiteral("btnFechar"))->click();
                        });
    frmPrincipal->imgSobreClick();
    EXPECT_TRUE(*checked) << "the about window did not come up active";
}

TEST(Screenshots, TheReadabilityCheckCatchesALookLeakingIntoAMessageBox)
{
    // The fault it is there for: a window's style sheet for its own buttons, reaching the
    // buttons of a message box it parents.
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    QWidget leaking;
    leaking.setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,28); }"));
    leaking.resize(300, 200);
    ASSERT_TRUE(showActive(leaking));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Informação"), QStringLiteral("Texto"),
                    QMessageBox::NoButton, &leaking);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    const QImage shot = grabActive(box);
    const QList<TextReadability> buttons = buttonReadability(box, shot, box.frameGeometry().topLeft());
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_LT(buttons[0].contrast, kMinimumTextContrast) << "white on light grey must count as unreadable";
    box.close();
}

namespace {

/// Start-up steps that do nothing but look at the screen when the first step runs.
struct LookingSteps : StartupSteps
{
    FixedModules modulesSource;
    QImage atFirstStep;
    void readVersionInfo() override {}
    bool loadSettings() override { return true; }
    void writeModelType() override {}
    StartupConfig publishSettings() override
    {
        StartupConfig c;
        c.mapModulesDir = QStringLiteral("/nonexistent/lumetra-maps");
        return c;
    }
    bool openDatabase(const QString&) override
    {
        // The step blocks the loop as the real one does: only what was painted before is there.
        if (frmIniciando)
            atFirstStep = grabScreen(frmIniciando->frameGeometry());
        return true;
    }
    ModuleInfoSource& modules() override { return modulesSource; }
    std::unique_ptr<BackupWindowPort> openBackupWindow() override { return nullptr; }
};

} // namespace

TEST(Screenshots, SplashIsPaintedBeforeItsFirstStepRuns)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    LookingSteps steps;
    SplashProgress progress;
    StartupSequence sequence(steps, progress);
    EXPECT_EQ(sequence.run(), StartupOutcome::Started);
    ASSERT_FALSE(steps.atFirstStep.isNull());
    saveArtifact(steps.atFirstStep, QStringLiteral("splash.png"));
    EXPECT_EQ(steps.atFirstStep.size(), QSize(342, 178));
    EXPECT_GE(distinctColours(steps.atFirstStep), 3) << "the splash was not painted before its first step";
    // Not a black box: most of it is the splash's light panel.
    const TextReadability panel = measureTextArea(steps.atFirstStep, steps.atFirstStep.rect());
    EXPECT_GT(relativeLuminance(panel.background), 0.5) << panel.background.name().toStdString();
    EXPECT_GE(panel.contrast, kMinimumTextContrast) << "the step texts must be readable";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(Screenshots, TipsAndWaitWindowsOverTheMainWindowAreReadable)
{
    if (!requireScreenshotDisplay())
        GTEST_SKIP() << "no X server";
    ProgramScreen program;
    ASSERT_TRUE(program.mainActive);
    const auto checked = whenModalActive([](QWidget* w) { return qobject_cast<TfrmDica*>(w) != nullptr; },
                                         [](QWidget* tips) {
                                             checkAsSeen(*tips, QStringLiteral("Dica de Busca"),
                                                         QStringLiteral("tips-window.png"));
                                             for (QLabel* l : tips->findChildren<QLabel*>())
                                                 EXPECT_GE(l->height(), l->heightForWidth(l->width()))
                                                     << "cut off: " << l->text().left(30).toStdString();
                                             EXPECT_TRUE(x11FixedSize(*tips));
                                             tips->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
                                         });
    (new TfrmDica(frmPrincipal))->exec();
    EXPECT_TRUE(*checked) << "the tips window did not come up active";

    // The wait window has no button: its caption must stand out from its panel.
    TfrmAguarde wait(frmPrincipal);
    wait.showNow();
    settle();
    const QImage shot = grabScreen(wait.frameGeometry());
    saveArtifact(shot, QStringLiteral("wait-window.png"));
    EXPECT_EQ(shot.size(), QSize(191, 62));
    auto* caption = wait.findChild<QLabel*>(QStringLiteral("lblAguarde"));
    ASSERT_NE(caption, nullptr);
    const QRect area(caption->mapTo(&wait, QPoint(0, 0)), caption->size());
    EXPECT_GE(measureTextArea(shot, area).contrast, kMinimumTextContrast);
}
