#include "ProgramSteps.h"
#include "ProgramIdentity.h"

#include "BackupWindowAdapter.h"
#include "ClinicShare.h"
#include "ConvertError.h"
#include "Globals.h"
#include "SaveRecovery.h"
#include "UBIniSettings.h"
#include "UBVersionInfo.h"
#include "UfrmDataModule.h"
#include "calibration/CalibrationDate.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace lumetra {

ProgramSteps::ProgramSteps(TDMPrincipal& dataModule, QString programDir)
    : m_dataModule(dataModule), m_programDir(std::move(programDir))
{
}

ProgramSteps::~ProgramSteps()
{
    releaseGlobals();
}

void ProgramSteps::readVersionInfo()
{
    (void)version();
}

TBVersionInfo& ProgramSteps::version()
{
    if (!m_version) {
        m_version = std::make_unique<TBVersionInfo>();
        m_version->ReadVersionInfo(QCoreApplication::applicationFilePath());
    }
    return *m_version;
}

bool ProgramSteps::loadSettings()
{
    delete Settings;
    Settings = new TBIniSettings;
    Settings->setApplicationTitle(QString::fromLatin1(kApplicationTitle));
    Settings->setProgramDir(m_programDir);
    m_settingsFailure.clear();
    // A missing file gets the general message; one that is there but cannot be settings
    // (a folder, empty, not text) says which.
    if (!QFileInfo::exists(Settings->FileName()))
        return false;
    m_settingsFailure = Settings->CheckFile();
    if (!m_settingsFailure.isEmpty())
        return false;
    try {
        if (!Settings->LoadAll(kProgramModelCode))
            return false;
    } catch (const EConvertError& e) {
        m_settingsFailure = e.text();
        return false;
    }
    m_settingsFailure = Settings->CheckValues();
    return m_settingsFailure.isEmpty();
}

QString ProgramSteps::databaseFailure() const
{
    return m_dataModule.openFailure();
}

QString ProgramSteps::recoverInterruptedSaves()
{
    return lumetra::recoverInterruptedSaves(m_dataModule, Settings->examsDir(), Settings->reportsDir())
        .message();
}

void ProgramSteps::writeModelType()
{
    Settings->WriteValue(QStringLiteral("Str"), QStringLiteral("VK"), QStringLiteral("TIPO"),
                         QString::number(kProgramModelCode));
}

StartupConfig ProgramSteps::publishSettings()
{
    setProgramIdentity();
    PublishSettings(*Settings);
    StartupConfig config;
    config.databaseDir = Settings->databaseDir();
    config.mapModulesDir = Settings->mapModulesDir();
    config.captureModule = Settings->captureModule();
    config.processingModule = Settings->processingModule();
    config.backup.mode = DeviceInfo.BackupMode;
    config.backup.interval = DeviceInfo.BackupInterval;
    config.backup.intervalUnit = DeviceInfo.BackupIntervalUnit;
    config.backup.pendingLimit = DeviceInfo.BackupPendingLimit;
    config.lastCalibration = Settings->lastCalibration();
    config.calibrationReminderDays =
        calibrationReminderDays(optionalSetting(QStringLiteral("OPCOES"), kCalibrationDaysKey));
    return config;
}

bool ProgramSteps::openDatabase(const QString& databaseFile)
{
    return m_dataModule.PSetDataBaseName(databaseFile) &&
           requireClinicShare(m_dataModule, Settings->examsDir(), Settings->reportsDir());
}

std::unique_ptr<BackupWindowPort> ProgramSteps::openBackupWindow()
{
    return std::make_unique<BackupWindowAdapter>(m_dataModule, m_programDir);
}

QString ProgramSteps::optionalSetting(const QString& section, const QString& key) const
{
    if (!Settings)
        return {};
    const QString value = Settings->ReadValue(Settings->FileName(), QStringLiteral("Str"), section, key);
    // A missing key reads as its error text: here it means "not set".
    if (value.startsWith(QStringLiteral("Erro no parâmetro: ")))
        return {};
    return value.trimmed();
}

void ProgramSteps::releaseGlobals()
{
    delete Settings;
    Settings = nullptr;
    m_version.reset();
}

} // namespace lumetra
