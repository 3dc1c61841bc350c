#include "Program.h"

#include "Globals.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "TextCodec.h"
#include "UBVersionInfo.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UfrmDataModule.h"
#include "UfrmSobre.h"
#include "backup/UfrmBackup.h"
#include "browser/BrowserLinks.h"
#include "browser/BrowserMapDisplay.h"
#include "browser/UfrmExames.h"
#include "calibration/UfrmCalib.h"
#include "diagnostics/DiagnosticsArchive.h"
#include "newexam/UfrmNovoExame.h"
#include "progression/ProgressionOpener.h"
#include "registration/UfrmCadastroMedicos.h"
#include "registration/UfrmCadastroPacientes.h"
#include "report/ReportContext.h"
#include "report/ReportEnvironment.h"
#include "report/UfrmWizLaudo.h"
#include "tools/UfrmFerramentas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace lumetra {

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
}

void ProgramWindowOpener::openAbout()
{
    if (!frmSobre)
        frmSobre = new TfrmSobre([this] { return m_program.aboutInputs(); }, m_program.steps().modules(),
                                 frmPrincipal);
    frmSobre->exec();
}

void ProgramWindowOpener::openBackup()
{
    // Made anew for each opening and freed when it closes.
    TfrmBackup window(m_program.dataModule(), currentBackupPaths(m_program.programDir()), frmPrincipal);
    window.exec();
}

void ProgramWindowOpener::openCalibration()
{
    if (!Settings)
        return;
    if (!frmCalib)
        frmCalib = new TfrmCalib(*Settings, DeviceInfo, frmPrincipal);
    frmCalib->exec();
}

namespace {

// The windows the browser opens that this version has; the others say they are not yet
// available, naming the function.
class ProgramBrowserLinks : public BrowserLinks
{
public:
    explicit ProgramBrowserLinks(Program& program) : m_program(program), m_dm(program.dataModule()) {}
    int openPatientForm(const PatientFormRequest& request, QWidget* parent) override
    {
        const bool add = request.mode == PatientFormRequest::Add;
        const std::optional<SavedPatient> saved =
            editPatient(m_dm, add ? RegistrationMode::Add : RegistrationMode::Atualiza, request.patientCode,
                        request.name, parent, request.values);
        return saved ? saved->codigo : 0;
    }
    void openMap(const MapButton& button, const SelectedExam& exam, QWidget* parent) override
    {
        BrowserMapDisplay(m_dm, fromWin1252(Paths.ExamsDir), fromWin1252(Paths.ExamplesDir),
                          fromWin1252(Paths.MapModulesDir))
            .showExam(button.caption + QStringLiteral(".so"), exam.code, parent);
    }

