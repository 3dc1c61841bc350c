#pragma once
/// \file
/// The main window (TfrmPrincipal): borderless 800 × 600 with its background picture and the
/// buttons that open the exam browser, doctors, calibration, tools, backup, help and about.
/// Its first activation runs the start-up sequence.

#include "MapButtons.h"

#include <QWidget>
#include <functional>

class QPushButton;

namespace lumetra {

class StartupSteps;
class WindowOpener;

/// What the main window uses of the rest of the program; every member may be left empty.
struct PrincipalServices
{
    StartupSteps* steps = nullptr;  ///< nullptr: the window runs no start-up sequence
    WindowOpener* opener = nullptr; ///< nullptr: every window reports "not available"
    std::function<int()> countMedicos;
    std::function<void()> restoreUserFormats; ///< FormClose: the user's regional settings
    std::function<void()> releaseGlobals;     ///< FormClose: Settings and the version object
    std::function<void()> restoreScreen;      ///< FormDestroy
    std::function<void()> startHelpProgram;   ///< btnHelpClick
    std::function<void()> exportDiagnostics;  ///< "Ajuda → Exportar diagnóstico"
    std::function<void()> openWebAddress;     ///< Image3Click
};

class TfrmPrincipal : public QWidget
{
    Q_OBJECT
    /// Read by the window driver of the end-to-end tests (by name: it links no program code).
    Q_PROPERTY(bool started READ Started)
    Q_PROPERTY(bool startupRunning READ startupRunning)
public:
    explicit TfrmPrincipal(PrincipalServices services, QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    bool Started() const { return m_started; }
    bool startupRunning() const { return m_startupRunning || m_startupPending; }
    bool DatabaseOk() const { return m_databaseOk; }
    const QStringList& ModuleList() const { return m_mapToolbar.moduleList; }
    const MapToolbarModel& mapToolbar() const { return m_mapToolbar; }

    /// Runs the start-up sequence now (normally run by the first activation). Errors of the
    /// sequence propagate to the general error handler.
    void runStartup();

    void btnBrowserClick();
    void btnDoctorClick();
    void btnCalibrationClick();
    void btnToolsClick();
    void btnBackupClick();
    void btnHelpClick();
    void btnExitClick();
    void imgSobreClick();
    void Image3Click();

    /// The map buttons again, without splash progress (for a newly created exam browser).
    MapToolbarModel buildMapButtonsNow();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplicationEvents1Activate();
    bool refuseWithoutDatabase();
    QPushButton* addButton(const char* name, const char* caption, int row, void (TfrmPrincipal::*slot)());
    WindowOpener& opener();

    PrincipalServices m_services;
    bool m_started = false;
    bool m_databaseOk = true;
    bool m_startupRunning = false;
    bool m_startupAttempted = false; ///< runStartup ran (to its end or to an error)
    bool m_startupPending = false;
    QString m_mapModulesDir;
    MapToolbarModel m_mapToolbar;
};

/// The main window, or nullptr; cleared when the window is freed.
extern TfrmPrincipal* frmPrincipal;

} // namespace lumetra
