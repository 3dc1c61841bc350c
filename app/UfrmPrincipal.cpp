#include "UfrmPrincipal.h"

#include "Globals.h"
#include "MessageService.h"
#include "Pictures.h"
#include "StartupSequence.h"
#include "TextCodec.h"
#include "UfrmStarting.h"
#include "WindowOpener.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace lumetra {

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

UnavailableWindowOpener g_unavailable;

const char* kButtonStyle =
    "QPushButton { color: white; background: rgba(255,255,255,28); border: 1px solid rgba(255,255,255,70);"
    " border-radius: 6px; font-size: 11pt; text-align: left; padding-left: 18px; }"
    "QPushButton:hover { background: rgba(255,255,255,60); }"
    "QPushButton:pressed { background: rgba(0,0,0,40); }"
    "QPushButton:focus { border: 1px solid white; }";

class ClickableLabel : public QLabel
{
public:
    ClickableLabel(std::function<void()> onClick, QWidget* parent)
        : QLabel(parent), m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

TfrmPrincipal::TfrmPrincipal(PrincipalServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_services(std::move(services)),
      m_mapToolbar(emptyMapToolbar())
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("VK1200PXR"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("helpContext", 1);
    setFixedSize(800, 600);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    addButton("btnBrowser", "&Navegador", 0, &TfrmPrincipal::btnBrowserClick);
    addButton("btnDoctor", "&Médicos", 1, &TfrmPrincipal::btnDoctorClick);
    addButton("btnCalibration", "&Calibração", 2, &TfrmPrincipal::btnCalibrationClick);
    addButton("btnTools", "&Ferramentas", 3, &TfrmPrincipal::btnToolsClick);
    addButton("btnBackup", "&Backup", 4, &TfrmPrincipal::btnBackupClick);
    // "Ajuda" opens a menu: the help itself, and the diagnostics archive for the support technician.
    QPushButton* help = addButton("btnHelp", "A&juda", 5, &TfrmPrincipal::btnHelpClick);
    auto* helpMenu = new QMenu(help);
    helpMenu->setObjectName(QStringLiteral("mnuAjuda"));
    QAction* showHelp =
        helpMenu->addAction(QStringLiteral("&Ajuda do programa"), this, &TfrmPrincipal::btnHelpClick);
    showHelp->setObjectName(QStringLiteral("actAjuda"));
    QAction* diagnostics = helpMenu->addAction(QStringLiteral("&Exportar diagnóstico..."), this, [this] {
        if (m_services.exportDiagnostics)
            m_services.exportDiagnostics();
    });
    diagnostics->setObjectName(QStringLiteral("actExportarDiagnostico"));
    diagnostics->setEnabled(bool(m_services.exportDiagnostics));
    help->setMenu(helpMenu);
    disconnect(help, &QPushButton::clicked, this, &TfrmPrincipal::btnHelpClick);
    addButton("btnExit", "&Sair", 6, &TfrmPrincipal::btnExitClick);

    // The emblem at the head of the band and the "Sobre" line both open the about window.
    auto* imgSobre = new ClickableLabel([this] { imgSobreClick(); }, this);
    imgSobre->setObjectName(QStringLiteral("imgSobre"));
    imgSobre->setGeometry(16, 20, 64, 64);
    imgSobre->setToolTip(QStringLiteral("Sobre o Lumetra"));
    auto* image2 = new ClickableLabel([this] { imgSobreClick(); }, this);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setText(QStringLiteral("<span style='color:white'>Sobre o Lumetra ...</span>"));
    image2->setGeometry(25, 548, 200, 22);
    auto* image3 = new ClickableLabel([this] { Image3Click(); }, this);
    image3->setObjectName(QStringLiteral("Image3"));
    image3->setText(QStringLiteral("<span style='color:#1f4e79'>Visite o nosso site</span>"));
    image3->setGeometry(640, 16, 150, 22);
    image3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The application becoming active: the first activation on a window system that reports
    // it (a failed start-up is not run again, see ApplicationEvents1Activate).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ApplicationEvents1Activate();
    });
}

TfrmPrincipal::~TfrmPrincipal()
{
    // FormDestroy: the screen object puts back what it recorded (the display mode never changed).
    if (m_services.restoreScreen)
        m_services.restoreScreen();
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
}

