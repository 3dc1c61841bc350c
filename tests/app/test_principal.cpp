#include "HelpHook.h"
#include "HelpService.h"
#include "Program.h"
#include "StartupSequence.h"
#include "TerminationSignals.h"
#include "TestApp.h"
#include "UfrmPrincipal.h"
#include "UfrmStarting.h"
#include "WindowOpener.h"

#include "ConvertError.h"
#include "Globals.h"
#include "ModuleInfoSource.h"
#include "UfrmDataModule.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include "MessageService.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct RecordingOpener : UnavailableWindowOpener
{
    QStringList opened;
    QStringList toolsModuleList;
    void openBrowser(const std::function<MapToolbarModel()>&) override { opened << "browser"; }
    void openTools(const QStringList& moduleList) override
    {
        opened << "tools";
        toolsModuleList = moduleList;
    }
    void openAbout() override { opened << "about"; }
};

void click(TfrmPrincipal& w, const char* name)
{
    auto* button = w.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

} // namespace

TEST(Principal, BrowserRefusedWithoutDoctors)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    RecordingOpener opener;
    int doctors = 0;
    PrincipalServices services;
    services.opener = &opener;
    services.countMedicos = [&] { return doctors; };
    auto* w = new TfrmPrincipal(services);

    click(*w, "btnBrowser");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text,
              QStringLiteral("Será necessário cadastrar um médico antes de utilizar o navegador."));
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Informação"));
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Information);
    EXPECT_TRUE(opener.opened.isEmpty());

    doctors = 2;
    click(*w, "btnBrowser");
    EXPECT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(opener.opened, QStringList{"browser"});
    delete w;
}

TEST(Principal, WindowsOfLaterVersionsSayTheyAreNotAvailable)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    RecordingOpener opener;
    PrincipalServices services;
    services.opener = &opener;
    auto* w = new TfrmPrincipal(services);
    for (const char* name : {"btnDoctor", "btnCalibration", "btnBackup"})
        click(*w, name);
    EXPECT_EQ(recorder.texts(),
              (QStringList{QStringLiteral("A função \"Médicos\" ainda não está disponível nesta versão."),
                           notAvailableMessage(kFunctionCalibration), notAvailableMessage(kFunctionBackup)}));
    click(*w, "btnTools");
    w->imgSobreClick();
    EXPECT_EQ(opener.opened, (QStringList{"tools", "about"}));
    delete w;
}

TEST(Principal, ButtonsCarryTheirCaptionsAndShortcuts)
{
    testApp();
    TfrmPrincipal w{PrincipalServices{}};
    EXPECT_EQ(w.size(), QSize(800, 600));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    struct Row
    {
        const char* name;
        const char* caption;
    };
    const Row rows[] = {
        {"btnBrowser", "&Navegador"}, {"btnDoctor", "&Médicos"}, {"btnCalibration", "&Calibração"},
        {"btnTools", "&Ferramentas"}, {"btnBackup", "&Backup"},  {"btnHelp", "A&juda"},
        {"btnExit", "&Sair"}};
    for (const Row& r : rows) {
        auto* b = w.findChild<QPushButton*>(QString::fromLatin1(r.name));
        ASSERT_NE(b, nullptr) << r.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(r.caption));
    }
}

// "Ajuda" opens its menu: the help, and the diagnostics archive for the support technician.
TEST(Principal, TheHelpMenuOpensTheHelpAndExportsTheDiagnostics)
{
    testApp();
    QStringList calls;
    PrincipalServices services;
    services.startHelpProgram = [&] { calls << "help"; };
    services.exportDiagnostics = [&] { calls << "diagnostics"; };
    TfrmPrincipal w{services};
    auto* help = w.findChild<QPushButton*>(QStringLiteral("btnHelp"));
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->menu(), nullptr);
    auto* show = help->menu()->findChild<QAction*>(QStringLiteral("actAjuda"));
    auto* diagnostics = help->menu()->findChild<QAction*>(QStringLiteral("actExportarDiagnostico"));
    ASSERT_TRUE(show && diagnostics);
    EXPECT_EQ(diagnostics->text(), QStringLiteral("&Exportar diagnóstico..."));
    show->trigger();
    diagnostics->trigger();
    EXPECT_EQ(calls, (QStringList{"help", "diagnostics"}));
    // Pressing the button (its Alt+J does the same) opens the menu and runs nothing by itself.
    w.show();
    bool menuShown = false;
    QTimer::singleShot(50, help->menu(), [&] {
        menuShown = help->menu()->isVisible();
        help->menu()->close();
    });
    help->click();
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(calls, (QStringList{"help", "diagnostics"}));
    // Without the service the entry is there but cannot be chosen.
    TfrmPrincipal bare{PrincipalServices{}};
    EXPECT_FALSE(bare.findChild<QPushButton*>(QStringLiteral("btnHelp"))
                     ->menu()
                     ->findChild<QAction*>(QStringLiteral("actExportarDiagnostico"))
                     ->isEnabled());
}

