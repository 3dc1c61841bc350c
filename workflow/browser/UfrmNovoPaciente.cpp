#include "browser/UfrmNovoPaciente.h"

#include "Globals.h"
#include "browser/WorklistPick.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lumetra {

TfrmNovoPaciente::TfrmNovoPaciente(TDMPrincipal& dm, BrowserLinks& links, const QString& filterText,
                                   QWidget* parent)
    : QDialog(parent), m_dm(dm), m_picker(dm, links, filterText)
{
    setObjectName(QStringLiteral("frmNovoPaciente"));
    setWindowTitle(QStringLiteral("Cadastro de Paciente"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* v = new QVBoxLayout(this);
    auto* label2 = new QLabel(QStringLiteral("Nome do Paciente:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    v->addWidget(label2);
    edtNomePac = new QLineEdit(this);
    edtNomePac->setObjectName(QStringLiteral("edtNomePac"));
    edtNomePac->setMaxLength(50);
    v->addWidget(edtNomePac);
    auto* label1 = new QLabel(QStringLiteral("Pacientes já cadastrados:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    v->addWidget(label1);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    m_dm.DSQueryBuscaPac.setColumns({QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("RG"),
                                     QStringLiteral("TOTALEXAMES")});
    m_dm.DSQueryBuscaPac.setCaptions(
        {QStringLiteral("ID"), QStringLiteral("NOME"), QStringLiteral("RG"), QStringLiteral("QTD EXAMES")});
    m_grid = std::make_unique<GridAdapter>(m_dm.IBQueryBuscaPac, m_dm.DSQueryBuscaPac);
    m_grid->attach(DBGrid1);
    const int widths[] = {50, 283, 85, 75};
    for (int i = 0; i < 4; ++i)
        DBGrid1->setColumnWidth(i, widths[i]);
    // The last title must stay readable whatever the desktop's font.
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->setMinimumWidth(50 + 283 + 85 + qMax(75, DBGrid1->horizontalHeader()->sectionSizeHint(3)) + 24);
    v->addWidget(DBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    sButton7 = new QPushButton(QStringLiteral("Continuar"), this);
    sButton7->setObjectName(QStringLiteral("sButton7"));
    sButton7->setToolTip(QStringLiteral("Continuar o cadastro do paciente"));
    sButton1 = new QPushButton(QStringLiteral("Cancelar"), this);
    sButton1->setObjectName(QStringLiteral("sButton1"));
    sButton1->setToolTip(QStringLiteral("Cancelar cadastro"));
    // The clinic's worklist, when it has one: the patient as the scheduling system knows them.
    auto* worklist = new QPushButton(QStringLiteral("&Lista de trabalho"), this);
    worklist->setObjectName(QStringLiteral("sButtonLista"));
    worklist->setToolTip(QStringLiteral("Escolher o paciente na lista de trabalho do dia"));
    buttons->insertWidget(0, worklist);
    connect(worklist, &QPushButton::clicked, this, [this, &links, filterText] {
        if (!Settings)
            return;
        WorklistDialog dialog(*Settings, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        m_result = pickWorklistEntry(m_dm, links, dialog.chosen(), filterText, this);
        if (m_result.kind != PickerResult::None)
            accept();
    });
    buttons->addWidget(sButton7);
    buttons->addWidget(sButton1);
    v->addLayout(buttons);
    resize(560, 400);

    // Each change of the text searches again (on the key press, not its release).
    connect(edtNomePac, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_picker.search(text); });
    connect(DBGrid1, &QTableView::clicked, this, [this] {
        const QString name = m_picker.rowClicked();
        const QSignalBlocker block(edtNomePac); // the list is not searched again
        edtNomePac->setText(name);
    });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        m_result = m_picker.chooseRow();
        if (m_result.kind != PickerResult::None)
            accept();
    });
    connect(sButton7, &QPushButton::clicked, this, &TfrmNovoPaciente::Button1Click);
    connect(sButton1, &QPushButton::clicked, this, &QDialog::reject);
    edtNomePac->installEventFilter(this);
    DBGrid1->installEventFilter(this);
}

TfrmNovoPaciente::~TfrmNovoPaciente()
{
    m_dm.IBQueryBuscaPac.close();
    m_dm.DSQueryBuscaPac.setColumns({});
    m_dm.DSQueryBuscaPac.setCaptions({});
}

void TfrmNovoPaciente::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_picker.search(QString());
    // Centred on an 800 x 600 screen whatever the real one, as the clinic knows it.
    move(qRound((800 - width()) / 2.0), qRound((600 - height()) / 2.0));
    edtNomePac->setFocus();
}

bool TfrmNovoPaciente::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmNovoPaciente::Button1Click()
{
    const PickerResult r = m_picker.continueWith(edtNomePac->text(), this);
    if (r.kind == PickerResult::None && edtNomePac->text().isEmpty()) {
        edtNomePac->setFocus();
        return;
    }
    m_result = r;
    accept();
}

} // namespace lumetra
