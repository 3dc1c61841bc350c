#include "StartupSequence.h"

#include "ClinicShare.h"
#include "ErrorHandler.h"
#include "MessageService.h"
#include "ModuleInfoSource.h"
#include "StartupProgress.h"
#include "calibration/CalibrationDate.h"

#include <QDir>

namespace lumetra {

StartupSequence::StartupSequence(StartupSteps& steps, StartupProgress& progress)
    : m_steps(steps), m_progress(progress), m_mapToolbar(emptyMapToolbar())
{
}

StartupOutcome StartupSequence::run()
{
    m_started = false;
    m_steps.readVersionInfo();
    if (!m_steps.loadSettings()) {
        // One message, then the program ends: a start-up that went on with a bad value would
        // only fail again later, in a half-started program.
        const QString why = m_steps.settingsFailure();
        if (why.isEmpty())
            showMessage(kSettingsFailedMessage, QStringLiteral("Informação"), MsgButtons::Ok,
                        MsgIcon::Warning);
        else
            showMessage(kSettingsFailedMessage + QStringLiteral(":\n") + why, QStringLiteral("ERRO"),
                        MsgButtons::Ok, MsgIcon::Error);
        return StartupOutcome::SettingsFailed;
    }
    m_steps.writeModelType();
    const StartupConfig config = m_steps.publishSettings();

    m_progress.showSplash();
    std::exception_ptr failure;
    bool shareMissing = false;
    try {
        databaseStep(config);
        moduleStep(config);
        moduleInfoStep(config);
        m_started = true;
    } catch (const ClinicShareError&) {
        // Without the clinic's folder there is nothing to back up: its one message is all.
        shareMissing = true;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }

    m_progress.closeSplash();
    if (shareMissing)
        std::rethrow_exception(failure);
    try {
        checkAutomaticBackup(config.backup, m_steps.today(), [this] { return m_steps.openBackupWindow(); });
    } catch (...) {
        if (!failure)
            throw;
        // The earlier error is the one that stopped the start-up; this one is shown on its own.
        showException(std::current_exception());
    }
    if (failure)
        std::rethrow_exception(failure);
    const QString reminder =
        calibrationReminder(config.lastCalibration, config.calibrationReminderDays, m_steps.today());
    if (!reminder.isEmpty())
        showMessage(reminder, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    return StartupOutcome::Started;
}

void StartupSequence::databaseStep(const StartupConfig& config)
{
    m_progress.showTick(1);
    m_progress.setProgress(0);
    m_progress.repaintNow();
    m_databaseOk = m_steps.openDatabase(config.databaseDir + u'/' + kDatabaseFileName);
    if (!m_databaseOk) {
        const QString why = m_steps.databaseFailure();
        showMessage(why.isEmpty() ? kDatabaseFailedMessage
                                  : kDatabaseFailedMessage + QStringLiteral("\n\n") + why,
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
    } else if (const QString recovered = m_steps.recoverInterruptedSaves(); !recovered.isEmpty()) {
        showMessage(recovered, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    }
    m_progress.setProgress(50);
    m_progress.repaintNow();
    m_progress.showTick(2);
    m_progress.setProgress(100);
    m_progress.repaintNow();
}

void StartupSequence::moduleStep(const StartupConfig& config)
{
    if (config.mapModulesDir.isEmpty() || !QDir(config.mapModulesDir).exists())
        return;
    m_progress.showTick(3);
    m_progress.repaintNow();
    m_progress.setProgress(0);
    m_mapToolbar = buildMapButtons(config.mapModulesDir, m_steps.modules(),
                                   [this](int percent) { m_progress.advanceProgress(percent); });
    m_progress.setProgress(100);
}

void StartupSequence::moduleInfoStep(const StartupConfig& config)
{
    m_progress.setProgress(0);
    m_progress.showTick(4);
    m_progress.repaintNow();
    // The modules are asked so that each one is loaded once at start; their text is not used.
    (void)m_steps.modules().moduleInfo(config.processingModule);
    m_progress.setProgress(50);
    (void)m_steps.modules().moduleInfo(config.captureModule);
    m_progress.setProgress(100);
}

} // namespace lumetra
