#pragma once
/// \file
/// The objects the main window's creation sets up and keeps for the run: the loaded-exam
/// object, the regional formats, the screen object, context help, the start-up steps and the
/// window opener, and the services the main window is built with.

#include "AboutTexts.h"
#include "HelpService.h"
#include "ProgramSteps.h"
#include "UfrmPrincipal.h"
#include "WindowOpener.h"

#include "UBMapOperation.h"
#include "UBRegConfig.h"
#include "UBScreenConfig.h"

namespace lumetra {

class TDMPrincipal;
class Program;

/// Names the application "VK1200PXR" (the single-instance key and the settings file's name).
/// No display name is set: the window system would add " — VK1200PXR" to every window's caption.
void setApplicationIdentity();

/// The windows this version has; the others say they are not available.
class ProgramWindowOpener : public UnavailableWindowOpener
{
public:
    explicit ProgramWindowOpener(Program& program) : m_program(program) {}
    void openAbout() override;
    void openTools(const QStringList& moduleList) override;
    void openBackup() override;
    void openCalibration() override;
    void openBrowser(const std::function<MapToolbarModel()>& buildMapButtons) override;
    void openDoctors() override;

private:
    Program& m_program;
};

class Program
{
public:
    /// Formats, loaded-exam object, regional settings, help and screen, in this order.
    Program(TDMPrincipal& dataModule, const QString& programDir);
    ~Program();

    PrincipalServices services();
    TDMPrincipal& dataModule() { return m_dataModule; }
    ProgramSteps& steps() { return m_steps; }
    QString programDir() const { return m_programDir; }
    HelpService& help() { return m_help; }
    /// The one loaded exam of the run.
    TBMapOperation& mapOperation() { return m_mapOperation; }
    AboutInputs aboutInputs();

    /// The help page of the main window; the external help program of the instrument's
    /// desktop is the help pages here (command: OPCOES/AJUDA, see HelpService).
    void startHelpProgram();
    /// Asks where, then writes the diagnostics archive there and says where it went.
    void exportDiagnostics();
    /// The maker's address from OPCOES/SITE; without one, the help's contact page.
    void openWebAddress();

private:
    TDMPrincipal& m_dataModule;
    QString m_programDir;
    TBMapOperation m_mapOperation;
    TBRegConfig m_regional;
    HelpService m_help;
    TBScreenResolution m_screen;
    ProgramSteps m_steps;
    ProgramWindowOpener m_opener{*this};
    bool m_formatsRestored = false;
};

} // namespace lumetra
