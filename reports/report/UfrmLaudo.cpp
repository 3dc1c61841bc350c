#include "report/UfrmLaudo.h"

#include "report/PhraseGroups.h"
#include "report/UfrmLauRelat.h"

#include "HelpHook.h"
#include "MessageService.h"
#include "UBMapOperation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumetra::report {

namespace {

constexpr int kHelpContext = 25;
const QColor kEditing(255, 255, 230);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

void setBackground(QPlainTextEdit* edit, const QColor& colour)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
}

QString treeCaption(Box box)
{
    switch (box) {
    case Box::CE:
        return QStringLiteral("Textos para Condições do Exame");
    case Box::OD:
        return QStringLiteral("Textos para o Olho Direito");
    case Box::OS:
        return QStringLiteral("Textos para o Olho Esquerdo");
    case Box::CO:
        return QStringLiteral("Textos para a Conclusão");
    case Box::CM:
        break;
    }
    return QStringLiteral("Textos Padrão");
}

const char* boxObjectName(Box box)
{
    switch (box) {
    case Box::CE:
        return "reCE";
    case Box::OD:
        return "reOD";
    case Box::OS:
        return "reOS";
    case Box::CO:
        return "reCO";
    case Box::CM:
        break;
    }
    return "reCM";
}

} // namespace

TfrmLaudo::TfrmLaudo(const ReportEnvironment& env, ReportContext& context, QWidget* parent)
    : QDialog(parent), m_env(env), m_context(context)
{
    setObjectName(QStringLiteral("frmLaudo"));
    setWindowTitle(QStringLiteral("Laudo"));
    setProperty("helpContext", kHelpContext);

    auto* outer = new QVBoxLayout(this);
    lblNome = new QLabel(this);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    QFont title = lblNome->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.3);
    lblNome->setFont(title);
    outer->addWidget(lblNome);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    lblCaixaSelec = new QLabel(QStringLiteral("Textos Padrão"), this);
    lblCaixaSelec->setObjectName(QStringLiteral("lblCaixaSelec"));
    trwLaudo = new QTreeWidget(this);
    trwLaudo->setObjectName(QStringLiteral("trwLaudo"));
    trwLaudo->setHeaderHidden(true);
    trwLaudo->setMinimumWidth(320);
    left->addWidget(lblCaixaSelec);
    left->addWidget(trwLaudo, 1);
    body->addLayout(left, 2);

    auto* boxes = new QVBoxLayout;
    for (Box b : kAllBoxes) {
        auto* caption = new QLabel(boxCaption(b), this);
        QFont f = caption->font();
        f.setBold(true);
        caption->setFont(f);
        auto* edit = new QPlainTextEdit(this);
        edit->setObjectName(QString::fromLatin1(boxObjectName(b)));
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        edit->viewport()->installEventFilter(this);
        edit->installEventFilter(this);
        setBackground(edit, Qt::white);
        m_boxes[int(b)] = edit;
        m_captions[int(b)] = caption;
        boxes->addWidget(caption);
        boxes->addWidget(edit, b == Box::OD || b == Box::OS ? 3 : 2);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, b] { boxTextChanged(b); });
        if (b == Box::OS) {
            chkMesmoLau = new QCheckBox(QStringLiteral("Mesmo laudo para ambos os olhos"), this);
            chkMesmoLau->setObjectName(QStringLiteral("chkMesmoLau"));
            boxes->addWidget(chkMesmoLau);
            connect(chkMesmoLau, &QCheckBox::toggled, this, [this](bool on) { m_session.setSameReport(on); });
        }
    }
    body->addLayout(boxes, 5);

    auto* buttons = new QHBoxLayout;
    btnAjuda = new QPushButton(QStringLiteral("Ajuda"), this);
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    btnAjuda->setToolTip(QStringLiteral("Ajuda"));
    btnImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
    btnVisualizar = new QPushButton(QStringLiteral("Vi&sualizar Impressão"), this);
    btnVisualizar->setObjectName(QStringLiteral("btnVisualizar"));
    btnSalvar = new QPushButton(QStringLiteral("Salvar Laudo"), this);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnFechar = new QPushButton(QStringLiteral("Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    for (QPushButton* b : {btnAjuda, btnImprimir, btnVisualizar, btnSalvar, btnFechar})
        b->setAutoDefault(false);
    buttons->addWidget(btnAjuda);
    buttons->addStretch(1);
    buttons->addWidget(btnImprimir);
    buttons->addWidget(btnVisualizar);
    buttons->addWidget(btnSalvar);
    buttons->addWidget(btnFechar);
    outer->addLayout(buttons);

    connect(btnAjuda, &QPushButton::clicked, this, [] { showHelp(kHelpContext); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { btnVisualizarClick(); });
    connect(btnSalvar, &QPushButton::clicked, this, [this] { btnSalvarClick(); });
    connect(btnFechar, &QPushButton::clicked, this, [this] { btnFecharClick(); });
    connect(trwLaudo, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { trwLaudoDblClick(item); });
    connect(trwLaudo, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_current != Box::CM) {
            colour(m_current);
            setBackground(box(m_current), kEditing);
        }
    });
    setWindowState(Qt::WindowMaximized);
}

