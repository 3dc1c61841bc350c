#include "newexam/UfrmNovoExame.h"

#include "DisplayFormat.h"
#include "Globals.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "ScopeGuards.h"
#include "TextCodec.h"
#include "UDMedicos.h"
#include "UfrmAguarde.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

constexpr int kWidth = 760;
const char* const kStepTexts[] = {"Digitalizar Imagem", "Detectar Anéis", "Visualizar Mapa", "Gravar Exame"};
const char* const kStepNames[] = {"lblDigit", "lblDetect", "lblMapa", "lblGrava"};

// Keeps a memo to the exam column's length.
void limitMemo(QPlainTextEdit* memo)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        const QString t = memo->toPlainText();
        if (t.size() <= NewExamSession::kMemoLength)
            return;
        const QSignalBlocker block(memo);
        memo->setPlainText(t.left(NewExamSession::kMemoLength));
        memo->moveCursor(QTextCursor::End);
    });
}

} // namespace

TfrmNovoExame::TfrmNovoExame(TDMPrincipal& dm, NewExamOptions options, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_options(std::move(options)), m_session(m_options.orto)
{
    setObjectName(QStringLiteral("frmNovoExame"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QString caption = QStringLiteral("Assistente para criação do exame");
    if (m_options.orto)
        caption += QStringLiteral(" - Ortoceratologia");
    setWindowTitle(caption);
    // The patient is the one the wizard was opened for, by code, whatever the browser does.
    m_work =
        std::make_unique<NewExamWork>(dm, NewExamPatient::load(dm, m_options.patientCode), m_options.orto,
                                      m_options.clock ? *m_options.clock : m_systemClock);
    m_work->setWindow(this);
    m_work->setStudy(m_options.study);
    buildUi();
    CarregaMedicos(m_options.doctorFilterText);
    refreshClock();
    refresh();
}

TfrmNovoExame::~TfrmNovoExame() = default;

void TfrmNovoExame::buildEye(ExamEye eye, QWidget* parent)
{
    const bool right = eye == ExamEye::Right;
    const QString s = right ? QStringLiteral("D") : QStringLiteral("S");
    EyeWidgets& e = w(eye);
    e.box = new QGroupBox(right ? QStringLiteral("Olho Direito") : QStringLiteral("Olho Esquerdo"), parent);
    e.box->setObjectName(right ? QStringLiteral("gbxOlhoDireito") : QStringLiteral("gbxOlhoEsquerdo"));
    auto* grid = new QGridLayout(e.box);
    for (int i = 0; i < 4; ++i) {
        auto* arrow = new QLabel(QStringLiteral("➜"), e.box);
        arrow->setObjectName(QStringLiteral("ImgSeta%1_%2").arg(s).arg(i + 1));
        arrow->setFixedWidth(18);
        auto* mark = new QLabel(QStringLiteral("✔"), e.box);
        mark->setObjectName(QStringLiteral("ImgStep%1%2").arg(i + 1).arg(s));
        mark->setFixedWidth(18);
        mark->setStyleSheet(QStringLiteral("color: #008000; font-weight: bold;"));
        auto* label = new QLabel(QString::fromUtf8(kStepTexts[i]), e.box);
        label->setObjectName(QString::fromLatin1(kStepNames[i]) + s);
        label->setProperty("Tag", i + 1);
        label->installEventFilter(this);
        // Hidden marks keep their place, so the labels do not move as the steps advance.
        for (QLabel* keep : {arrow, mark}) {
            QSizePolicy policy = keep->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            keep->setSizePolicy(policy);
        }
        grid->addWidget(arrow, i, 0);
        grid->addWidget(mark, i, 1);
        grid->addWidget(label, i, 2);
        e.arrows[size_t(i)] = arrow;
        e.marks[size_t(i)] = mark;
        e.labels[size_t(i)] = label;
    }
    e.preview = new QLabel(e.box);
    e.preview->setObjectName(right ? QStringLiteral("Olho1") : QStringLiteral("Olho0"));
    e.preview->setFixedSize(120, 90);
    e.preview->setStyleSheet(QStringLiteral("background: black;"));
    e.preview->setAlignment(Qt::AlignCenter);
    grid->addWidget(e.preview, 0, 3, 3, 1);
    e.confidence = new QLabel(e.box);
    e.confidence->setObjectName(QStringLiteral("lblIndConf") + s);
    grid->addWidget(e.confidence, 3, 3);
    e.execute = new QPushButton(QStringLiteral("E&xecutar"), e.box);
    e.execute->setObjectName(right ? QStringLiteral("sButton2") : QStringLiteral("sButton3"));
    if (!right)
        e.execute->setText(QStringLiteral("Exec&utar"));
    connect(e.execute, &QPushButton::clicked, this, [this, eye] { ExecutaPasso(eye); });
    grid->addWidget(e.execute, 4, 0, 1, 4);

    e.panel = new QWidget(parent);
    e.panel->setObjectName(right ? QStringLiteral("pnlDireito") : QStringLiteral("pnlEsquerdo"));
    auto* pl = new QVBoxLayout(e.panel);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(new QLabel(QStringLiteral("Diagnóstico:"), e.panel));
    e.diagnosis = new QPlainTextEdit(e.panel);
    e.diagnosis->setObjectName(right ? QStringLiteral("Memo3") : QStringLiteral("Memo1"));
    pl->addWidget(e.diagnosis);
    pl->addWidget(new QLabel(QStringLiteral("Observações"), e.panel));
    e.observations = new QPlainTextEdit(e.panel);
    e.observations->setObjectName(right ? QStringLiteral("Memo4") : QStringLiteral("Memo2"));
    pl->addWidget(e.observations);
    limitMemo(e.diagnosis);
    limitMemo(e.observations);
}

void TfrmNovoExame::buildUi()
{
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* lblMedico = new QLabel(QStringLiteral("&Médico:"), this);
    lblMedico->setObjectName(QStringLiteral("lblMedico"));
    ComboMedicos = new QComboBox(this);
    ComboMedicos->setObjectName(QStringLiteral("ComboMedicos"));
    ComboMedicos->setEditable(false);
    ComboMedicos->setMinimumWidth(200);
    lblMedico->setBuddy(ComboMedicos);
    connect(ComboMedicos, &QComboBox::currentIndexChanged, this, [this] {
        const int code = ComboMedicos->currentData().toInt();
        m_session.setDoctorChosen(code > 0);
        m_work->setDoctor(code, ComboMedicos->currentText());
    });
    auto* lblPaciente = new QLabel(QStringLiteral("Paciente:"), this);
    lblPaciente->setObjectName(QStringLiteral("lblPaciente"));
    DBlblPaciente = new QLabel(m_work->patient().nome, this);
    DBlblPaciente->setObjectName(QStringLiteral("DBlblPaciente"));
    DBlblPaciente->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lblData = new QLabel(this);
    lblData->setObjectName(QStringLiteral("lblData"));
    lblHora = new QLabel(this);
    lblHora->setObjectName(QStringLiteral("lblHora"));
    top->addWidget(lblMedico);
    top->addWidget(ComboMedicos);
    top->addSpacing(12);
    top->addWidget(lblPaciente);
    top->addWidget(DBlblPaciente, 1);
    top->addWidget(lblData);
    top->addWidget(lblHora);
    root->addLayout(top);

    auto* eyes = new QHBoxLayout;
    buildEye(ExamEye::Right, this);
    buildEye(ExamEye::Left, this);
    eyes->addWidget(w(ExamEye::Right).box);
    eyes->addWidget(w(ExamEye::Left).box);
    root->addLayout(eyes);
    auto* panels = new QHBoxLayout;
    panels->addWidget(w(ExamEye::Right).panel);
    panels->addWidget(w(ExamEye::Left).panel);
    root->addLayout(panels, 1);

    auto* bottom = new QHBoxLayout;
    auto* pnlVIS = new QGroupBox(QStringLiteral("Visualização dos mapas:"), this);
    pnlVIS->setObjectName(QStringLiteral("pnlVIS"));
    auto* vis = new QHBoxLayout(pnlVIS);
    rbtAxial = new QRadioButton(QStringLiteral("&Axial"), pnlVIS);
    rbtAxial->setObjectName(QStringLiteral("rbtAxial"));
    rbtTangencial = new QRadioButton(QStringLiteral("&Tangencial"), pnlVIS);
    rbtTangencial->setObjectName(QStringLiteral("rbtTangencial"));
    rbtMultiOrto = new QRadioButton(QStringLiteral("&MultiMapas Orto"), pnlVIS);
    rbtMultiOrto->setObjectName(QStringLiteral("rbtMultiOrto"));
    vis->addWidget(rbtMultiOrto);
    vis->addWidget(rbtAxial);
    vis->addWidget(rbtTangencial);
    if (m_options.orto) {
        rbtMultiOrto->setChecked(true);
        rbtAxial->hide();
        rbtTangencial->hide();
    } else {
        rbtMultiOrto->hide();
        const QString map =
            DeviceInfo.DefaultNewExamMap ? fromWin1252(DeviceInfo.DefaultNewExamMap) : QString();
        (map == QLatin1String("Axial") ? rbtAxial : rbtTangencial)->setChecked(true);
    }
    bottom->addWidget(pnlVIS);

    auto* notice = new QGridLayout;
    auto* lblMens1 = new QLabel(QStringLiteral("Importante:"), this);
    lblMens1->setObjectName(QStringLiteral("lblMens1"));
    lblMens1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* lblMens2 = new QLabel(
        QStringLiteral("As imagens frontal e lateral somente serão impressas na primeira vez em que o "
                       "exame for visualizado, ou seja, no momento da criação do exame. Ao revê-lo as "
                       "imagens serão perdidas."),
        this);
    lblMens2->setObjectName(QStringLiteral("lblMens2"));
    lblMens2->setWordWrap(true);
    lblMens3 = new QLabel(
        QStringLiteral("Siga os passos do assistente de forma sequencial e em caso de dúvidas consulte a "
                       "nossa Ajuda que está disponível em todas as etapas deste processo."),
        this);
    lblMens3->setObjectName(QStringLiteral("lblMens3"));
    lblMens3->setWordWrap(true);
    lblMens3->setAutoFillBackground(true);
    lblMens3->setStyleSheet(QStringLiteral("background: #FFFFE1; color: black;"));
    lblMens3->hide();
    Image4 = new QLabel(QStringLiteral("?"), this);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setFixedSize(28, 35);
    Image4->setAlignment(Qt::AlignCenter);
    Image4->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold; color: #0000C0;"));
    Image4->setMouseTracking(true);
    Image4->installEventFilter(this);
    notice->addWidget(Image4, 0, 0, 2, 1);
    notice->addWidget(lblMens1, 0, 1);
    notice->addWidget(lblMens2, 1, 1);
    notice->addWidget(lblMens3, 0, 1, 2, 1);
    bottom->addLayout(notice, 1);

    btnFEC = new QPushButton(this);
    btnFEC->setObjectName(QStringLiteral("btnFEC"));
    btnFEC->setAutoDefault(false);
    connect(btnFEC, &QPushButton::clicked, this, &TfrmNovoExame::reject);
    bottom->addWidget(btnFEC, 0, Qt::AlignBottom);
    root->addLayout(bottom);

    Timer1 = new QTimer(this);
    Timer1->setInterval(12000);
    connect(Timer1, &QTimer::timeout, this, [this] { lblMens3->setVisible(!lblMens3->isVisible()); });
}

void TfrmNovoExame::CarregaMedicos(const QString& filterText)
{
    const QSignalBlocker block(ComboMedicos);
    ComboMedicos->clear();
    ComboMedicos->addItem(QString(), 0);
    int selected = 0;
    for (const CodeName& d : TDMedicos(m_dm).SelectMedicosOrderByNome()) {
        ComboMedicos->addItem(d.Nome, d.Codigo);
        if (!filterText.isEmpty() && d.Nome == filterText)
            selected = ComboMedicos->count() - 1;
    }
    ComboMedicos->setCurrentIndex(selected);
    const int code = ComboMedicos->currentData().toInt();
    m_session.setDoctorChosen(code > 0);
    m_work->setDoctor(code, ComboMedicos->currentText());
}

void TfrmNovoExame::refreshClock()
{
    const QDateTime now = m_options.clock ? m_options.clock->now() : QDateTime::currentDateTime();
    showTimes({now});
}

void TfrmNovoExame::showTimes(const QList<QDateTime>& times)
{
    // A capture's time is its exam's: "Hora: 15:36:59", or the first and the last of the four
    // captures of an orthokeratology eye.
    if (times.isEmpty())
        return;
    lblData->setText(QStringLiteral("Data: ") + display::date(times.first().date()));
    QString hora = display::time(times.first().time());
    if (times.size() > 1)
        hora += QStringLiteral(" a ") + display::time(times.last().time());
    lblHora->setText(QStringLiteral("Hora: ") + hora);
}

void TfrmNovoExame::refresh()
{
    for (const ExamEye eye : {ExamEye::Right, ExamEye::Left}) {
        EyeWidgets& e = w(eye);
        for (int tag = 1; tag <= 4; ++tag) {
            const bool reachable = m_session.labelReachable(eye, tag);
            QLabel* l = e.labels[size_t(tag - 1)];
            // A step done is green like its tick; red would read as a failure beside it.
            const bool done = m_session.checkMark(eye, tag);
            l->setStyleSheet(reachable ? QStringLiteral("color: #0000FF; text-decoration: underline;")
                             : done    ? QStringLiteral("color: #006400;")
                                       : QStringLiteral("color: #808080;"));
            l->setCursor(reachable ? Qt::PointingHandCursor : Qt::ArrowCursor);
            l->setProperty("reachable", reachable);
            e.marks[size_t(tag - 1)]->setVisible(m_session.checkMark(eye, tag));
            e.arrows[size_t(tag - 1)]->setVisible(m_session.arrowStep(eye) == tag);
        }
        e.execute->setEnabled(m_session.executeEnabled(eye));
        e.panel->setVisible(m_session.memosVisible());
        e.diagnosis->setReadOnly(!m_session.memosEditable(eye));
        e.observations->setReadOnly(!m_session.memosEditable(eye));
        e.diagnosis->setEnabled(m_session.memosEditable(eye));
        e.observations->setEnabled(m_session.memosEditable(eye));
    }
    ComboMedicos->setEnabled(m_session.doctorListEnabled());
    if (m_session.closeMode() == CloseMode::Cancelar) {
        btnFEC->setText(QStringLiteral("&Cancelar"));
        btnFEC->setToolTip(QStringLiteral("Cancelar exame"));
    } else {
        btnFEC->setText(QStringLiteral("&Fechar"));
        btnFEC->setToolTip(QStringLiteral("Fechar tela do assistente de exame"));
    }
    btnFEC->setEnabled(m_session.canClose());
    setFixedSize(kWidth, m_session.height());
}

void TfrmNovoExame::showPreview(ExamEye eye)
{
    QImage image;
    image.loadFromData(m_work->preview(eye), "BMP");
    QLabel* p = w(eye).preview;
    if (image.isNull()) {
        p->setPixmap(QPixmap());
        return;
    }
    p->setPixmap(QPixmap::fromImage(image.scaled(120, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TfrmNovoExame::runStep(ExamEye eye, int step)
{
    EyeWidgets& e = w(eye);
    switch (step) {
    case 1: {
        const bool ok = m_work->capture(eye);
        showPreview(eye);
        e.confidence->clear();
        if (ok)
            showTimes(m_work->captureTimes(eye));
        return ok;
    }
    case 2: {
        bool ok;
        {
            WaitWindowScope wait;
            ok = m_work->detect(eye);
        }
        const QList<double> indices = m_work->confidence(eye);
        QStringList values;
        for (double v : indices)
            values.append(display::confidenceValue(v));
        const bool low = ok && !indices.isEmpty() &&
                         *std::min_element(indices.begin(), indices.end()) < DeviceInfo.ConfidenceIndex;
        e.confidence->setText(ok ? display::confidenceLabel() + QStringLiteral(": ") +
                                       values.join(QStringLiteral(", "))
                                 : QString());
        e.confidence->setStyleSheet(low ? QStringLiteral("color: #C00000; font-weight: bold;") : QString());
        return ok;
    }
    case 3: {
        // The wait window stays while the module computes the map and goes as soon as the
        // module's own window runs its event loop (the first moment a timer can fire).
        WaitWindowScope wait;
        QPointer<TfrmAguarde> shown = wait.window();
        QTimer::singleShot(0, this, [shown] {
            if (shown)
                shown->hide();
        });
        return m_work->showMap(eye, m_options.orto
                                        ? FirstMap::MultiOrto
                                        : (rbtAxial->isChecked() ? FirstMap::Axial : FirstMap::Tangencial));
    }
    case 4: {
        bool ok;
        {
            WaitWindowScope wait;
            ok = m_work->save(eye, e.diagnosis->toPlainText(), e.observations->toPlainText());
        }
        if (!ok)
            return false;
        if (m_options.onSaved)
            m_options.onSaved(m_work->lastSave(), ComboMedicos->currentText());
        QList<QDateTime> saved;
        for (const SavedExam& x : m_work->lastSave().exams)
            saved.append(x.when);
        showTimes(saved);
        showMessage(QStringLiteral("Exame gravado com sucesso"), QStringLiteral("Informação"), MsgButtons::Ok,
                    MsgIcon::Information);
        return true;
    }
    default:
        return false;
    }
}

void TfrmNovoExame::ExecutaPasso(ExamEye eye)
{
    const StepRefusal refusal = m_session.begin(eye);
    if (refusal == StepRefusal::NoDoctor) {
        showMessage(QStringLiteral("Selecione um médico responsável pelo exame."), QStringLiteral("Erro"),
                    MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    if (refusal != StepRefusal::None)
        return;
    refresh();
    const int step = m_session.step(eye);
    bool ok = false;
    try {
        ok = runStep(eye, step);
    } catch (const std::exception& err) {
        showMessage(QStringLiteral("A etapa \"%1\" não pôde ser concluída:\r\n%2")
                        .arg(QString::fromUtf8(kStepTexts[step - 1]), QString::fromUtf8(err.what())),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        ok = false;
    }
    m_session.finish(eye, ok);
    refresh();
    if (const QScreen* screen = this->screen()) {
        const QRect r = screen->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
}

void TfrmNovoExame::lblClick(ExamEye eye, int tag)
{
    if (m_session.labelClicked(eye, tag))
        ExecutaPasso(eye);
}

void TfrmNovoExame::reject()
{
    // No closing while a step runs: a module dialog or a message box may be open over it.
    if (!m_session.canClose())
        return;
    if (m_session.closeNeedsQuestion() &&
        showMessage(QStringLiteral("Tem certeza que deseja cancelar o exame?"), QStringLiteral("Informação"),
                    MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    Timer1->stop();
    QDialog::reject();
}

void TfrmNovoExame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showHelp(kNewExamHelpContext);
        return;
    }
    // Esc reaches reject() through QDialog, on the press only: the release that closed a
    // capture dialog does nothing here.
    QDialog::keyPressEvent(event);
}

void TfrmNovoExame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Timer1->start();
    ComboMedicos->setFocus();
}

bool TfrmNovoExame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image4 && event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        lblMens3->setVisible(p.x() >= 6 && p.x() <= 22 && p.y() >= 6 && p.y() <= 29);
        return false;
    }
    if (watched == Image4 && event->type() == QEvent::Leave) {
        lblMens3->hide();
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && label->property("Tag").isValid()) {
            const ExamEye eye =
                label->objectName().endsWith(QLatin1Char('D')) ? ExamEye::Right : ExamEye::Left;
            lblClick(eye, label->property("Tag").toInt());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void openNewExamWizard(TDMPrincipal& dm, NewExamOptions options, QWidget* parent)
{
    TfrmNovoExame window(dm, std::move(options), parent);
    window.exec();
}

} // namespace lumetra
