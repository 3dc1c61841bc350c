// The backup window off-screen: the automatic options' save and reload, the title-bar close
// that stores nothing, "Iniciar" enabled only with something to back up, and the start-up's
// automatic check driving the window with the real backup module.
#include "BackupFixture.h"
#include "TestApp.h"

#include "AutoBackup.h"
#include "BackupWindowAdapter.h"
#include "Globals.h"
#include "IniFile.h"
#include "UBIniSettings.h"
#include "backup/UfrmBackup.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

using namespace lumetra;
using namespace lumetra::test;

namespace {

/// Settings as the program holds them, for one test.
struct ProgramSettings
{
    explicit ProgramSettings(const QString& file)
    {
        Settings = new TBIniSettings;
        Settings->setFileNameOverride(file);
        Settings->LoadAll(LUMETRA_MODEL_VK1200PX);
        PublishSettings(*Settings);
    }
    ~ProgramSettings()
    {
        delete Settings;
        Settings = nullptr;
    }
};

} // namespace

TEST(BackupWindow, AutomaticOptionsSaveAndReloadAsWholeNumbers)
{
    testApp();
    BackupWorkstation w;
    const QString file = w.ws + "/VK1200.ini";
    struct Case
    {
        const char* radio;
        int pending;
        int mode;
    };
    for (const Case c : {Case{"rbExames", 255, 2}, Case{"rbExames", 256, 2}, Case{"rbPeriodo", 10000, 1},
                         Case{"rbNunca", 1, 0}}) {
        SCOPED_TRACE(c.pending);
        writeSettings(w, file);
        ProgramSettings settings(file);
        TfrmBackup window(*w.dm, w.paths);
        window.show();
        window.findChild<QRadioButton*>(c.radio)->setChecked(true);
        window.findChild<QSpinBox*>("spnExames")->setValue(c.pending);
        window.findChild<QPushButton*>("sbtFechar")->click();
        EXPECT_EQ(DeviceInfo.BackupPendingLimit, c.pending);
        EXPECT_EQ(DeviceInfo.BackupMode, c.mode);
        EXPECT_EQ(IniFile(file).readString("BACKUP", "AUTO_OP2"), QString::number(c.pending));

        TBIniSettings reloaded;
        reloaded.setFileNameOverride(file);
        reloaded.LoadAll(LUMETRA_MODEL_VK1200PX);
        EXPECT_EQ(reloaded.backupPendingLimit(), c.pending);
        EXPECT_EQ(reloaded.backupMode(), c.mode);

        // Shown again, the window has what was stored.
        PublishSettings(reloaded);
        TfrmBackup again(*w.dm, w.paths);
        again.show();
        EXPECT_EQ(again.shownOptions().pendingLimit, c.pending);
        EXPECT_EQ(again.shownOptions().mode, c.mode);
        again.close();
    }
}

TEST(BackupWindow, TitleBarCloseStoresNothingAndIniciarNeedsSomethingToBackUp)
{
    testApp();
    BackupWorkstation w;
    const QString file = w.ws + "/VK1200.ini";
    writeSettings(w, file, "30");
    ProgramSettings settings(file);
    {
        TfrmBackup window(*w.dm, w.paths);
        window.show();
        EXPECT_FALSE(window.findChild<QPushButton*>("btnIniciarBkp")->isEnabled());
        window.findChild<QSpinBox*>("spnExames")->setValue(999);
        window.close();
    }
    EXPECT_EQ(IniFile(file).readString("BACKUP", "AUTO_OP2"), "30");
    EXPECT_EQ(DeviceInfo.BackupPendingLimit, 30);

    w.populate();
    TfrmBackup window(*w.dm, w.paths);
    window.show();
    EXPECT_TRUE(window.findChild<QPushButton*>("btnIniciarBkp")->isEnabled());
    EXPECT_EQ(window.pendingCountText(), "4");
    EXPECT_TRUE(window.detailsLines().last().startsWith("Drive: " + w.mediumDir));
    window.close();
}

TEST(BackupWindow, StartupCheckWithTheRealModule)
{
    testApp();
    BackupWorkstation w;
    w.populate();
    const QString file = w.ws + "/VK1200.ini";
    writeSettings(w, file);
    ProgramSettings settings(file);
    auto open = [&] { return std::unique_ptr<BackupWindowPort>(new BackupWindowAdapter(*w.dm, w.ws)); };

    // Never backed up: the module's summary says 01/01/2007, so a 7-day rule is due; "No".
    {
        RecordingMessageService m;
        m.answers = {MsgAnswer::No};
        ScopedMessageService scope(&m);
        checkAutomaticBackup(AutoBackupRule{1, 7, 0, 0}, QDate::currentDate(), open);
        ASSERT_EQ(m.shown.size(), 1);
        EXPECT_EQ(m.shown[0].text, "Backup automático inicializado... deseja continuar?");
        EXPECT_EQ(w.backupLabel("EXAMES", w.exams[0]), "");
    }
    // Four pending exams reach a limit of 3: "Yes" runs the backup in the window.
    {
        RecordingMessageService m;
        m.answers = {MsgAnswer::Yes};
        ScopedMessageService scope(&m);
        TfrmBackup* shown = nullptr;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TfrmBackup*>(top);
                    f && f->isVisible() && !f->isRunning() && f->lastBackup().ok)
                    shown = f, f->accept();
        });
        poll.start(20);
        checkAutomaticBackup(AutoBackupRule{2, 0, 0, 3}, QDate::currentDate(), open);
        ASSERT_NE(shown, nullptr);
        for (int e : w.exams)
            EXPECT_EQ(w.backupLabel("EXAMES", e), "VK130001");
    }
    // Just backed up: the module's sixth line carries today, so the 7-day rule is not due.
    {
        RecordingMessageService m;
        ScopedMessageService scope(&m);
        auto window = open();
        window->loadBackupState();
        EXPECT_EQ(lastBackupDate(window->detailsLines()), QDate::currentDate());
        checkAutomaticBackup(AutoBackupRule{1, 7, 0, 0}, QDate::currentDate(), open);
        EXPECT_TRUE(m.shown.isEmpty());
    }
}

// The summary line the window shows: "nenhum" before any backup (the reset's placeholder date),
// the date otherwise, and one exam or report in the singular; the module's lines stay as written.
TEST(BackupWindow, SummaryShownSaysNenhumBeforeTheFirstBackup)
{
    struct Case
    {
        QString line;
        QString shown;
    };
    const Case cases[] = {
        {"Último backup realizado: 01/01/2007 00:00:00", "Último backup realizado: nenhum"},
        {"Último backup realizado: 03/01/2027 10:15:00", "Último backup realizado: 03/01/2027 10:15:00"},
        {"Data do último backup:   01/01/2007 00:00:00", "Data do último backup:   nenhum"},
        {"Neste disco: 1 exames, 1 laudos", "Neste disco: 1 exame, 1 laudo"},
        {"Neste disco: 11 exames, 21 laudos", "Neste disco: 11 exames, 21 laudos"},
        {"Neste disco: 0 exames, 2 laudos", "Neste disco: 0 exames, 2 laudos"},
        {"Drive: /media/01/01/2007 00:00:00/x", "Drive: /media/01/01/2007 00:00:00/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(summaryForDisplay({c.line}), QStringList{c.shown}) << c.line.toStdString();
}
