#pragma once
/// \file
/// The start-up steps of the running program: the settings file beside the executable, the
/// global records, the data module's connection and the information binding.

#include "StartupSequence.h"

#include "BoundModuleInfoSource.h"

#include <memory>

namespace lumetra {

class TBVersionInfo;
class TDMPrincipal;

class ProgramSteps : public StartupSteps
{
public:
    /// programDir: where the settings file lies (the executable's directory).
    ProgramSteps(TDMPrincipal& dataModule, QString programDir);
    ~ProgramSteps() override;

    void readVersionInfo() override;
    /// A settings file that is missing or cannot be read fails the load: every value would be
    /// an error text, and the model-code write would leave a one-key file behind.
    /// A value that does not convert or is out of range fails it too (settingsFailure names it).
    bool loadSettings() override;
    QString settingsFailure() const override { return m_settingsFailure; }
    QString databaseFailure() const override;
    QString recoverInterruptedSaves() override;
    void writeModelType() override;
    StartupConfig publishSettings() override;
    bool openDatabase(const QString& databaseFile) override;
    ModuleInfoSource& modules() override { return m_modules; }
    /// The backup window, for the automatic check.
    std::unique_ptr<BackupWindowPort> openBackupWindow() override;

    /// The version object of the executable (read on first use).
    TBVersionInfo& version();
    /// A setting of this program outside the published records; empty when the key is missing.
    QString optionalSetting(const QString& section, const QString& key) const;
    /// FormClose: Settings and the version object go.
    void releaseGlobals();

private:
    TDMPrincipal& m_dataModule;
    QString m_programDir;
    BoundModuleInfoSource m_modules;
    std::unique_ptr<TBVersionInfo> m_version;
    QString m_settingsFailure;
};

} // namespace lumetra
