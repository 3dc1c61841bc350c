#include "MapFixture.h"
#include "StartupProgress.h"
#include "StartupSequence.h"

#include "BoundModuleInfoSource.h"

#include "ConvertError.h"
#include "MessageService.h"
#include "ModuleInfoSource.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra;

namespace {

struct Log
{
    QStringList events;
};

struct RecordingProgress : StartupProgress
{
    Log& log;
    explicit RecordingProgress(Log& l) : log(l) {}
    void showSplash() override { log.events << "splash"; }
    void showTick(int step) override { log.events << QStringLiteral("tick%1").arg(step); }
    void setProgress(int p) override { log.events << QStringLiteral("%1%").arg(p); }
    void advanceProgress(int p) override { log.events << QStringLiteral("+%1").arg(p); }
    void repaintNow() override {}
    void closeSplash() override { log.events << "close"; }
};

// The real information binding, with every question written to the log.
struct LoggedModules : ModuleInfoSource
{
    Log& log;
    BoundModuleInfoSource real;
    bool throwOnInfo = false;
    explicit LoggedModules(Log& l) : log(l) {}
    std::optional<QStringList> mapInfo(const QString& path) override
    {
        log.events << "map:" + QFileInfo(path).fileName();
        return real.mapInfo(path);
    }
    std::optional<QStringList> moduleInfo(const QString& path) override
    {
        log.events << "info:" + path;
        if (throwOnInfo)
            throw EConvertError(QStringLiteral("'x' não é um valor inteiro válido"));
        return real.moduleInfo(path);
    }
    QString fileVersionNumbers(const QString& path) override { return real.fileVersionNumbers(path); }
};

struct NullBackupWindow : BackupWindowPort
{
    Log& log;
    explicit NullBackupWindow(Log& l) : log(l) {}
    void loadBackupState() override { log.events << "backup:load"; }
    QStringList detailsLines() const override { return {}; }
    QString pendingCountText() const override { return QStringLiteral("0"); }
    void runBackup() override { log.events << "backup:run"; }
    void close() override { log.events << "backup:close"; }
};

struct FakeSteps : StartupSteps
{
    Log& log;
    LoggedModules modulesSource;
    bool settingsOk = true;
    bool databaseOk = true;
    bool publishThrows = false;
    StartupConfig config;
    explicit FakeSteps(Log& l) : log(l), modulesSource(l)
    {
        config.databaseDir = QStringLiteral("/dados/banco");
        config.captureModule = QStringLiteral("/mod/Captura.so");
        config.processingModule = QStringLiteral("/mod/Processamento.so");
        config.backup = AutoBackupRule{2, 7, 0, 0}; // by pending count, limit 0: always due
    }
    void readVersionInfo() override { log.events << "version"; }
    bool loadSettings() override
    {
        log.events << "settings";
        return settingsOk;
    }
    QString settingsWhy, databaseWhy;
    QString settingsFailure() const override { return settingsWhy; }
    QString databaseFailure() const override { return databaseWhy; }
    void writeModelType() override { log.events << "tipo"; }
    StartupConfig publishSettings() override
    {
        log.events << "publish";
        if (publishThrows)
            throw EConvertError(QStringLiteral("'Erro no parâmetro: VK ->  Z0' não é um valor real válido"));
        return config;
    }
    bool openDatabase(const QString& file) override
    {
        log.events << "db:" + file;
        return databaseOk;
    }
    QString recovered; ///< what the recovery of interrupted saves has to say
    QString recoverInterruptedSaves() override
    {
        log.events << "recover";
        return recovered;
    }
    ModuleInfoSource& modules() override { return modulesSource; }
    std::unique_ptr<BackupWindowPort> openBackupWindow() override
    {
        return std::make_unique<NullBackupWindow>(log);
    }
    QDate today() const override { return QDate(2026, 2, 3); }
};

} // namespace