QPushButton* TfrmPrincipal::addButton(const char* name, const char* caption, int row,
                                      void (TfrmPrincipal::*slot)())
{
    auto* button = new QPushButton(QString::fromUtf8(caption), this);
    button->setObjectName(QString::fromLatin1(name));
    // Each button carries its own look: a style sheet on the window would reach every dialog
    // and message box it parents, and paint their buttons white on light grey.
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    button->setGeometry(25, 120 + row * 56, 200, 44);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

WindowOpener& TfrmPrincipal::opener()
{
    return m_services.opener ? *m_services.opener : g_unavailable;
}

bool TfrmPrincipal::event(QEvent* event)
{
    // The first showing counts as the first activation: a window system without a window
    // manager never reports the application active.
    if (event->type() == QEvent::Show)
        ApplicationEvents1Activate();
    return QWidget::event(event);
}

void TfrmPrincipal::ApplicationEvents1Activate()
{
    // Deferred to the event loop: the sequence shows windows and messages of its own, and an
    // error in it must reach the general error handler rather than the activation.
    // A start-up that failed is not run again: it would show the same error on every return to
    // the program, each time over a half-started window.
    if (m_started || m_startupAttempted || m_startupRunning || m_startupPending || !m_services.steps)
        return;
    m_startupPending = true;
    QTimer::singleShot(0, this, [this] {
        m_startupPending = false;
        if (!m_started && !m_startupAttempted && !m_startupRunning)
            runStartup();
    });
}

void TfrmPrincipal::runStartup()
{
    if (!m_services.steps)
        return;
    struct RunningFlag
    {
        bool& flag;
        explicit RunningFlag(bool& f) : flag(f) { flag = true; }
        ~RunningFlag() { flag = false; }
    } running(m_startupRunning);
    m_startupAttempted = true;

    repaint();
    SplashProgress progress(this);
    StartupSequence sequence(*m_services.steps, progress);
    auto absorb = [&] {
        m_started = sequence.started();
        m_databaseOk = sequence.databaseOk();
        m_mapToolbar = sequence.mapToolbar();
    };
    StartupOutcome outcome;
    try {
        outcome = sequence.run();
    } catch (...) {
        absorb();
        throw;
    }
    absorb();
    if (outcome == StartupOutcome::SettingsFailed) {
        close();
        QCoreApplication::exit(1);
    }
}

MapToolbarModel TfrmPrincipal::buildMapButtonsNow()
{
    if (!m_services.steps)
        return m_mapToolbar;
    // The published map directory, as every other reader has it: publishing again here would
    // put back the cached values over the texts windows have set in DeviceInfo since start-up.
    const QString mapDir = fromWin1252(Paths.MapModulesDir);
    m_mapToolbar = buildMapButtons(mapDir, m_services.steps->modules());
    return m_mapToolbar;
}

bool TfrmPrincipal::refuseWithoutDatabase()
{
    // Without its database the workstation can still calibrate, back up and restore, but the
    // windows that read records would only fail one query after the other.
    if (m_startupAttempted && !m_started) {
        showMessage(
            QStringLiteral("A inicialização do programa não foi concluída. Feche o programa e abra-o "
                           "novamente; se o erro se repetir, entre em contato com o nosso suporte técnico: "
                           "0800 555 0199."),
            QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
        return true;
    }
    if (m_databaseOk)
        return false;
    showMessage(kDatabaseFailedMessage, QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Warning);
    return true;
}

void TfrmPrincipal::btnBrowserClick()
{
    if (refuseWithoutDatabase())
        return;
    const int doctors = m_services.countMedicos ? m_services.countMedicos() : 0;
    if (doctors == 0) {
        showMessage(QStringLiteral("Será necessário cadastrar um médico antes de utilizar o navegador."),
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    opener().openBrowser([this] { return buildMapButtonsNow(); });
}

void TfrmPrincipal::btnDoctorClick()
{
    if (refuseWithoutDatabase())
        return;
    opener().openDoctors();
}

void TfrmPrincipal::btnCalibrationClick()
{
    opener().openCalibration();
}

void TfrmPrincipal::btnToolsClick()
{
    opener().openTools(m_mapToolbar.moduleList);
}

void TfrmPrincipal::btnBackupClick()
{
    opener().openBackup();
}

void TfrmPrincipal::btnHelpClick()
{
    if (m_services.startHelpProgram)
        m_services.startHelpProgram();
}

void TfrmPrincipal::btnExitClick()
{
    close();
}

void TfrmPrincipal::imgSobreClick()
{
    opener().openAbout();
}

void TfrmPrincipal::Image3Click()
{
    if (m_services.openWebAddress)
        m_services.openWebAddress();
}

void TfrmPrincipal::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), pictures::mainBackground());
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    // FormClose. The taskbar of the instrument's desktop has no counterpart here.
    if (m_services.restoreUserFormats)
        m_services.restoreUserFormats();
    if (m_services.releaseGlobals)
        m_services.releaseGlobals();
    event->accept();
}

} // namespace lumetra