TEST(Principal, ClosingRestoresTheUserFormatsAndClearsTheGlobal)
{
    testApp();
    QStringList calls;
    PrincipalServices services;
    services.restoreUserFormats = [&] { calls << "formats"; };
    services.releaseGlobals = [&] { calls << "globals"; };
    services.restoreScreen = [&] { calls << "screen"; };
    frmPrincipal = new TfrmPrincipal(services);
    frmPrincipal->show();
    click(*frmPrincipal, "btnExit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmPrincipal, nullptr);
    EXPECT_EQ(calls, (QStringList{"formats", "globals", "screen"}));
}

namespace {

struct NoModules : ModuleInfoSource
{
    std::optional<QStringList> mapInfo(const QString&) override { return std::nullopt; }
    std::optional<QStringList> moduleInfo(const QString&) override { return std::nullopt; }
    QString fileVersionNumbers(const QString&) override { return {}; }
};

// Steps whose publish fails a given number of times, as a bad settings value would.
struct FlakySteps : StartupSteps
{
    int failuresLeft = 0;
    bool settingsOk = true;
    int runs = 0;
    NoModules none;
    void readVersionInfo() override { ++runs; }
    bool loadSettings() override { return settingsOk; }
    void writeModelType() override {}
    int publishes = 0;
    StartupConfig publishSettings() override
    {
        ++publishes;
        if (failuresLeft > 0) {
            --failuresLeft;
            throw EConvertError(QStringLiteral("'x' não é um valor real válido"));
        }
        return {};
    }
    bool openDatabase(const QString&) override { return false; }
    ModuleInfoSource& modules() override { return none; }
    std::unique_ptr<BackupWindowPort> openBackupWindow() override { return nullptr; }
};

} // namespace

TEST(Principal, FailedStartupRunsOnlyWhenCalledAgain)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    FlakySteps steps;
    steps.failuresLeft = 1;
    PrincipalServices services;
    services.steps = &steps;
    auto* w = new TfrmPrincipal(services);

    EXPECT_THROW(w->runStartup(), EConvertError);
    EXPECT_FALSE(w->Started());
    w->runStartup();
    EXPECT_TRUE(w->Started());
    EXPECT_FALSE(w->DatabaseOk());
    EXPECT_EQ(frmIniciando, nullptr) << "the splash is gone";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmIniciando, nullptr);

    // Without its database the browser and the doctors are refused with the connection message.
    recorder.shown.clear();
    click(*w, "btnBrowser");
    click(*w, "btnDoctor");
    ASSERT_EQ(recorder.shown.size(), 2);
    EXPECT_TRUE(
        recorder.shown[0].text.startsWith(QStringLiteral("Não foi possível conectar com o banco de dados")));
    EXPECT_EQ(recorder.shown[1].text, recorder.shown[0].text);

    // Once started, a new activation runs nothing.
    const int runs = steps.runs;
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(steps.runs, runs);
    delete w;
}

namespace {

// Every file is a single-map module named after itself.
struct NamedMapModules : ModuleInfoSource
{
    std::optional<QStringList> mapInfo(const QString& path) override
    {
        return QStringList{QFileInfo(path).completeBaseName(), QStringLiteral("1"),
                           QStringLiteral("Mapa de teste")};
    }
    std::optional<QStringList> moduleInfo(const QString&) override { return std::nullopt; }
    QString fileVersionNumbers(const QString&) override { return QStringLiteral("1.2.3.4"); }
};

struct MapSteps : FlakySteps
{
    NamedMapModules named;
    ModuleInfoSource& modules() override { return named; }
};

} // namespace

TEST(Principal, BrowserMapButtonsComeFromThePublishedMapDirectoryWithoutPublishingAgain)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    QTemporaryDir maps;
    for (const char* name : {"Tangencial.so", "Axial.so"})
        QFile(maps.filePath(name)).open(QIODevice::WriteOnly);
    setDeviceText(Paths.MapModulesDir, maps.path());
    // A text a window has put into the records since start-up.
    setDeviceText(DeviceInfo.ActiveDoctor, QStringLiteral("Dra. Ana"));

    MapSteps steps;
    PrincipalServices services;
    services.steps = &steps;
    TfrmPrincipal w(services);
    const MapToolbarModel model = w.buildMapButtonsNow();

    EXPECT_EQ(steps.publishes, 0);
    EXPECT_STREQ(DeviceInfo.ActiveDoctor, "Dra. Ana");
    ASSERT_EQ(model.buttons.size(), 2);
    EXPECT_EQ(model.buttons[0].caption, QStringLiteral("Axial"));
    EXPECT_EQ(model.buttons[1].caption, QStringLiteral("Tangencial"));
    EXPECT_EQ(w.ModuleList(), (QStringList{"Tangencial", "Simples", "Mapa de teste", "1.2.3.4", "Axial",
                                           "Simples", "Mapa de teste", "1.2.3.4"}));
    setDeviceText(Paths.MapModulesDir, QString());
    setDeviceText(DeviceInfo.ActiveDoctor, QString());
}