TEST(Startup, StepsRunInOrderBehindTheSplash)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    MapDirectory maps;
    Log log;
    FakeSteps steps(log);
    steps.config.mapModulesDir = maps.path();
    steps.config.captureModule = testModule(5);
    RecordingProgress progress(log);
    StartupSequence sequence(steps, progress);

    EXPECT_EQ(sequence.run(), StartupOutcome::Started);
    EXPECT_TRUE(sequence.started());
    EXPECT_TRUE(sequence.databaseOk());
    EXPECT_TRUE(recorder.shown.isEmpty());
    const QStringList expected{"version",
                               "settings",
                               "tipo",
                               "publish",
                               "splash",
                               "tick1",
                               "0%",
                               "db:/dados/banco/DATABASE.GDB",
                               "recover",
                               "50%",
                               "tick2",
                               "100%",
                               "tick3",
                               "0%",
                               "+6",
                               "+6",
                               "+6",
                               "+6",
                               "+6",
                               "+6",
                               "+6",
                               "map:Tangencial.so",
                               "map:Refrativo.so",
                               "map:Quebrado.so",
                               "map:MultiMapas.so",
                               "map:estranho.so",
                               "map:Duplo.so",
                               "map:Axial.so",
                               "100%",
                               "0%",
                               "tick4",
                               "info:/mod/Processamento.so",
                               "50%",
                               "info:" + testModule(5),
                               "100%",
                               "close",
                               "backup:load",
                               "backup:run",
                               "backup:close"};
    EXPECT_EQ(log.events, expected);
    ASSERT_EQ(sequence.mapToolbar().buttons.size(), 6);
    EXPECT_EQ(sequence.mapToolbar().buttons[0].caption, QStringLiteral("Axial"));
    EXPECT_EQ(sequence.mapToolbar().moduleList.size(), 20);
}

TEST(Startup, FailedSettingsLoadEndsBeforeAnythingElse)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    Log log;
    FakeSteps steps(log);
    steps.settingsOk = false;
    RecordingProgress progress(log);
    StartupSequence sequence(steps, progress);

    EXPECT_EQ(sequence.run(), StartupOutcome::SettingsFailed);
    EXPECT_FALSE(sequence.started());
    EXPECT_EQ(log.events, (QStringList{"version", "settings"}));
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text, QStringLiteral("Erro ao carregar o arquivo de configuração"));
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Informação"));
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Warning);
}

TEST(Startup, ABadSettingsValueEndsTheStartupWithOneMessageNamingIt)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    Log log;
    FakeSteps steps(log);
    steps.settingsOk = false;
    steps.settingsWhy =
        QStringLiteral("'abc' não é um valor de ponto flutuante válido (chave FatorCorrecao da seção "
                       "[VK] do arquivo de configurações /ws/VK1200.ini)");
    RecordingProgress progress(log);
    StartupSequence sequence(steps, progress);

    EXPECT_EQ(sequence.run(), StartupOutcome::SettingsFailed);
    EXPECT_EQ(log.events, (QStringList{"version", "settings"})); // nothing written, nothing opened
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text,
              QStringLiteral("Erro ao carregar o arquivo de configuração:\n") + steps.settingsWhy);
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("ERRO"));
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Error);
}

TEST(Startup, AFailedDatabaseSaysWhyInTheOneMessage)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    Log log;
    FakeSteps steps(log);
    steps.databaseOk = false;
    steps.databaseWhy =
        QStringLiteral("O arquivo do banco de dados /dados/banco/DATABASE.GDB não foi encontrado.");
    steps.config.mapModulesDir = QStringLiteral("/nao/existe");
    RecordingProgress progress(log);
    StartupSequence sequence(steps, progress);
    EXPECT_EQ(sequence.run(), StartupOutcome::Started);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].text.startsWith(kDatabaseFailedMessage));
    EXPECT_TRUE(recorder.shown[0].text.endsWith(steps.databaseWhy));
}

TEST(Startup, FailedDatabaseIsReportedAndStartupGoesOn)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    Log log;
    FakeSteps steps(log);
    steps.databaseOk = false;
    steps.config.mapModulesDir = QStringLiteral("/nao/existe");
    RecordingProgress progress(log);
    StartupSequence sequence(steps, progress);

    EXPECT_EQ(sequence.run(), StartupOutcome::Started);
    EXPECT_TRUE(sequence.started());
    EXPECT_FALSE(sequence.databaseOk());
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(
        recorder.shown[0].text,
        QStringLiteral("Não foi possível conectar com o banco de dados, entre em contato com o nosso suporte "
                       "técnico. \rSuporte técnico: 0800 555 0199."));
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Warning);
    // A missing map directory: no module step, no buttons.
    EXPECT_FALSE(log.events.contains("tick3"));
    EXPECT_TRUE(sequence.mapToolbar().buttons.isEmpty());
    EXPECT_TRUE(log.events.contains("tick4"));
}

