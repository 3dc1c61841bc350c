// The "Banco de Dados" tab over a real database, embedded and on the loopback server: the counts
// and generator values the data functions read, the size and path shown, and "Zerar Backup":
// asked first, committed with the state file, or rolled back leaving the file as it was.
#include "TestApp.h"
#include "ToolsWorkstation.h"

#include "BackupReset.h"
#include "DatabaseStatus.h"
#include "MessageService.h"
#include "StatusFormat.h"
#include "tools/UfrmFerramentas.h"

#include <QLabel>
#include <QPushButton>

using namespace lumetra;
using namespace lumetra::test;

namespace {

// Checks the database tab of the tools window, and the functions under it, against a real clinical
// database, once for each backend. SetUp builds a ToolsWorkstation, a test fills it with a chosen
// number of backup marks, and the window or resetBackupMarks then works on it. The rule tested
// most is that the marks in the database and the backup state file change together or not at all,
// whichever of the two fails. Two plain tests at the end need no server: one for number formats,
// one for a missing database file.
class ToolsDatabase : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        testApp();
        // Checked before the workstation is built, because its constructor connects to the server
        // at once.
        if (GetParam() == Backend::Server) {
            const ServerInfo info = serverInfo();
            LUMETRA_REQUIRE_SERVER(info);
        }
        w = std::make_unique<ToolsWorkstation>(GetParam());
    }
    QString text(TfrmFerramentas& window, const char* name)
    {
        return window.findChild<QLabel*>(name)->text();
    }
    QPushButton* zerar(TfrmFerramentas& window) { return window.findChild<QPushButton*>("btnZerarBackup"); }

    RecordingMessageService messages;
    ScopedMessageService scope{&messages};
    // Built in SetUp and not as an initialiser, so that the application exists and the server has
    // been checked first.
    std::unique_ptr<ToolsWorkstation> w;
};

} // namespace

TEST_P(ToolsDatabase, CountsAndGeneratorValues)
{
    // Marks two of the three exams and one of the two reports, so that totals and marked counts
    // differ. The database is new, so the generators stand at the number of rows inserted.
    w->populate(2, 1);
    const DatabaseCounts c = readDatabaseCounts(*w->dm);
    EXPECT_EQ(c.medicos, 1);
    EXPECT_EQ(c.pacientes, 2);
    EXPECT_EQ(c.exames, 3);
    EXPECT_EQ(c.laudos, 2);
    EXPECT_EQ(c.examesComBackup, 2);
    EXPECT_EQ(c.laudosComBackup, 1);
    EXPECT_EQ(c.indiceExames, 3);
    EXPECT_EQ(c.indiceLaudos, 2);

    // Emptied tables still show the last code handed out.
    for (const char* table : {"LAUDOS", "ARQUIVOS", "EXAMES", "PACIENTES", "MEDICOS"})
        w->dm->executeProcedure(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), {}, true);
    const DatabaseCounts empty = readDatabaseCounts(*w->dm);
    EXPECT_EQ(empty.exames, 0);
    EXPECT_EQ(empty.indiceMedicos, 1);
    EXPECT_EQ(empty.indicePacientes, 2);
    EXPECT_EQ(empty.indiceExames, 3);
    EXPECT_EQ(empty.indiceLaudos, 2);
    EXPECT_EQ(generatorValue(*w->dm, CodeGenerator::Pacientes), 2);

    const std::optional<qint64> size = databaseSizeFromMonitoring(*w->dm);
    // Fatal, because the next line dereferences the value.
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(*size, 100 * 1024);

    TfrmFerramentas window(*w->settings, *w->dm, {});
    window.show();
    // Row count and generator value come from different sources: with the tables emptied the exams
    // show 0000 while their index stays at 0003. No marks are left either, so the reset button is
    // disabled.
    EXPECT_EQ(text(window, "lblExames"), "0000");
    EXPECT_EQ(text(window, "lblIndiceExames"), "0003");
    EXPECT_EQ(text(window, "lblIndicePacientes"), "0002");
    EXPECT_FALSE(zerar(window)->isEnabled());
    if (GetParam() == Backend::Server) {
        // The file is the server's: its size as the server reports it, its name as reached.
        EXPECT_EQ(text(window, "lblCaminho"), w->dm->connectionSettings().serverName);
        EXPECT_EQ(text(window, "lblTamanho"), databaseSizeText(size, false));
    }
}

