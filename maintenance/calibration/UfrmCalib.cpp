#include "calibration/UfrmCalib.h"

#include "calibration/CalibrationDate.h"
#include "calibration/CalibratorPictures.h"

#include "DisplayFormat.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "ModuleFailure.h"
#include "ScopeGuards.h"
#include "UBIniSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumetra {

TfrmCalib* frmCalib = nullptr;

namespace {

const QString kInformacao = QStringLiteral("Informação");

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(30);
    return b;
}

/// Holds the window's buttons off and its closing back while a step runs (a module window or a
/// message box may be open over it); restored on every path.
class StepScope
{
public:
    StepScope(bool& busy, std::initializer_list<QWidget*> widgets) : m_busy(busy), m_disabled(widgets)
    {
        m_busy = true;
    }
    ~StepScope() { m_busy = false; }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    bool& m_busy;
    DisabledWhile m_disabled;
};

QString coefficientText(const std::vector<RingFit>& rings, size_t k, bool slope)
{
    if (k >= rings.size())
        return QStringLiteral("—");
    return display::number(slope ? rings[k].b : rings[k].a, 4);
}

QString signedDioptres(double d)
{
    const QString text = display::number(d, 2);
    return text.startsWith(u'-') ? text : QStringLiteral("+") + text;
}

} // namespace