TEST(Startup, ErrorInALaterStepStillClosesTheSplashAndChecksTheBackup)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    Log log;
    FakeSteps steps(log);
    steps.modulesSource.throwOnInfo = true;
    RecordingProgress progress(log);
    StartupSequence sequence(steps, progress);

    EXPECT_THROW(sequence.run(), EConvertError);
    EXPECT_FALSE(sequence.started());
    const int closeAt = log.events.indexOf("close");
    ASSERT_GE(closeAt, 0);
    EXPECT_EQ(log.events.mid(closeAt), (QStringList{"close", "backup:load", "backup:run", "backup:close"}));

    // A settings value that does not convert stops before the splash; no backup check.
    Log log2;
    FakeSteps steps2(log2);
    steps2.publishThrows = true;
    RecordingProgress progress2(log2);
    StartupSequence sequence2(steps2, progress2);
    EXPECT_THROW(sequence2.run(), EConvertError);
    EXPECT_FALSE(sequence2.started());
    EXPECT_EQ(log2.events, (QStringList{"version", "settings", "tipo", "publish"}));
}

TEST(Startup, RemindsOfAnOldCalibrationAfterTheBackupCheck)
{
    struct Case
    {
        QString lastCalibration;
        int days;
        bool reminds;
    };
    const Case cases[] = {
        {QStringLiteral("01/12/2025 10:00:00"), 30, true},
        {QStringLiteral("20/01/2026 10:00:00"), 30, false},
        {QStringLiteral("01/12/2025 10:00:00"), 0, false},
        {QString(), 30, false},
    };
    for (const Case& c : cases) {
        RecordingMessageService recorder;
        ScopedMessageService scope(&recorder);
        Log log;
        FakeSteps steps(log);
        steps.config.mapModulesDir = QStringLiteral("/nao/existe");
        steps.config.lastCalibration = c.lastCalibration;
        steps.config.calibrationReminderDays = c.days;
        RecordingProgress progress(log);
        StartupSequence sequence(steps, progress);
        EXPECT_EQ(sequence.run(), StartupOutcome::Started);
        ASSERT_EQ(recorder.shown.size(), c.reminds ? 1 : 0) << c.lastCalibration.toStdString();
        if (c.reminds) {
            EXPECT_TRUE(recorder.shown[0].text.contains(QStringLiteral("01/12/2025, há 64 dias")))
                << recorder.shown[0].text.toStdString();
            EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("Atenção"));
            EXPECT_EQ(log.events.last(), QStringLiteral("backup:close"))
                << "the reminder comes after the backup";
        }
    }
}

TEST(Startup, InterruptedSavesAreRecoveredOnceTheDatabaseIsOpenAndSaidOnce)
{
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    Log log;
    FakeSteps steps(log);
    steps.recovered = QStringLiteral("Foram encontradas gravações interrompidas nesta estação");
    RecordingProgress progress(log);
    StartupSequence sequence(steps, progress);
    EXPECT_EQ(sequence.run(), StartupOutcome::Started);
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown[0].text, steps.recovered);
    EXPECT_EQ(recorder.shown[0].icon, MsgIcon::Warning);
    const qsizetype db = log.events.indexOf(QStringLiteral("db:/dados/banco/DATABASE.GDB"));
    EXPECT_EQ(log.events.value(db + 1), QStringLiteral("recover"));

    // Without a database there is nothing to recover against.
    Log failedLog;
    FakeSteps failed(failedLog);
    failed.databaseOk = false;
    RecordingProgress failedProgress(failedLog);
    StartupSequence second(failed, failedProgress);
    second.run();
    EXPECT_FALSE(failedLog.events.contains(QStringLiteral("recover")));
}