TEST_P(ToolsDatabase, ZerarBackupAsksFirstAndCommitsWithTheStateFile)
{
    w->populate(3, 2);
    // Kept as raw bytes, so that even a rewrite with the same values but another layout would show
    // after a refusal.
    const QByteArray stateBefore = fileBytes(w->backupState);
    TfrmFerramentas window(*w->settings, *w->dm, {});
    window.show();
    EXPECT_EQ(text(window, "lblBackupExames"), "0003");
    EXPECT_EQ(text(window, "lblBackupLaudos"), "0002");
    // The 2 comes from BackupZerado in the staged state file; a successful reset raises it to 3.
    EXPECT_EQ(text(window, "lblReinicializacao"), "2");
    ASSERT_TRUE(zerar(window)->isEnabled());

    messages.answers = {MsgAnswer::No};
    window.btnZerarBackupClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(fileBytes(w->backupState), stateBefore);
    EXPECT_EQ(readDatabaseCounts(*w->dm).examesComBackup, 3);

    messages.shown.clear();
    messages.answers = {MsgAnswer::Yes};
    window.btnZerarBackupClick();
    // The question comes first and the result second, so the outcome is at index 1.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].text, "Arquivo de backup zerado com sucesso.");
    EXPECT_EQ(messages.shown[1].caption, "Informação");
    EXPECT_EQ(text(window, "lblBackupExames"), "0000");
    EXPECT_EQ(text(window, "lblReinicializacaoTitulo"), "Reinicialização do backup 3 vez(es)");
    EXPECT_FALSE(zerar(window)->isEnabled());

    // DiscoAtual goes from 3 to 1 and NumExamGeral from 12 to 0. UltDsk is not in the staged file
    // and is added, while TipoBkp keeps its value.
    IniFile state(w->backupState);
    EXPECT_EQ(state.readString("BACKUP", "DiscoAtual"), "1");
    EXPECT_EQ(state.readString("BACKUP", "NumExamGeral"), "0");
    EXPECT_EQ(state.readString("BACKUP", "UltBkp"), "01/01/2007 00:00:00");
    EXPECT_EQ(state.readString("BACKUP", "UltDsk"), "01/01/2007 00:00:00");
    EXPECT_EQ(state.readString("BACKUP", "BackupZerado"), "3");
    EXPECT_EQ(state.readString("BACKUP", "TipoBkp"), "DIR");

    // Committed: another connection sees it.
    w->dm->PDesconectionDataBase();
    // A second connection sees only committed work, so zero marks here prove the commit. The three
    // exams still counted show that the marks were cleared and no rows deleted.
    TDMPrincipal other;
    other.setConnectionSettings(w->dm->connectionSettings());
    ASSERT_TRUE(other.PSetDataBaseName(w->dm->databaseName()));
    const DatabaseCounts c = readDatabaseCounts(other);
    EXPECT_EQ(c.examesComBackup, 0);
    EXPECT_EQ(c.laudosComBackup, 0);
    EXPECT_EQ(c.exames, 3);
}

TEST_P(ToolsDatabase, ZerarBackupEnabledByReportsAlone)
{
    // No exam is marked and one report is: either kind of mark is enough to enable the button.
    w->populate(0, 1);
    TfrmFerramentas window(*w->settings, *w->dm, {});
    window.show();
    EXPECT_EQ(text(window, "lblBackupExames"), "0000");
    EXPECT_TRUE(zerar(window)->isEnabled());
}