    void openReportWizard(int patientCode, int examCode, QWidget* parent) override
    {
        if (!Settings)
            return;
        try {
            // The doctor is the selected exam's own: "Laudo" is enabled only when it is the filter's.
            const int doctor = examCode > 0 ? TDExames(m_dm).SelectCodRespByCodigo(examCode) : 0;
            report::DatabaseReportContext context(m_dm, patientCode, doctor);
            if (examCode > 0)
                context.selectExam(examCode);
            report::TfrmWizLaudo wizard(
                report::environmentFromSettings(*Settings, m_dm, m_program.mapOperation()), context, parent);
            wizard.exec();
        } catch (const fb::DbError& e) {
            showMessage(QStringLiteral("Não foi possível abrir os laudos do paciente: %1").arg(e.message()),
                        QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        }
    }

    void openNewExam(int patientCode, bool orto, QWidget* parent) override
    {
        NewExamOptions options;
        options.patientCode = patientCode;
        options.orto = orto;
        options.study = takeWorklistStudy(patientCode);
        QPointer<TfrmExames> browser = qobject_cast<TfrmExames*>(parent);
        if (browser)
            options.doctorFilterText = browser->session().state().filterText;
        int lastExam = 0;
        options.onSaved = [browser, patientCode, &lastExam](const SaveResult& saved,
                                                            const QString& doctorName) {
            if (saved.exams.isEmpty())
                return;
            lastExam = saved.exams.last().code;
            if (!browser)
                return;
            browser->CarregaFiltroMedicos();
            browser->SelecionaPaciente(patientCode, doctorName);
            browser->selectExamItem(lastExam);
        };
        openNewExamWizard(m_dm, std::move(options), parent);
        // The browser reloads its lists once the wizard is closed; the new exam is selected
        // again after that.
        if (browser && lastExam != 0)
            QTimer::singleShot(0, browser, [browser, lastExam] {
                if (browser)
                    browser->selectExamItem(lastExam);
            });
    }

private:
    Program& m_program;
    TDMPrincipal& m_dm;
};

} // namespace

void ProgramWindowOpener::openBrowser(const std::function<MapToolbarModel()>& buildMapButtons)
{
    ProgramBrowserLinks links(m_program);
    TfrmExames browser(m_program.dataModule(), buildMapButtons(), links, frmPrincipal);
    browser.exec();
}

void ProgramWindowOpener::openDoctors()
{
    TfrmCadastroMedicos window(m_program.dataModule(), Settings ? Settings->activeDoctor() : QString(),
                               frmPrincipal);
    window.exec();
}

void ProgramWindowOpener::openTools(const QStringList& moduleList)
{
    if (!Settings)
        return;
    // Created on demand and freed when it closes, so every opening reads the settings afresh.
    TfrmFerramentas window(*Settings, m_program.dataModule(), moduleList, frmPrincipal);
    window.exec();
}

Program::Program(TDMPrincipal& dataModule, const QString& programDir)
    : m_dataModule(dataModule), m_programDir(programDir),
      m_help(QDir(programDir).filePath(QStringLiteral("ajuda")),
             [this] { return m_steps.optionalSetting(QStringLiteral("OPCOES"), QStringLiteral("AJUDA")); }),
      m_steps(dataModule, programDir)
{
    // The user's regional values are recorded and the program's applied (the process formats
    // with them); the user's come back when the main window closes.
    // The report's progression sentence comes from the same series as the "Evolução" window.
    installReportProgression(dataModule);
    m_regional.ReadUserFormats();
    m_regional.SetProgramFormats(workingFormats());
    m_regional.ApplyProgramFormats();

    m_screen.ReadScreenSize();
    m_screen.SetRequestedSize(800, 600);
    m_screen.ApplyRequestedSize();

    // Windows below the program open their help through the hook, without knowing this layer.
    setHelpHandler([this](int context) { m_help.showHelp(context); });
}

Program::~Program()
{
    setHelpHandler({});
    if (!m_formatsRestored)
        m_regional.RestoreUserFormats();
}

PrincipalServices Program::services()
{
    PrincipalServices s;
    s.steps = &m_steps;
    s.opener = &m_opener;
    s.countMedicos = [this] { return TDMedicos(m_dataModule).CountMedicos(); };
    s.restoreUserFormats = [this] {
        m_regional.RestoreUserFormats();
        m_formatsRestored = true;
    };
    s.releaseGlobals = [this] { m_steps.releaseGlobals(); };
    s.restoreScreen = [this] { m_screen.RestoreScreenSize(); };
    s.startHelpProgram = [this] { startHelpProgram(); };
    s.exportDiagnostics = [this] { exportDiagnostics(); };
    s.openWebAddress = [this] { openWebAddress(); };
    return s;
}

AboutInputs Program::aboutInputs()
{
    AboutInputs in;
    TBVersionInfo& version = m_steps.version();
    in.versionText = version.VersionText();
    in.buildNumber = version.BuildNumber();
    if (Settings) {
        in.coneType = Settings->coneType();
        in.captureModule = Settings->captureModule();
        in.orthoCaptureModule = Settings->orthoCaptureModule();
        in.processingModule = Settings->processingModule();
        in.orthoProcessingModule = Settings->orthoProcessingModule();
    }
    return in;
}

void Program::startHelpProgram()
{
    m_help.showHelp(1);
}

void Program::exportDiagnostics()
{
    const QString settingsFile =
        Settings ? Settings->FileName() : QDir(m_programDir).filePath(QStringLiteral("VK1200.ini"));
    const QString target =
        QFileDialog::getSaveFileName(frmPrincipal, QStringLiteral("Exportar diagnóstico"),
                                     QDir(QStandardPaths::writableLocation(QStandardPaths::HomeLocation))
                                         .filePath(defaultDiagnosticsFileName()),
                                     QStringLiteral("Diagnóstico (*.tar.gz)"));
    if (target.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DiagnosticsResult result = writeDiagnosticsArchive(settingsFile, target);
    QApplication::restoreOverrideCursor();
    if (result.ok)
        showMessage(
            QStringLiteral("O diagnóstico foi gravado em %1.\nEnvie este arquivo ao suporte técnico: ele não "
                           "contém senhas.")
                .arg(result.path),
            QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
    else
        showMessage(result.error, QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
}

void Program::openWebAddress()
{
    m_help.openWebAddress(m_steps.optionalSetting(QStringLiteral("OPCOES"), QStringLiteral("SITE")),
                          QDir(m_programDir).filePath(QStringLiteral("ajuda/contato.html")));
}

} // namespace lumetra