TfrmLaudo::~TfrmLaudo() = default;

void TfrmLaudo::showComposed(const ComposedReport& composed)
{
    m_session.startNew(composed, m_context.doctorName());
    m_session.setIdentity(m_context.patientBirthDate(), m_context.doctorCrm());
    m_current = m_lastLeft = Box::CM;
    lblNome->setText(QStringLiteral("Edição de Laudo  ") + m_context.patientName());
    trwLaudo->clear();
    chkMesmoLau->setChecked(false);
    refreshBoxes();
    applyState();
}

bool TfrmLaudo::AbreLaudo(int reportCode)
{
    lblNome->setText(QStringLiteral("Edição de Laudo  ") + m_context.patientName());
    trwLaudo->clear();
    const OpenedReport opened = openReport(*m_env.dm, m_env.reportsDir, m_context.patientCode(), reportCode);
    if (!opened.ok) {
        m_session.clear();
        applyState();
        return false;
    }
    m_session.startOpened(opened);
    m_session.setIdentity(m_context.patientBirthDate(), readDoctorCrm(*m_env.dm, opened.doctorCode));
    if (m_env.printMaps) {
        TBMapOperation local;
        m_session.setEyes(measureStoredExams(*m_env.dm, m_env.exam ? *m_env.exam : local, m_env.examsDir,
                                             m_context.patientCode(), opened.entry.medidaOD,
                                             opened.entry.medidaOS, m_env.params, opened.map));
    }
    refreshBoxes();
    applyState();
    return true;
}

void TfrmLaudo::applyState()
{
    const bool editable = m_session.editable();
    trwLaudo->setVisible(editable);
    lblCaixaSelec->setVisible(editable);
    trwLaudo->setEnabled(editable);
    lblCaixaSelec->setEnabled(editable);
    chkMesmoLau->setVisible(editable);
    chkMesmoLau->setEnabled(editable && m_session.boxEnabled(Box::OD) && m_session.boxEnabled(Box::OS));
    btnSalvar->setVisible(editable);
    for (Box b : kAllBoxes) {
        const bool on = m_session.boxEnabled(b);
        m_boxes[int(b)]->setReadOnly(!on);
        m_boxes[int(b)]->setEnabled(on || m_session.mode() == ReportSession::Mode::Opened ||
                                    (m_session.saved() && !m_session.text(b).isEmpty()));
        m_captions[int(b)]->setEnabled(m_boxes[int(b)]->isEnabled());
    }
    const bool hasReport = m_session.mode() != ReportSession::Mode::Empty;
    btnImprimir->setEnabled(hasReport);
    btnVisualizar->setEnabled(hasReport);
}

void TfrmLaudo::refreshBoxes()
{
    m_updating = true;
    for (Box b : kAllBoxes) {
        if (m_boxes[int(b)]->toPlainText() != m_session.text(b))
            m_boxes[int(b)]->setPlainText(m_session.text(b));
    }
    m_updating = false;
    for (Box b : kAllBoxes)
        colour(b);
}