TEST(Principal, FirstShowingRunsTheStartupAndAFailedSettingsLoadClosesTheWindow)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    FlakySteps steps;
    steps.settingsOk = false;
    PrincipalServices services;
    services.steps = &steps;
    frmPrincipal = new TfrmPrincipal(services);
    frmPrincipal->show();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(steps.runs, 1);
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("Erro ao carregar o arquivo de configuração")});
    EXPECT_EQ(frmPrincipal, nullptr) << "the main window closed";
}

TEST(Help, F1OpensThePageOfTheActiveWindowsContext)
{
    testApp();
    QTemporaryDir ajuda;
    for (const char* page : {"AjudaPrincipal.html", "topico2.html"})
        QFile(ajuda.filePath(page)).open(QIODevice::WriteOnly);
    QString command;
    HelpService help(ajuda.path(), [&] { return command; });
    QStringList opened;
    QStringList started;
    help.openPage = [&](const QString& page) {
        opened << QFileInfo(page).fileName();
        return true;
    };
    help.startDetached = [&](const QString& program, const QStringList& args) {
        started << program + " " + args.join(' ');
        return false; // a command that cannot start
    };
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    qApp->installEventFilter(&help);

    QWidget about;
    about.setProperty("helpContext", 2);
    QWidget child(&about);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&child, &f1);
    TfrmPrincipal main{PrincipalServices{}};
    QCoreApplication::sendEvent(&main, &f1);
    EXPECT_EQ(opened,
              (QStringList{"topico2.html", "AjudaPrincipal.html"})); // no page for context 1: the index

    command = QStringLiteral("visor --pagina");
    help.showHelp(2);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], QStringLiteral("visor --pagina ") + ajuda.filePath("topico2.html"));
    // The viewer could not start: the user is told which page to open.
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text, helpPageNotOpenedMessage(ajuda.filePath("topico2.html")));
    EXPECT_TRUE(recorder.shown[0].text.contains(ajuda.filePath("topico2.html")));
    qApp->removeEventFilter(&help);
}

