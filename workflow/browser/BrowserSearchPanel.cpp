#include "browser/BrowserSearchPanel.h"

#include "browser/BrowserSession.h"
#include "browser/BrowserWidgets.h"
#include "browser/ExamMemoModel.h"

#include "GridAdapter.h"
#include "MessageService.h"
#include "UfrmDataModule.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace lumetra {

using browser::caption;

namespace {

const char* const kSearchCaptions[kSearchModeCount] = {
    "&Primeiro Nome do Pac.", "Parte do &Nome do Pac.", "&Código do Paciente", "&RG do Paciente",
    "Códi&go do Exame",       "&Diagnóstico do Exame",  "&Observação do Exame"};

} // namespace

BrowserSearchPanel::BrowserSearchPanel(TDMPrincipal& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("pnlFindPac"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->addWidget(caption(QStringLiteral("Localizar Paciente"), this, true));
    auto* modes = new QGroupBox(QStringLiteral("Consultar por"), this);
    modes->setObjectName(QStringLiteral("rgpPaciente"));
    auto* mg = new QGridLayout(modes);
    m_modes = new QButtonGroup(this);
    for (int i = 0; i < kSearchModeCount; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(kSearchCaptions[i]), modes);
        r->setObjectName(QStringLiteral("rgpPaciente%1").arg(i));
        m_modes->addButton(r, i);
        // Four columns in the original layout; the narrow column stacks them.
        mg->addWidget(r, i, 0);
        m_modeButtons << r;
    }
    connect(m_modes, &QButtonGroup::idClicked, this, &BrowserSearchPanel::modeChosen);
    v->addWidget(modes);
    m_doctorLabel = caption(QStringLiteral("(Médico responsável)"), this);
    v->addWidget(m_doctorLabel);
    m_doctor = new QComboBox(this);
    m_doctor->setObjectName(QStringLiteral("CbFind"));
    connect(m_doctor, &QComboBox::activated, this, [this](int) { runGrid(); });
    v->addWidget(m_doctor);
    v->addWidget(caption(QStringLiteral("Pesquisa:"), this));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtFind"));
    m_text->setMaxLength(kExamMemoLength);
    connect(m_text, &QLineEdit::textChanged, this, &BrowserSearchPanel::textChanged);
    v->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    m_localizar = new QPushButton(QStringLiteral("&Localizar"), this);
    m_localizar->setObjectName(QStringLiteral("btnLocPac1"));
    connect(m_localizar, &QPushButton::clicked, this, &BrowserSearchPanel::localizar);
    m_ver = new QPushButton(QStringLiteral("&Ver paciente"), this);
    m_ver->setObjectName(QStringLiteral("btnLocDBGrid1"));
    connect(m_ver, &QPushButton::clicked, this, &BrowserSearchPanel::ver);
    buttons->addWidget(m_localizar);
    buttons->addWidget(m_ver);
    v->addLayout(buttons);
    m_results = new QTableView(this);
    m_results->setObjectName(QStringLiteral("dbGridPacLoc"));
    browser::setupGrid(m_results);
    m_grid = std::make_unique<GridAdapter>(m_dm.IBQueryBuscaPac, m_dm.DSQueryBuscaPac);
    connect(m_results, &QTableView::clicked, this, &BrowserSearchPanel::gridClicked);
    connect(m_results, &QTableView::doubleClicked, this, &BrowserSearchPanel::ver);
    v->addWidget(m_results, 1);
    m_dicas = new QCheckBox(QStringLiteral("&Mostrar aviso ao carregar busca de pacientes/exames"), this);
    m_dicas->setObjectName(QStringLiteral("cbDicas"));
    connect(m_dicas, &QCheckBox::toggled, this, [this](bool on) { m_search.setDicas(on); });
    v->addWidget(m_dicas);
}

BrowserSearchPanel::~BrowserSearchPanel() = default;

QList<QWidget*> BrowserSearchPanel::keyWidgets() const
{
    return m_modeButtons + QList<QWidget*>{m_doctor, m_text, m_results, m_localizar, m_ver, m_dicas};
}

bool BrowserSearchPanel::open(bool dicasSetting)
{
    const bool tips = m_search.open(dicasSetting);
    refresh();
    return tips;
}

void BrowserSearchPanel::fill(const QList<DoctorFilter>& entries)
{
    m_entries = entries;
    {
        const QSignalBlocker block(m_doctor);
        m_doctor->clear();
        for (const DoctorFilter& f : m_entries)
            m_doctor->addItem(f.text, f.doctorCode);
        m_doctor->setCurrentIndex(todosIndex());
    }
    m_dm.DSQueryBuscaPac.setColumns({QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("RG")});
    m_dm.DSQueryBuscaPac.setCaptions({QStringLiteral("ID"), QStringLiteral("Nome"), QStringLiteral("RG")});
    m_grid->attach(m_results);
    m_results->horizontalHeader()->setStretchLastSection(false);
    m_results->setColumnWidth(0, 50);
    m_results->setColumnWidth(2, 85);
    m_results->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    {
        const QSignalBlocker block(m_text);
        m_text->clear();
    }
    runGrid();
    m_text->setFocus();
}

