#include "UfrmBackup.h"

#include "FbClient.h"
#include "Globals.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "ScopeGuards.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lumetra {

namespace {
constexpr int kHelpContext = 2;
} // namespace

BackupPaths currentBackupPaths(const QString& programDir)
{
    if (Settings)
        return backupPathsFrom(*Settings, programDir);
    BackupPaths p;
    p.programDir = programDir;
    return p;
}

TfrmBackup::TfrmBackup(TDMPrincipal& dm, BackupPaths paths, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_session(dm, std::move(paths), this, this)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("Backup"));
    // F1 reaches the program's help through this context; "Ajuda" asks for it directly.
    setProperty("helpContext", kHelpContext);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Resumo do backup:"), this));
    memResumo = new QPlainTextEdit(this);
    memResumo->setObjectName(QStringLiteral("memResumo"));
    memResumo->setReadOnly(true);
    memResumo->setMinimumHeight(130);
    top->addWidget(memResumo);

    auto* counts = new QGridLayout;
    counts->addWidget(new QLabel(QStringLiteral("Exames sem backup:"), this), 0, 0);
    lblExamesSemBackup = new QLabel(QStringLiteral("0"), this);
    lblExamesSemBackup->setObjectName(QStringLiteral("lblExamesSemBackup"));
    counts->addWidget(lblExamesSemBackup, 0, 1);
    counts->addWidget(new QLabel(QStringLiteral("Laudos sem backup:"), this), 1, 0);
    lblLaudosSemBackup = new QLabel(QStringLiteral("0"), this);
    lblLaudosSemBackup->setObjectName(QStringLiteral("lblLaudosSemBackup"));
    counts->addWidget(lblLaudosSemBackup, 1, 1);
    counts->setColumnStretch(2, 1);
    top->addLayout(counts);

    auto* group = new QGroupBox(QStringLiteral("Backup automático:"), this);
    auto* g = new QGridLayout(group);
    rbNunca = new QRadioButton(QStringLiteral("Nunca"), group);
    rbNunca->setObjectName(QStringLiteral("rbNunca"));
    rbPeriodo = new QRadioButton(QStringLiteral("No período de..."), group);
    rbPeriodo->setObjectName(QStringLiteral("rbPeriodo"));
    rbExames = new QRadioButton(QStringLiteral("Efetuar backup a cada"), group);
    rbExames->setObjectName(QStringLiteral("rbExames"));
    spnPeriodo = new QSpinBox(group);
    spnPeriodo->setObjectName(QStringLiteral("spnPeriodo"));
    spnPeriodo->setRange(1, 30);
    spnPeriodo->setValue(5);
    cmbUnidade = new QComboBox(group);
    cmbUnidade->setObjectName(QStringLiteral("cmbUnidade"));
    cmbUnidade->addItems({QStringLiteral("Dias"), QStringLiteral("Meses")});
    spnExames = new QSpinBox(group);
    spnExames->setObjectName(QStringLiteral("spnExames"));
    spnExames->setRange(1, 10000);
    spnExames->setValue(200);
    g->addWidget(rbNunca, 0, 0);
    g->addWidget(rbPeriodo, 1, 0);
    g->addWidget(spnPeriodo, 1, 1);
    g->addWidget(cmbUnidade, 1, 2);
    g->addWidget(rbExames, 2, 0);
    g->addWidget(spnExames, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("exames."), group), 2, 2);
    g->setColumnStretch(3, 1);
    top->addWidget(group);

    pbBackup = new QProgressBar(this);
    pbBackup->setObjectName(QStringLiteral("pbBackup"));
    pbBackup->setRange(0, 100);
    pbBackup->setValue(0);
    top->addWidget(pbBackup);
    lblStatus = new QLabel(QStringLiteral("."), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    top->addWidget(lblStatus);
    lblDetalhe = new QLabel(this);
    lblDetalhe->setObjectName(QStringLiteral("lblDetalhe"));
    top->addWidget(lblDetalhe);

    auto* buttons = new QHBoxLayout;
    btnIniciarBkp = new QPushButton(QStringLiteral("&Iniciar"), this);
    btnIniciarBkp->setObjectName(QStringLiteral("btnIniciarBkp"));
    btnIniciarBkp->setToolTip(QStringLiteral("Iniciar backup"));
    btnRestaurar = new QPushButton(QStringLiteral("&Restaurar"), this);
    btnRestaurar->setObjectName(QStringLiteral("btnRestaurar"));
    btnRestaurar->setToolTip(QStringLiteral("Recuperar backup efetuado"));
    btnAjuda = new QPushButton(QStringLiteral("A&juda"), this);
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    sbtFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    sbtFechar->setObjectName(QStringLiteral("sbtFechar"));
    sbtFechar->setToolTip(QStringLiteral("Fechar tela de backup"));
    for (QPushButton* b : {btnIniciarBkp, btnRestaurar, btnAjuda, sbtFechar}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);
    btnIniciarBkp->setEnabled(false);

    connect(btnIniciarBkp, &QPushButton::clicked, this, &TfrmBackup::btnIniciarBkpClick);
    connect(btnRestaurar, &QPushButton::clicked, this, &TfrmBackup::btnRestaurarClick);
    connect(sbtFechar, &QPushButton::clicked, this, &TfrmBackup::sbtFecharClick);
    connect(btnAjuda, &QPushButton::clicked, this, [] { showHelp(kHelpContext); });

    resize(520, 520);
}

