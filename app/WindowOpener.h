#pragma once
/// \file
/// The one place through which the main window opens each of its modal windows. Windows that
/// later versions add are reached through here; until then the opener says plainly that the
/// function is not available.

#include "MapButtons.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace lumetra {

inline const QString kNotAvailableMessage = QStringLiteral("Esta função ainda não está disponível nesta versão.");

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
    void openBrowser(const std::function<MapToolbarModel()>&) override { notAvailable(); }
    void openDoctors() override { notAvailable(); }
    void openCalibration() override { notAvailable(); }
    void openTools(const QStringList&) override { notAvailable(); }
    void openBackup() override { notAvailable(); }
    void openAbout() override { notAvailable(); }

protected:
    static void notAvailable();
};

} // namespace lumetra