bool BrowserSearchPanel::close()
{
    const bool dicas = m_search.close();
    m_dm.IBQueryBuscaPac.close();
    refresh();
    return dicas;
}

void BrowserSearchPanel::refresh()
{
    const SearchPanelState& s = m_search.state();
    m_localizar->setEnabled(s.open && s.localizarEnabled);
    m_ver->setEnabled(s.open && s.verEnabled);
    m_doctor->setEnabled(s.doctorEnabled);
    m_doctorLabel->setEnabled(s.doctorEnabled);
    if (auto* b = m_modes->button(int(s.mode)); b && !b->isChecked())
        b->setChecked(true);
    const QSignalBlocker block(m_dicas);
    m_dicas->setChecked(s.dicas);
}

void BrowserSearchPanel::focusText()
{
    m_text->setFocus();
}

int BrowserSearchPanel::todosIndex() const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].kind == DoctorFilter::Todos)
            return i;
    return -1;
}

DoctorFilter BrowserSearchPanel::chosenDoctor() const
{
    const int i = m_doctor->currentIndex();
    return searchModeUsesDoctor(m_search.state().mode) && i >= 0 && i < m_entries.size()
               ? m_entries[i]
               : DoctorFilter::todos();
}

void BrowserSearchPanel::runGrid()
{
    const SearchPanelState& s = m_search.state();
    DataSet& ds = m_dm.IBQueryBuscaPac;
    openBrowserQuery(ds, searchQuery(s.mode, s.mode == SearchMode::FirstName ? m_text->text() : QString(),
                                     chosenDoctor()));
    m_search.searched(s.mode == SearchMode::FirstName && !ds.isEmpty());
    refresh();
}

void BrowserSearchPanel::modeChosen(int mode)
{
    m_search.chooseMode(SearchMode(mode));
    {
        const QSignalBlocker block(m_text);
        m_text->clear();
    }
    // Only the incremental mode lists as it goes; in the others the grid stays empty until
    // "&Localizar", so no row of the previous mode's search is taken for a result.
    if (SearchMode(mode) == SearchMode::FirstName) {
        runGrid();
    } else {
        if (!searchModeUsesDoctor(SearchMode(mode))) {
            const QSignalBlocker block(m_doctor);
            m_doctor->setCurrentIndex(todosIndex());
        }
        m_dm.IBQueryBuscaPac.close();
        m_search.searched(false);
    }
    refresh();
    m_text->setFocus();
}

void BrowserSearchPanel::textChanged(const QString& text)
{
    if (!m_search.state().open)
        return;
    m_search.textChanged(text);
    if (m_search.state().mode == SearchMode::FirstName)
        runGrid();
    refresh();
}

void BrowserSearchPanel::localizar()
{
    const SearchPanelState& s = m_search.state();
    if (!s.open || s.mode == SearchMode::FirstName)
        return;
    if (m_text->text().isEmpty()) {
        showMessage(QStringLiteral("Campo de busca vazio"), QStringLiteral("Atenção"), MsgButtons::Ok,
                    MsgIcon::Information);
        return;
    }
    openBrowserQuery(m_dm.IBQueryBuscaPac, searchQuery(s.mode, m_text->text(), chosenDoctor()));
    gridClicked();
}

void BrowserSearchPanel::gridClicked()
{
    if (!m_search.state().open)
        return;
    const bool found = m_dm.IBQueryBuscaPac.isOpen() && !m_dm.IBQueryBuscaPac.isEmpty();
    m_search.searched(found);
    refresh();
    if (found)
        return;
    // "Não" keeps the panel and the text as typed (to correct it or change the mode); the
    // panel closes only by its toggle or Esc.
    if (showMessage(QStringLiteral("Paciente não encontrado! ") + QLatin1Char('\n') +
                        QStringLiteral(" Deseja realizar outra busca?"),
                    QStringLiteral("Informação"), MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes) {
        m_text->clear();
        m_text->setFocus();
    } else {
        m_text->setFocus();
        m_text->selectAll();
    }
}

void BrowserSearchPanel::ver()
{
    DataSet& ds = m_dm.IBQueryBuscaPac;
    if (!m_search.state().open || !ds.isOpen() || ds.isEmpty())
        return;
    const SearchMode mode = m_search.state().mode;
    const int patient = ds.asInteger(QStringLiteral("CODIGO"));
    const int exam = searchModeFindsExams(mode) ? ds.asInteger(QStringLiteral("EXAME")) : 0;
    const QString entry = mode == SearchMode::FirstName ? m_doctor->currentText() : kFiltroTodos;
    emit chosen(patient, exam, entry, mode == SearchMode::Observation ? 1 : 0);
}

} // namespace lumetra
