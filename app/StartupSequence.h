#pragma once
/// \file
/// The start-up sequence that runs once, on the main window's first activation, behind the
/// splash: settings, database, map modules, module information, automatic backup check. Each
/// step that touches another part of the system goes through StartupSteps, so that a test can
/// stand in for any of them.

#include "AutoBackup.h"
#include "MapButtons.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace lumetra {

class ModuleInfoSource;
class StartupProgress;

/// The published settings the sequence itself needs.
struct StartupConfig
{
    QString databaseDir;
    QString mapModulesDir;
    QString captureModule;
    QString processingModule;
    AutoBackupRule backup;
    /// MODULOS/ULTIMACALIB as stored, and the days after which the start-up reminds the
    /// operator to calibrate (0: no reminder).
    QString lastCalibration;
    int calibrationReminderDays = 0;
};

class StartupSteps
{
public:
    virtual ~StartupSteps() = default;
    /// Reads the version information of the running executable (once per run).
    virtual void readVersionInfo() = 0;
    /// Creates Settings and loads the file; false when it cannot be loaded.
    virtual bool loadSettings() = 0;
    /// Why the last loadSettings failed, naming the key and file; empty for the general
    /// message kSettingsFailedMessage.
    virtual QString settingsFailure() const { return {}; }
    /// Why the last openDatabase failed, in plain words; empty when it did not say.
    virtual QString databaseFailure() const { return {}; }
    /// Finishes or undoes the saves a crash interrupted (after the database opened); the text
    /// to show, empty when there were none.
    virtual QString recoverInterruptedSaves() { return {}; }
    /// VK/TIPO := the model code "1".
    virtual void writeModelType() = 0;
    /// Publishes the settings into DeviceInfo and Paths with ModelType 1 and RingCount 32.
    virtual StartupConfig publishSettings() = 0;
    /// Sets the database file of the data module and connects; false when it cannot.
    virtual bool openDatabase(const QString& databaseFile) = 0;
    virtual ModuleInfoSource& modules() = 0;
    /// The backup window for the automatic check; nullptr when this version has none.
    virtual std::unique_ptr<BackupWindowPort> openBackupWindow() = 0;
    virtual QDate today() const { return QDate::currentDate(); }
};

inline const QString kDatabaseFileName = QStringLiteral("DATABASE.GDB");
inline const QString kDatabaseFailedMessage = QStringLiteral(
    "Não foi possível conectar com o banco de dados, entre em contato com o nosso suporte técnico. "
    "\rSuporte técnico: 0800 555 0199.");
inline const QString kSettingsFailedMessage = QStringLiteral("Erro ao carregar o arquivo de configuração");

enum class StartupOutcome {
    Started,        ///< every step ran
    SettingsFailed, ///< the settings could not be loaded: the program ends
};

class StartupSequence
{
public:
    StartupSequence(StartupSteps& steps, StartupProgress& progress);

    /// Runs the whole sequence. An error in a step propagates after the splash is closed (and,
    /// from the database step on, after the automatic backup check); started() stays false.
    StartupOutcome run();

    bool started() const { return m_started; }
    bool databaseOk() const { return m_databaseOk; }
    /// The map buttons built by the module step (none when the map directory is missing).
    const MapToolbarModel& mapToolbar() const { return m_mapToolbar; }

private:
    void databaseStep(const StartupConfig& config);
    void moduleStep(const StartupConfig& config);
    void moduleInfoStep(const StartupConfig& config);

    StartupSteps& m_steps;
    StartupProgress& m_progress;
    bool m_started = false;
    bool m_databaseOk = true;
    MapToolbarModel m_mapToolbar;
};

} // namespace lumetra