TfrmBackup::~TfrmBackup() = default;

void TfrmBackup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmBackup::FormShow()
{
    rbPeriodo->setFocus();
    const AutoBackupOptions o = AutoBackupOptions::fromDeviceInfo(DeviceInfo);
    rbNunca->setChecked(o.mode == AutoBackupOptions::Never);
    rbPeriodo->setChecked(o.mode == AutoBackupOptions::ByPeriod);
    rbExames->setChecked(o.mode == AutoBackupOptions::ByExamCount);
    spnPeriodo->setValue(o.interval);
    cmbUnidade->setCurrentIndex(o.intervalUnit);
    spnExames->setValue(o.pendingLimit);
    AtualizaResumo();
    if (m_autoStart)
        QMetaObject::invokeMethod(this, &TfrmBackup::btnIniciarBkpClick, Qt::QueuedConnection);
}

AutoBackupOptions TfrmBackup::shownOptions() const
{
    AutoBackupOptions o;
    o.mode = rbPeriodo->isChecked()  ? AutoBackupOptions::ByPeriod
             : rbExames->isChecked() ? AutoBackupOptions::ByExamCount
                                     : AutoBackupOptions::Never;
    o.interval = spnPeriodo->value();
    o.intervalUnit = cmbUnidade->currentIndex() == 1 ? 1 : 0;
    o.pendingLimit = spnExames->value();
    return o;
}

void TfrmBackup::AtualizaResumo()
{
    BackupSummary s;
    try {
        s = m_session.summary();
    } catch (const fb::DbError& e) {
        showMessage(
            QStringLiteral("Não foi possível contar os exames e laudos sem backup: %1").arg(e.message()),
            QStringLiteral("Backup"), MsgButtons::Ok, MsgIcon::Error);
    }
    m_summaryLines = s.lines;
    memResumo->setPlainText(summaryForDisplay(s.lines).join(u'\n'));
    lblExamesSemBackup->setText(QString::number(s.pendingExams));
    lblLaudosSemBackup->setText(QString::number(s.pendingReports));
    btnIniciarBkp->setEnabled(!m_running && (s.pendingExams > 0 || s.pendingReports > 0));
}

QStringList TfrmBackup::detailsLines() const
{
    return m_summaryLines;
}

QStringList summaryForDisplay(const QStringList& moduleLines)
{
    static const QRegularExpression placeholder(QStringLiteral("01/01/2007 00:00:00\\s*$"));
    static const QRegularExpression single(QStringLiteral("\\b1 (exame|laudo)s\\b"));
    QStringList out;
    for (QString line : moduleLines) {
        line.replace(placeholder, QStringLiteral("nenhum"));
        line.replace(single, QStringLiteral("1 \\1"));
        out << line;
    }
    return out;
}

QString TfrmBackup::pendingCountText() const
{
    return lblExamesSemBackup->text();
}

void TfrmBackup::BackupAutomatico()
{
    if (showMessage(QStringLiteral("Backup automático inicializado... deseja continuar?"),
                    QStringLiteral("Informação"), MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    m_autoStart = true;
    exec();
    m_autoStart = false;
}

void TfrmBackup::runStep(const std::function<void()>& step, const QString& failure)
{
    if (m_running)
        return;
    {
        // The buttons come back and the window can close again on every way out of the step.
        DisabledWhile off({btnIniciarBkp, btnRestaurar, sbtFechar});
        m_running = true;
        struct Idle
        {
            bool& running;
            ~Idle() { running = false; }
        } idle{m_running};
        try {
            step();
        } catch (const std::exception& e) {
            showMessage(failure.arg(QString::fromLocal8Bit(e.what())), QStringLiteral("Backup"),
                        MsgButtons::Ok, MsgIcon::Error);
        }
    }
    AtualizaResumo();
}

void TfrmBackup::btnIniciarBkpClick()
{
    m_autoStart = false;
    m_lastBackup = BackupResult{};
    runStep([this] { m_lastBackup = m_session.runBackup(); }, QStringLiteral("O backup falhou: %1"));
    if (!m_lastBackup.ok)
        lblStatus->setText(QStringLiteral("Backup não realizado."));
}

void TfrmBackup::btnRestaurarClick()
{
    m_lastRestore = RestoreResult{};
    runStep([this] { m_lastRestore = m_session.runRestore(); }, QStringLiteral("A restauração falhou: %1"));
}

void TfrmBackup::sbtFecharClick()
{
    if (m_running)
        return;
    if (Settings && !shownOptions().store(*Settings, DeviceInfo))
        showMessage(QStringLiteral("Não foi possível gravar as opções de backup automático em %1.")
                        .arg(Settings->FileName()),
                    QStringLiteral("Backup"), MsgButtons::Ok, MsgIcon::Error);
    accept();
}

void TfrmBackup::closeEvent(QCloseEvent* event)
{
    // A copy, a module dialog or a question may be open: the window stays until it ends.
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmBackup::reject()
{
    if (!m_running)
        QDialog::reject();
}

void TfrmBackup::setStatus(const QString& text)
{
    lblStatus->setText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmBackup::setRange(int maximum)
{
    pbBackup->setRange(0, maximum);
}

void TfrmBackup::setValue(int value)
{
    pbBackup->setValue(value);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmBackup::setDetail(const QString& text)
{
    lblDetalhe->setText(text);
}

} // namespace lumetra
