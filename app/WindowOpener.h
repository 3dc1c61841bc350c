#pragma once
/// \file
/// The one place through which the main window opens each of its modal windows, one method per
/// window. Until a window exists, its method says which function is not yet available.

#include "MapButtons.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace lumetra {

/// The message for a function this version does not have yet, naming it:
/// "A função "Médicos" ainda não está disponível nesta versão."
QString notAvailableMessage(const QString& function);

/// The names the main window's buttons give the functions.
inline const QString kFunctionBrowser = QStringLiteral("Navegador");
inline const QString kFunctionDoctors = QStringLiteral("Médicos");
inline const QString kFunctionCalibration = QStringLiteral("Calibração");
inline const QString kFunctionTools = QStringLiteral("Ferramentas");
inline const QString kFunctionBackup = QStringLiteral("Backup");
inline const QString kFunctionAbout = QStringLiteral("Sobre o Lumetra");

class WindowOpener
{
public:
    virtual ~WindowOpener() = default;
    /// The exam browser; buildMapButtons builds its map toolbar when the browser is created.
    virtual void openBrowser(const std::function<MapToolbarModel()>& buildMapButtons) = 0;
    virtual void openDoctors() = 0;
    virtual void openCalibration() = 0;
    /// The tools window, handed the module list before it is shown.
    virtual void openTools(const QStringList& moduleList) = 0;
    virtual void openBackup() = 0;
    virtual void openAbout() = 0;
};

/// Says "not available" for every window; a program opener overrides the windows it has.
class UnavailableWindowOpener : public WindowOpener
{
public:
    void openBrowser(const std::function<MapToolbarModel()>&) override { notAvailable(kFunctionBrowser); }
    void openDoctors() override { notAvailable(kFunctionDoctors); }
    void openCalibration() override { notAvailable(kFunctionCalibration); }
    void openTools(const QStringList&) override { notAvailable(kFunctionTools); }
    void openBackup() override { notAvailable(kFunctionBackup); }
    void openAbout() override { notAvailable(kFunctionAbout); }

protected:
    /// Shows notAvailableMessage(function), caption "Informação", information icon.
    static void notAvailable(const QString& function);
};

} // namespace lumetra