TEST_P(ToolsDatabase, AFailingProcedureRollsBackAndLeavesTheFile)
{
    w->populate(3, 2);
    // The second reset fails at run time, after the first has cleared every exam's mark.
    w->dm->executeProcedure(QStringLiteral("ALTER PROCEDURE ZeraBackupLaudos AS DECLARE x INTEGER = 0; "
                                           "BEGIN UPDATE LAUDOS SET BACKUP = ''; x = 1 / x; END"),
                            {}, true);
    const QByteArray stateBefore = fileBytes(w->backupState);
    TfrmFerramentas window(*w->settings, *w->dm, {});
    window.show();
    messages.answers = {MsgAnswer::Yes};
    window.btnZerarBackupClick();
    // The question and then the error, which replaces the success text.
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].caption, "ERRO");
    EXPECT_EQ(messages.shown[1].icon, MsgIcon::Error);
    EXPECT_EQ(fileBytes(w->backupState), stateBefore);
    EXPECT_EQ(text(window, "lblBackupExames"), "0003");
    EXPECT_TRUE(zerar(window)->isEnabled());
    // Three and two again: the marks cleared by the first procedure came back, so both resets must
    // run in one transaction.
    const DatabaseCounts c = readDatabaseCounts(*w->dm);
    EXPECT_EQ(c.examesComBackup, 3);
    EXPECT_EQ(c.laudosComBackup, 2);
}

TEST_P(ToolsDatabase, AStateFileThatCannotBeWrittenRollsTheMarksBack)
{
    w->populate(3, 2);
    // A directory where the state file's temporary copy would go: every write fails.
    QFile::remove(w->backupState);
    // The directory takes the path of BackUp.ini itself, so no file can be put there.
    ASSERT_TRUE(QDir().mkpath(w->backupState));
    // Called without the window, so that the kind of failure can be checked and not just a message
    // text.
    const BackupResetOutcome outcome = resetBackupMarks(*w->dm, w->rootDir);
    EXPECT_EQ(outcome.result, BackupResetOutcome::Result::FileFailed);
    EXPECT_EQ(readDatabaseCounts(*w->dm).examesComBackup, 3);
    EXPECT_TRUE(QFileInfo(w->backupState).isDir());
}

// The backend's name becomes the suffix of the test name, so a failure shows which backend it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Backends, ToolsDatabase, ::testing::Values(Backend::Embedded, Backend::Server),
                         [](const auto& info) { return std::string(backendName(info.param)); });

TEST(ToolsStatusFormat, NumbersAndSizes)
{
    EXPECT_EQ(statusNumber(0), "0000");
    // Padded to at least four digits, never cut: 42 becomes 0042 and 123456 stays whole. For a
    // negative number the sign comes before the four digits.
    EXPECT_EQ(statusNumber(42), "0042");
    EXPECT_EQ(statusNumber(123456), "123456");
    EXPECT_EQ(statusNumber(-3), "-0003");
    EXPECT_EQ(databaseSizeText(std::nullopt, true), "0000 MBytes");
    EXPECT_EQ(databaseSizeText(std::nullopt, false), "—");
    // 1572864 / (1024 * 1024) = 1.5, shown with three decimals.
    EXPECT_EQ(databaseSizeText(qint64(1572864), false), "1.500 MBytes");
}

TEST(ToolsStatusFormat, MissingDatabaseFile)
{
    testApp();
    RecordingMessageService messages;
    ScopedMessageService scope(&messages);
    ToolsWorkstation w;
    // Only the settings file is changed, so reload must follow for the window to see it. The data
    // module stays connected to the original database; the path shown comes from the settings.
    IniFile(w.iniFile).writeString("DIRETORIOS", "BANCODADOS", w.ws + "/Nenhum");
    w.reload();
    TfrmFerramentas window(*w.settings, *w.dm, {});
    EXPECT_EQ(window.findChild<QLabel*>("lblTamanho")->text(), "0000 MBytes");
    EXPECT_EQ(window.findChild<QLabel*>("lblCaminho")->text(), w.ws + "/Nenhum/DATABASE.GDB");
}