TfrmCalib::TfrmCalib(TBIniSettings& settings, TInfosVK& info, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_info(info),
      // CalibratorType, not the settings' cache: a choice made in an earlier opening of this run
      // is stored there and in TIPOCALIBRADOR, which the cache does not re-read.
      m_session(info.CalibratorType == 0 ? CalibratorKind::Square : CalibratorKind::Circular)
{
    setObjectName(QStringLiteral("frmCalib"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Calibração"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", kCalibrationHelpContext);

    m_place.captureModule = settings.captureModule();
    m_place.processingModule = settings.processingModule();
    m_place.calibrationDir = settings.calibrationDir();
    m_ultimaCalibracao = settings.lastCalibration();

    // The calibrators.
    m_pnlCalibQuad = new QWidget(this);
    m_pnlCalibQuad->setObjectName(QStringLiteral("pnlCalibQuad"));
    m_square = new SquareCalibratorPicture(m_pnlCalibQuad);
    m_square->setObjectName(QStringLiteral("imgCalibQuad"));
    auto* quadLayout = new QVBoxLayout(m_pnlCalibQuad);
    quadLayout->setContentsMargins(0, 0, 0, 0);
    quadLayout->addWidget(m_square);

    m_pnlCalibRedondo = new QWidget(this);
    m_pnlCalibRedondo->setObjectName(QStringLiteral("pnlCalibRedondo"));
    m_disc = new DiscCalibratorPicture(m_pnlCalibRedondo);
    m_disc->setObjectName(QStringLiteral("imgCalibRedondo"));
    auto* hint = new QLabel(QStringLiteral("Gire o calibrador manualmente para alternar de esfera."),
                            m_pnlCalibRedondo);
    hint->setObjectName(QStringLiteral("lblGireCalibrador"));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    auto* roundLayout = new QVBoxLayout(m_pnlCalibRedondo);
    roundLayout->setContentsMargins(0, 0, 0, 0);
    roundLayout->addWidget(m_disc, 1);
    roundLayout->addWidget(hint);

    // The current sphere and the last calibration.
    m_lblRaio = new QLabel(QStringLiteral("7,73"), this);
    m_lblRaio->setObjectName(QStringLiteral("lblRaio"));
    m_lblRaio->setAlignment(Qt::AlignCenter);
    QFont big = m_lblRaio->font();
    big.setPointSize(36);
    big.setBold(true);
    m_lblRaio->setFont(big);
    auto* lblMm = new QLabel(QStringLiteral("Raio da esfera (mm)"), this);
    lblMm->setAlignment(Qt::AlignCenter);
    m_lblUltimaCalib = new QLabel(this);
    m_lblUltimaCalib->setObjectName(QStringLiteral("lblUltimaCalib"));
    m_lblUltimaCalib->setAlignment(Qt::AlignCenter);
    m_lblEstado = new QLabel(this);
    m_lblEstado->setObjectName(QStringLiteral("lblEstado"));
    m_lblEstado->setWordWrap(true);
    m_lblEstado->setAlignment(Qt::AlignCenter);

    m_rgpTpCalib = new QGroupBox(QStringLiteral("Tipo de Calibrador"), this);
    m_rgpTpCalib->setObjectName(QStringLiteral("rgpTpCalib"));
    auto* typeLayout = new QHBoxLayout(m_rgpTpCalib);
    for (int i = 0; i < 2; ++i) {
        m_rbCalib[i] = new QRadioButton(QStringLiteral("Calibrador %1").arg(i + 1), m_rgpTpCalib);
        m_rbCalib[i]->setObjectName(QStringLiteral("rbCalibrador%1").arg(i + 1));
        typeLayout->addWidget(m_rbCalib[i]);
        connect(m_rbCalib[i], &QRadioButton::clicked, this, [this, i] {
            if (int(m_session.calibrator()) != i)
                rgpTpCalibClick(i);
        });
    }

    m_sbtProcEsf = button("sbtProcEsf", kProcessCaption, this);
    m_sbtProcEsf->setDefault(true);
    m_sbtPrev = button("sbtPrev", QStringLiteral("Esfera anterior"), this);
    m_sbtNext = button("sbtNext", QStringLiteral("Próxima esfera"), this);
    m_btnAjuda = button("btnAjuda", QStringLiteral("Ajuda"), this);
    // F1 opens the help; the button takes no focus, so Enter never presses it by surprise.
    m_btnAjuda->setFocusPolicy(Qt::NoFocus);
    m_btnAjuda->setAutoDefault(false);
    m_btnFechar = button("btnFechar", QStringLiteral("Fechar"), this);
    m_btnFechar->setToolTip(QStringLiteral("Fechar a tela de calibração"));
    connect(m_sbtProcEsf, &QPushButton::clicked, this, &TfrmCalib::sbtProcEsfClick);
    connect(m_sbtPrev, &QPushButton::clicked, this, &TfrmCalib::sbtPrevClick);
    connect(m_sbtNext, &QPushButton::clicked, this, &TfrmCalib::sbtNextClick);
    connect(m_btnAjuda, &QPushButton::clicked, this, &TfrmCalib::btnAjudaClick);
    connect(m_btnFechar, &QPushButton::clicked, this, &TfrmCalib::close);

    // What saving would change, once the four spheres are measured.
    m_grpResumo = new QGroupBox(QStringLiteral("Resumo da calibração"), this);
    m_grpResumo->setObjectName(QStringLiteral("grpResumo"));
    m_tblResumo = new QTableWidget(0, 6, m_grpResumo);
    m_tblResumo->setObjectName(QStringLiteral("tblResumo"));
    m_tblResumo->setHorizontalHeaderLabels({QStringLiteral("Anel"), QStringLiteral("a anterior"),
                                            QStringLiteral("b anterior"), QStringLiteral("a novo"),
                                            QStringLiteral("b novo"), QStringLiteral("Resíduo (mm)")});
    m_tblResumo->verticalHeader()->hide();
    m_tblResumo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tblResumo->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_lblVariacao = new QLabel(m_grpResumo);
    m_lblVariacao->setObjectName(QStringLiteral("lblVariacao"));
    m_lblVariacao->setWordWrap(true);
    auto* summaryLayout = new QVBoxLayout(m_grpResumo);
    summaryLayout->addWidget(m_tblResumo, 1);
    summaryLayout->addWidget(m_lblVariacao);

    auto* side = new QVBoxLayout;
    side->addWidget(lblMm);
    side->addWidget(m_lblRaio);
    side->addWidget(m_lblUltimaCalib);
    side->addWidget(m_rgpTpCalib);
    side->addWidget(m_sbtProcEsf);
    auto* moves = new QHBoxLayout;
    moves->addWidget(m_sbtPrev);
    moves->addWidget(m_sbtNext);
    side->addLayout(moves);
    side->addWidget(m_lblEstado);
    side->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_btnAjuda);
    bottom->addWidget(m_btnFechar);
    side->addLayout(bottom);

    auto* pictures = new QVBoxLayout;
    pictures->addWidget(m_pnlCalibQuad);
    pictures->addWidget(m_pnlCalibRedondo);
    auto* top = new QHBoxLayout;
    top->addLayout(pictures, 3);
    top->addLayout(side, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 3);
    layout->addWidget(m_grpResumo, 2);
    resize(760, 640);

    m_timer.setInterval(kTurnDuration_ms);
    connect(&m_timer, &QTimer::timeout, this, &TfrmCalib::TimerTimer);
    refresh();
}

TfrmCalib::~TfrmCalib()
{
    if (frmCalib == this)
        frmCalib = nullptr;
}

void TfrmCalib::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmCalib::FormShow()
{
    m_session.show();
    m_disc->stop();
    m_lblUltimaCalib->setText(
        QStringLiteral("Última calibração: %1").arg(lastCalibrationCaption(m_ultimaCalibracao)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    refresh();
    // A damaged calibration stops every capture: this window is where it is made good again.
    const CoefficientFileCheck coef = checkCoefficientFile(m_place.calibrationDir, m_info.RingCount);
    if (coef.state == CoefficientFileCheck::State::Bad)
        QTimer::singleShot(0, this, [message = coef.message] {
            showMessage(message +
                            QStringLiteral("\r\n\r\nProcesse as quatro esferas e salve a calibração para "
                                           "calibrar o aparelho novamente."),
                        QStringLiteral("Calibração"), MsgButtons::Ok, MsgIcon::Warning);
        });
}

void TfrmCalib::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmCalib::reject()
{
    // Every way of closing (Fechar, the title bar, Esc) comes here.
    if (m_busy)
        return;
    if (m_session.anyMeasuredInSession() &&
        showMessage(
            QStringLiteral(
                "As esferas medidas nesta calibração não foram salvas.\r\nDeseja fechar mesmo assim?"),
            QStringLiteral("Atenção"), MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    QDialog::reject();
}

void TfrmCalib::sbtProcEsfClick()
{
    if (m_busy)
        return;
    if (m_session.esferaAtual() <= 4)
        processSphere();
    else
        saveCalibration();
}

void TfrmCalib::processSphere()
{
    SphereResult result;
    {
        StepScope step(m_busy, {m_sbtProcEsf, m_sbtPrev, m_sbtNext, m_rgpTpCalib, m_btnFechar});
        try {
            result = measureSphere(static_cast<QWidget*>(this), m_session.esferaAtual(), m_place, m_info);
        } catch (const std::exception& e) {
            result = SphereResult{};
            result.outcome = SphereOutcome::BadResult;
            result.message =
                QStringLiteral("Esfera não processada: %1").arg(QString::fromLocal8Bit(e.what()));
        }
        if (result.outcome == SphereOutcome::CaptureModuleMissing ||
            result.outcome == SphereOutcome::ProcessingModuleMissing)
            reportModuleFailure(QString(), result.action, result.modulePath,
                                fatalModuleMessage(result.errorCode));
        else if (result.outcome != SphereOutcome::Measured && !result.message.isEmpty())
            showMessage(result.message, kInformacao, MsgButtons::Ok, MsgIcon::Warning);
    }
    if (result.outcome == SphereOutcome::Measured) {
        m_session.sphereMeasured(result.measurement);
        startTurn();
    }
    refresh();
}

void TfrmCalib::saveCalibration()
{
    bool saved = false;
    {
        StepScope step(m_busy, {m_sbtProcEsf, m_sbtPrev, m_sbtNext, m_rgpTpCalib, m_btnFechar});
        const CalibrationFit fit = m_session.fit(m_info.RingCount);
        QString error = fit.error;
        const QDateTime when = now();
        bool written = false;
        try {
            written =
                fit.ok && lumetra::saveCalibration(m_place.calibrationDir, fit, m_settings, when, &error);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (written) {
            m_ultimaCalibracao = formatCalibrationDate(when);
            m_lblUltimaCalib->setText(QStringLiteral("Última calibração: %1").arg(m_ultimaCalibracao));
            showMessage(kCalibrationSucceeded, kInformacao, MsgButtons::Ok, MsgIcon::Information);
            saved = true;
        } else {
            // The window stays open: the operator can measure again and retry.
            showMessage(kCalibrationFailed + QStringLiteral("\r\n") + error, kInformacao, MsgButtons::Ok,
                        MsgIcon::Warning);
        }
    }
    if (saved)
        accept();
    else
        refresh();
}

void TfrmCalib::sbtNextClick()
{
    if (m_busy || !m_sbtNext->isEnabled())
        return;
    m_session.next();
    startTurn();
    refresh();
}

void TfrmCalib::sbtPrevClick()
{
    if (m_busy || !m_sbtPrev->isEnabled())
        return;
    m_session.previous();
    startTurn();
    refresh();
}

void TfrmCalib::rgpTpCalibClick(int index)
{
    if (m_busy)
        return;
    const QString value = QString::number(index == 0 ? 0 : 1);
    m_settings.WriteValue(QStringLiteral("Str"), QStringLiteral("OPCOES"), QStringLiteral("TIPOCALIBRADOR"),
                          value);
    m_info.CalibratorType = uint8_t(index == 0 ? 0 : 1);
    m_session.calibratorChanged(index == 0 ? CalibratorKind::Square : CalibratorKind::Circular);
    m_timer.stop();
    m_disc->stop();
    refresh();
}

void TfrmCalib::TimerTimer()
{
    m_timer.stop();
    m_session.timerFired();
    m_disc->stop();
    refresh();
}

void TfrmCalib::btnAjudaClick()
{
    showHelp(kCalibrationHelpContext);
}

void TfrmCalib::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        showHelp(kCalibrationHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCalib::startTurn()
{
    m_disc->loadTurn(m_session.loadedTurn());
    if (m_session.turnPlaying())
        m_disc->play(kTurnDuration_ms);
    if (m_session.timerRunning())
        m_timer.start();
}

void TfrmCalib::refresh()
{
    const bool square = m_session.calibrator() == CalibratorKind::Square;
    m_pnlCalibQuad->setVisible(square);
    m_pnlCalibRedondo->setVisible(!square);
    m_rbCalib[0]->setChecked(square);
    m_rbCalib[1]->setChecked(!square);
    const CalibratorView view = calibratorView(m_session);
    m_square->setView(view);
    m_disc->setView(view);
    m_lblRaio->setText(m_session.radiusText());

    m_sbtProcEsf->setText(m_session.processCaption());
    m_sbtProcEsf->setEnabled(!m_busy && m_session.processEnabled());
    m_sbtPrev->setEnabled(!m_busy && m_session.previousEnabled());
    m_sbtNext->setEnabled(!m_busy && m_session.nextEnabled());
    m_rgpTpCalib->setEnabled(!m_busy && m_session.calibratorChoiceEnabled());
    m_btnFechar->setEnabled(!m_busy);

    QString state;
    if (m_session.esferaAtual() <= 4) {
        state = QStringLiteral("Esfera %1 de 4").arg(m_session.esferaAtual());
    } else if (!m_session.canSave()) {
        QStringList missing;
        for (int s : m_session.missingSpheres())
            missing << QString::number(s);
        state = QStringLiteral("Para salvar, meça nesta calibração a(s) esfera(s) %1.")
                    .arg(missing.join(QStringLiteral(", ")));
    }
    m_lblEstado->setText(state);
    refreshSummary();
    // While a sphere is processed its buttons are off and the focus falls through to "Ajuda";
    // back on the next step's button, Enter goes on with the calibration instead of opening help.
    if (!m_busy && (!focusWidget() || focusWidget() == m_btnAjuda || !focusWidget()->isEnabled())) {
        if (m_sbtProcEsf->isEnabled())
            m_sbtProcEsf->setFocus(Qt::OtherFocusReason);
        else if (m_sbtNext->isEnabled())
            m_sbtNext->setFocus(Qt::OtherFocusReason);
        else
            m_btnFechar->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmCalib::refreshSummary()
{
    m_tblResumo->setRowCount(0);
    if (!m_session.canSave()) {
        m_lblVariacao->setStyleSheet(QString());
        m_lblVariacao->setText(
            QStringLiteral("Meça as quatro esferas para ver o que a nova calibração muda."));
        return;
    }
    const CalibrationFit fit = m_session.fit(m_info.RingCount);
    if (!fit.ok) {
        m_lblVariacao->setStyleSheet(QStringLiteral("color: #c00000;"));
        m_lblVariacao->setText(QStringLiteral("Esta calibração não pode ser salva: %1").arg(fit.error));
        return;
    }
    std::vector<RingFit> old;
    QFile file(QDir(m_place.calibrationDir).filePath(kCoefficientFileName));
    if (file.open(QIODevice::ReadOnly) && !parseCoefficients(file.readAll(), old, nullptr))
        old.clear();
    m_tblResumo->setRowCount(int(fit.rings.size()));
    for (size_t k = 0; k < fit.rings.size(); ++k) {
        const QStringList cells = {QString::number(k + 1),
                                   coefficientText(old, k, false),
                                   coefficientText(old, k, true),
                                   coefficientText(fit.rings, k, false),
                                   coefficientText(fit.rings, k, true),
                                   display::number(fit.rings[k].residual_mm, 4)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_tblResumo->setItem(int(k), c, item);
        }
    }
    const PowerChange change = predictedPowerChange(old, fit.rings, 7.8);
    m_lblVariacao->setStyleSheet(QString());
    m_lblVariacao->setText(
        QStringLiteral("Variação prevista da potência numa esfera de 7.80 mm: %1 D em média "
                       "(de %2 a %3 D nos anéis).")
            .arg(signedDioptres(change.mean_D), signedDioptres(change.min_D), signedDioptres(change.max_D)));
}

} // namespace lumetra