void TfrmLaudo::boxTextChanged(Box b)
{
    if (m_updating)
        return;
    const QString typed = m_boxes[int(b)]->toPlainText();
    const QChar bad = firstUnencodable(typed);
    if (!bad.isNull() || !m_session.setText(b, typed)) {
        m_updating = true;
        const int cursor = m_boxes[int(b)]->textCursor().position();
        m_boxes[int(b)]->setPlainText(m_session.text(b));
        QTextCursor c = m_boxes[int(b)]->textCursor();
        c.setPosition(qMin<int>(cursor, m_session.text(b).size()));
        m_boxes[int(b)]->setTextCursor(c);
        m_updating = false;
        if (!bad.isNull())
            showMessage(
                QStringLiteral("O caractere \"%1\" não pode ser gravado no laudo e foi recusado.").arg(bad),
                QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    }
    colour(b);
}

void TfrmLaudo::colour(Box b)
{
    QPlainTextEdit* edit = m_boxes[int(b)];
    int selected = 0;
    if (b == m_current && trwLaudo->currentItem()) {
        QTreeWidgetItem* item = trwLaudo->currentItem();
        QTreeWidgetItem* top = item->parent() ? item->parent() : item;
        selected = trwLaudo->indexOfTopLevelItem(top) + 1;
    }
    // Colours go into the document's character formats (adjacent placeholders such as
    // "#14##15#" each keep theirs); the text itself, and so the session, is untouched.
    const bool wasUpdating = m_updating;
    m_updating = true;
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setForeground(edit->palette().color(QPalette::Text));
    all.mergeCharFormat(plain);
    for (const Placeholder& p : placeholders(edit->toPlainText())) {
        if (p.number < 1 || p.number > 18)
            continue;
        QTextCursor c(edit->document());
        c.setPosition(int(p.start));
        c.setPosition(int(p.start + p.length), QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setForeground(p.number == selected ? kRed : kBlue);
        c.mergeCharFormat(f);
    }
    m_updating = wasUpdating;
}

void TfrmLaudo::selectBox(Box b)
{
    if (b == Box::CM) {
        for (Box x : {Box::CE, Box::OD, Box::OS, Box::CO})
            setBackground(box(x), Qt::white);
        colour(m_lastLeft);
        return;
    }
    m_current = b;
    lblCaixaSelec->setText(treeCaption(b));
    for (Box x : {Box::CE, Box::OD, Box::OS, Box::CO})
        setBackground(box(x), x == b ? kEditing : QColor(Qt::white));
    buildTree();
    colour(m_lastLeft);
    colour(b);
}

void TfrmLaudo::buildTree()
{
    trwLaudo->clear();
    if (!m_env.dm || m_current == Box::CM)
        return;
    const PhraseTree tree = readPhraseTree(*m_env.dm, m_current);
    for (int g = 0; g < tree.groups.size(); ++g) {
        auto* group = new QTreeWidgetItem(trwLaudo, {phraseGroupCaption(m_current, g + 1)});
        for (const Phrase& p : tree.groups.at(g)) {
            auto* node = new QTreeWidgetItem(group, {p.caption()});
            node->setData(0, Qt::UserRole, p.codigo);
            node->setData(0, Qt::UserRole + 1, p.texto);
        }
    }
}

void TfrmLaudo::trwLaudoDblClick(QTreeWidgetItem* item)
{
    if (!item || !item->parent() || m_current == Box::CM)
        return;
    const int group = trwLaudo->indexOfTopLevelItem(item->parent()) + 1;
    m_session.fillPlaceholder(m_current, group, item->data(0, Qt::UserRole + 1).toString());
    refreshBoxes();
}

bool TfrmLaudo::eventFilter(QObject* watched, QEvent* event)
{
    for (Box b : kAllBoxes) {
        QPlainTextEdit* edit = m_boxes[int(b)];
        if (!edit || (watched != edit && watched != edit->viewport()))
            continue;
        if (event->type() == QEvent::MouseButtonPress && edit->isEnabled())
            selectBox(b);
        else if (event->type() == QEvent::FocusOut && watched == edit && b != Box::CM)
            m_lastLeft = b;
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmLaudo::stopOnUnfilled(const QString& action)
{
    const QList<UnfilledBox> unfilled = m_session.unfilled();
    if (unfilled.isEmpty())
        return false;
    showMessage(unfilledMessage(unfilled, action), QStringLiteral("Informação"), MsgButtons::Ok,
                MsgIcon::Information);
    // Back to the first box to fill, its phrases in the tree.
    const Box first = unfilled.first().box;
    if (m_session.boxEnabled(first)) {
        selectBox(first);
        box(first)->setFocus();
    }
    return true;
}

void TfrmLaudo::btnSalvarClick()
{
    if (!m_session.editable() || !m_env.dm)
        return;
    if (stopOnUnfilled(QStringLiteral("salvar o laudo")))
        return;
    btnSalvar->setEnabled(false); // a second press while saving cannot make a second report
    const bool saved =
        m_session.save(*m_env.dm, m_env.reportsDir, m_context.patientCode(), QDateTime::currentDateTime());
    btnSalvar->setEnabled(true);
    if (saved)
        trwLaudo->clear();
    applyState();
}

ReportPageData TfrmLaudo::pageData() const
{
    ReportPageData d = m_session.pageData(m_context.patientName(), QDateTime::currentDateTime());
    loadClinic(d, m_env.rootDir, m_env.clinicName, m_env.clinicAddress, m_env.clinicCityState,
               m_env.clinicPhone);
    d.printMaps = m_env.printMaps;
    d.mapStep_D = m_env.mapStep_D;
    return d;
}

void TfrmLaudo::btnVisualizarClick()
{
    if (stopOnUnfilled(QStringLiteral("visualizar a impressão")))
        return;
    TfrmLauRelat(pageData()).preview(this);
}

void TfrmLaudo::btnImprimirClick()
{
    if (stopOnUnfilled(QStringLiteral("imprimir o laudo")))
        return;
    const ReportPageData page = pageData();
    if (const QStringList overflow = overflowingBoxes(page); !overflow.isEmpty()) {
        showMessage(overflowMessage(overflow), QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    TfrmLauRelat printing(page);
    printing.setFallbackDir(m_env.reportsDir + u'/' + QString::number(m_context.patientCode()));
    printing.print(this);
}

bool TfrmLaudo::confirmClose()
{
    if (!m_session.unsaved())
        return true;
    return showMessage(QStringLiteral("O laudo ainda não foi salvo. Deseja fechar e descartá-lo?"),
                       QStringLiteral("Atenção"), MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
}

void TfrmLaudo::btnFecharClick()
{
    close();
}

void TfrmLaudo::reject()
{
    close(); // Esc asks like the other ways of closing
}

void TfrmLaudo::closeEvent(QCloseEvent* event)
{
    if (m_closing || confirmClose()) {
        m_closing = true;
        event->accept();
        QDialog::reject();
        m_closing = false;
        return;
    }
    event->ignore();
}

} // namespace lumetra::report