TEST(Help, LinksThatNoBrowserCanOpenNameThePageOrTheAddress)
{
    testApp();
    QTemporaryDir ajuda;
    QFile(ajuda.filePath("AjudaPrincipal.html")).open(QIODevice::WriteOnly);
    QFile(ajuda.filePath("contato.html")).open(QIODevice::WriteOnly);
    const QString contact = ajuda.filePath("contato.html");
    const QString missing = ajuda.filePath("nada.html");
    struct Row
    {
        const char* what;
        bool browserWorks;
        std::function<void(HelpService&)> act;
        QString expected; // empty: opened, no message
        QStringList opened;
    };
    const Row rows[] = {
        {"help opened", true, [](HelpService& h) { h.showHelp(3); }, {}, {"page:AjudaPrincipal.html"}},
        {"help, no browser",
         false,
         [](HelpService& h) { h.showHelp(3); },
         helpPageNotOpenedMessage(ajuda.filePath("AjudaPrincipal.html")),
         {"page:AjudaPrincipal.html"}},
        {"site opened",
         true,
         [](HelpService& h) { h.openWebAddress("https://lumetra.example/", ""); },
         {},
         {"url:https://lumetra.example/"}},
        {"site, no browser",
         false,
         [](HelpService& h) { h.openWebAddress(" http://lumetra.example/x ", ""); },
         siteNotOpenedMessage("http://lumetra.example/x"),
         {"url:http://lumetra.example/x"}},
        {"site not a web address",
         true,
         [](HelpService& h) { h.openWebAddress("file:///bin/sh", ""); },
         siteNotWebAddressMessage("file:///bin/sh"),
         {}},
        {"no site: contact page",
         true,
         [&](HelpService& h) { h.openWebAddress("", contact); },
         {},
         {"page:contato.html"}},
        {"no site, contact page not opened",
         false,
         [&](HelpService& h) { h.openWebAddress("", contact); },
         helpPageNotOpenedMessage(contact),
         {"page:contato.html"}},
        {"no site, contact page missing",
         true,
         [&](HelpService& h) { h.openWebAddress("", missing); },
         helpPageMissingMessage(missing),
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HelpService help(ajuda.path(), [] { return QString(); });
        QStringList opened;
        help.openPage = [&](const QString& page) {
            opened << "page:" + QFileInfo(page).fileName();
            return row.browserWorks;
        };
        help.openUrl = [&](const QUrl& url) {
            opened << "url:" + url.toString();
            return row.browserWorks;
        };
        RecordingMessageService recorder;
        ScopedMessageService scope(&recorder);
        row.act(help);
        EXPECT_EQ(opened, row.opened);
        EXPECT_EQ(recorder.texts(), row.expected.isEmpty() ? QStringList() : QStringList{row.expected});
        for (const Message& m : recorder.shown) {
            EXPECT_EQ(m.caption, QStringLiteral("Informação"));
            EXPECT_EQ(m.icon, MsgIcon::Warning);
        }
    }
}

TEST(Help, ProgramStartedFromTheProgramCanBeEndedBySignals)
{
    // The program blocks both signals for its signal descriptor; a help viewer it starts must
    // not inherit that, or it would outlive the session. The command copies its own status
    // over the page it is given.
    TerminationSignals::blockInProcess();
    QTemporaryDir ajuda;
    const QString page = ajuda.filePath("topico1.html");
    QFile(page).open(QIODevice::WriteOnly);
    HelpService help(ajuda.path(), [] { return QStringLiteral("cp /proc/self/status"); });
    help.showHelp(1);

    QString status;
    for (int i = 0; i < 200 && !status.contains(QStringLiteral("SigBlk")); ++i) {
        QThread::msleep(50);
        QFile f(page);
        if (f.open(QIODevice::ReadOnly))
            status = QString::fromLatin1(f.readAll());
    }
    TerminationSignals::unblockInChild(); // the rest of this process as before
    const QRegularExpressionMatch blocked =
        QRegularExpression(QStringLiteral("SigBlk:\\s*([0-9a-f]+)")).match(status);
    ASSERT_TRUE(blocked.hasMatch()) << status.toStdString();
    const qulonglong mask = blocked.captured(1).toULongLong(nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGTERM - 1)), 0u) << "SIGTERM blocked in the viewer";
    EXPECT_EQ(mask & (1ull << (SIGINT - 1)), 0u) << "SIGINT blocked in the viewer";
}

TEST(Principal, StartupErrorIsShownOnceAndNotRunAgainWhenTheApplicationIsActiveAgain)
{
    testApp();
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    FlakySteps steps;
    steps.failuresLeft = 100;
    PrincipalServices services;
    services.steps = &steps;
    auto* w = new TfrmPrincipal(services);
    w->show();
    w->activateWindow(); // the application is active from here on
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    const int runs = steps.runs;
    ASSERT_GE(runs, 1);
    EXPECT_FALSE(w->Started());
    ASSERT_EQ(recorder.shown.size(), runs);
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(recorder.shown[0].text, QStringLiteral("'x' não é um valor real válido"));

    // Closing the error box gives the focus back to the main window, inside the application:
    // nothing runs again.
    QWidget box;
    box.show();
    box.activateWindow();
    QApplication::processEvents();
    box.close();
    w->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(w->isActiveWindow());
    EXPECT_EQ(steps.runs, runs);

    // Coming back to the program runs nothing again either; the windows that need the
    // start-up say it did not finish.
    steps.failuresLeft = 0;
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QApplication::processEvents();
    EXPECT_EQ(steps.runs, runs);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(w->Started());
    recorder.shown.clear();
    click(*w, "btnBrowser");
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(
        recorder.shown[0].text.startsWith(QStringLiteral("A inicialização do programa não foi concluída")));
    delete w;
}

TEST(Help, TheProgramSetsTheHookWindowsBelowItOpenTheirHelpThrough)
{
    testApp();
    QTemporaryDir workstation;
    QDir(workstation.path()).mkpath("ajuda");
    for (const char* page : {"ajuda/AjudaPrincipal.html", "ajuda/topico7.html"})
        QFile(workstation.filePath(page)).open(QIODevice::WriteOnly);
    QStringList opened;
    {
        TDMPrincipal dataModule;
        Program program(dataModule, workstation.path());
        program.help().openPage = [&](const QString& page) {
            opened << QFileInfo(page).fileName();
            return true;
        };
        lumetra::showHelp(7); // as a window of a lower layer does on F1 or "Ajuda"
        lumetra::showHelp(9);
    }
    lumetra::showHelp(7); // the program is gone: nothing
    EXPECT_EQ(opened, (QStringList{"topico7.html", "AjudaPrincipal.html"}));
}
