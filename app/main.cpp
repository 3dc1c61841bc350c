// lumetra: the program. One instance per user; the data module before the main window; the
// start-up sequence runs on the main window's first activation.
#include "Program.h"
#include "SingleInstance.h"
#include "TerminationSignals.h"
#include "TestDriver.h"
#include "UfrmPrincipal.h"

#include "ConeLibrary.h"
#include "ErrorHandler.h"
#include "MessageService.h"
#include "SchemaUpgrade.h"
#include "SupportLog.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "WidgetMessageService.h"
#include "WorkstationDir.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>

using namespace lumetra;

int main(int argc, char** argv)
{
    TerminationSignals::blockInProcess(); // before any thread exists
    // Past the file-size limit a write fails (EFBIG) and the save says so and cleans up,
    // instead of the process dying with its staging folder left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    TBApplication app(argc, argv);
    setApplicationIdentity();
    // Qt's own dialogs (saving a file, the print preview) speak Portuguese like the rest of the
    // program. Without the translation files they stay in English.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    const QString title = QString::fromLatin1(kApplicationTitle);

    // Under the test marker only (testSwitchesEnabled): LUMETRA_CONSOLE_MESSAGES=1 writes the
    // messages to stderr instead of showing boxes, and LUMETRA_WORKSTATION_DIR names the
    // workstation directory (settings file, cone library, connection settings, help): so that
    // a test can run the program beside a real workstation.
    const bool testRun = testSwitchesEnabled();
    WidgetMessageService messageBoxes;
    ConsoleMessageService console;
    const bool consoleMessages =
        testRun && qEnvironmentVariable("LUMETRA_CONSOLE_MESSAGES") == QStringLiteral("1");
    setMessageService(consoleMessages ? static_cast<MessageService*>(&console) : &messageBoxes);

    SingleInstance instance(SingleInstance::instanceKey(title));
    if (!instance.becomePrimary()) {
        if (instance.failure().isEmpty())
            return 0; // the running instance has been brought forward
        showMessage(instance.failure() +
                        QStringLiteral("\nO programa será encerrado. Suporte técnico: 0800 555 0199."),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        setMessageService(nullptr);
        return 1;
    }

    QString programDir = testRun ? qEnvironmentVariable("LUMETRA_WORKSTATION_DIR") : QString();
    if (programDir.isEmpty()) {
        // Installed, the program's own directory is read-only and the workstation lives where the
        // system configuration file says; the first start on an account lays it out there.
        const QString exeDir = QCoreApplication::applicationDirPath();
        programDir = resolveWorkstationDir(exeDir);
        if (programDir != exeDir && !isWorkstation(programDir)) {
            const QString failure = provisionWorkstation(exeDir, programDir);
            if (!failure.isEmpty()) {
                showMessage(QStringLiteral("Não foi possível preparar a estação de trabalho em %1.\n%2\n"
                                           "Verifique as permissões da pasta ou a chave ESTACAO de %3.")
                                .arg(programDir, failure, systemConfigPath()),
                            QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
                return 1;
            }
        }
    }
    // The workstation's own log, before anything can fail; a message names the window it was
    // shown over.
    support::install(support::logDirFor(programDir), QStringLiteral("lumetra"));
    support::setWindowNameSource([] {
        const QWidget* w = QApplication::activeModalWidget();
        if (!w)
            w = QApplication::activeWindow();
        return w ? (w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle()) : QString();
    });
    support::logStart(programSchemaVersion());
    struct LogEnd
    {
        int code = 1;
        ~LogEnd() { support::logEnd(code); }
    } logEnd;
    // Every elevation map needs the cone's data: without the library the program cannot work.
    if (!coneLibrary().bind(QDir(programDir).filePath(QStringLiteral("ViruZere.so")))) {
        showMessage(
            coneLibrary().errorText() +
                QStringLiteral("\nO programa será encerrado. Entre em contato com o nosso suporte técnico. "
                               "Suporte técnico: 0800 555 0199."),
            QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return 1;
    }

    TDMPrincipal dataModule;
    dataModule.loadConnectionSettings(programDir);

    Program program(dataModule, programDir);
    app.installEventFilter(&program.help());

    frmPrincipal = new TfrmPrincipal(program.services());
    // The open dialogs and message boxes go as well, or their own loops would keep the
    // program up after the main window has closed.
    TerminationSignals termination([] {
        QApplication::closeAllWindows();
        if (frmPrincipal)
            frmPrincipal->close();
        QCoreApplication::quit();
    });
    QObject::connect(&instance, &SingleInstance::raiseRequested, [] {
        if (!frmPrincipal)
            return;
        frmPrincipal->showNormal();
        frmPrincipal->raise();
        frmPrincipal->activateWindow();
    });
    frmPrincipal->show();
    scheduleTestDriver();
    const int result = app.exec();
    delete frmPrincipal; // when the loop ended without the window's close
    setMessageService(nullptr);
    logEnd.code = result;
    return result;
}
