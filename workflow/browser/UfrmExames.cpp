#include "browser/UfrmExames.h"
#include "progression/ProgressionOpener.h"

#include "browser/BrowserExport.h"
#include "browser/BrowserSearchPanel.h"
#include "browser/BrowserWidgets.h"
#include "browser/ExamDetailPanel.h"
#include "browser/UfrmNovoPaciente.h"

#include "DisplayFormat.h"
#include "Globals.h"
#include "HelpHook.h"
#include "MessageService.h"
#include "ScopeGuards.h"
#include "TextCodec.h"
#include "UfrmAguarde.h"
#include "UfrmDica.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumetra {

using browser::caption;
using browser::setupGrid;

namespace {

constexpr int kHelpContext = 5;

// The exam list's pictures: rings for a topography, rings with a lens for orthokeratology.
QIcon examIcon(int imageIndex)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ring = imageIndex == 3 ? QColor(0, 110, 90) : QColor(20, 60, 140);
    for (int r = 22; r > 2; r -= 5) {
        p.setPen(QPen(ring, 2));
        p.drawEllipse(QPointF(24, 24), r, r);
    }
    if (imageIndex == 3) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 160, 120, 110));
        p.drawEllipse(QPointF(24, 24), 14, 14);
    }
    return QIcon(pm);
}

QString code4(int code)
{
    return QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
}

} // namespace

namespace {
const QString kCodigoPacienteAtivoKey = QStringLiteral("CODIGOPACIENTEATIVO");
} // namespace

BrowserMemory& browserMemory()
{
    static BrowserMemory memory = [] {
        BrowserMemory m;
        m.doctor = fromWin1252(DeviceInfo.ActiveDoctor);
        m.patientName = fromWin1252(DeviceInfo.ActivePatient);
        if (Settings)
            m.patientCode = Settings
                                ->ReadValue(Settings->FileName(), QStringLiteral("Str"),
                                            QStringLiteral("CLINICA"), kCodigoPacienteAtivoKey)
                                .toInt();
        return m;
    }();
    return memory;
}

TfrmExames::TfrmExames(TDMPrincipal& dm, const MapToolbarModel& maps, BrowserLinks& links, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_links(links),
      m_data(std::make_unique<BrowserData>(dm, fromWin1252(Paths.ExamsDir), fromWin1252(Paths.ReportsDir)))
{
    setObjectName(QStringLiteral("frmExames"));
    setWindowTitle(QStringLiteral("Navegador do VK1200"));
    // F1 is the program's: it opens the page of this context, the picker's as well.
    setProperty("helpContext", kHelpContext);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);
    buildUi(maps);

    BrowserMapsWidgets w;
    w.window = this;
    w.examList = lswPrincipal;
    w.miniMap = m_detailPanel->miniMap();
    w.automatico = m_detailPanel->automatico();
    w.examplesPage = m_examplesPage;
    w.miniMapBox = m_detailPanel->miniMapBox();
    BrowserMapsState st;
    st.examplesMode = [this] { return m_session.state().modoExemplos; };
    st.detailVisible = [this] { return m_session.state().detailVisible; };
    st.selectedExamCode = [this] {
        return m_detail && m_session.state().exameSelecionado ? m_detail->item.code : 0;
    };
    st.examList = [this] { return m_exams; };
    m_mapsPanel = std::make_unique<BrowserMapsPanel>(dm, w, std::move(st));
}

TfrmExames::~TfrmExames()
{
    // The shared models go back to every column for the next window that binds them.
    m_dm.DSQueryPacientes.setColumns({});
    m_dm.DSQueryPacientes.setCaptions({});
    m_dm.DSQueryBuscaPac.setColumns({});
    m_dm.DSQueryBuscaPac.setCaptions({});
}

// ---- building -------------------------------------------------------------------------------

void TfrmExames::buildUi(const MapToolbarModel& maps)
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildNavigation());
    root->addWidget(buildContent(maps), 1);
}

QWidget* TfrmExames::buildNavigation()
{
    auto* nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("pnlNavegacao"));
    auto* v = new QVBoxLayout(nav);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(caption(QStringLiteral("Painel de Navegação"), nav, true));

    auto* order = new QHBoxLayout;
    tbOrdemCriacao = new QToolButton(nav);
    tbOrdemCriacao->setObjectName(QStringLiteral("tbOrdemCriacao"));
    tbOrdemCriacao->setText(QStringLiteral("Criação"));
    tbOrdemCriacao->setToolTip(QStringLiteral("Ordena de criação"));
    tbOrdemAlfa = new QToolButton(nav);
    tbOrdemAlfa->setObjectName(QStringLiteral("tbOrdemAlfa"));
    tbOrdemAlfa->setText(QStringLiteral("Alfabética"));
    tbOrdemAlfa->setToolTip(QStringLiteral("Ordem alfabética"));
    for (QToolButton* b : {tbOrdemCriacao, tbOrdemAlfa}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        order->addWidget(b);
    }
    tbOrdemAlfa->setChecked(true);
    connect(tbOrdemCriacao, &QToolButton::clicked, this, [this] { onOrderClicked(PatientOrder::ByCode); });
    connect(tbOrdemAlfa, &QToolButton::clicked, this, [this] { onOrderClicked(PatientOrder::ByName); });
    v->addLayout(order);

    pcExames = new QTabWidget(nav);
    pcExames->setObjectName(QStringLiteral("pcExames"));
    m_patientColumn = new QStackedWidget(pcExames);

    auto* patients = new QWidget(m_patientColumn);
    auto* pv = new QVBoxLayout(patients);
    pv->setContentsMargins(2, 2, 2, 2);
    auto* filterCaption = caption(QStringLiteral("Pacientes por Médicos: (Filtro)"), patients);
    filterCaption->setWordWrap(true);
    pv->addWidget(filterCaption);
    CBMedicos = new QComboBox(patients);
    CBMedicos->setObjectName(QStringLiteral("CBMedicos"));
    connect(CBMedicos, &QComboBox::activated, this, [this](int) { onFilterChanged(); });
    pv->addWidget(CBMedicos);
    pv->addWidget(caption(QStringLiteral("Pacientes:"), patients));
    DBGridPacientes = new QTableView(patients);
    DBGridPacientes->setObjectName(QStringLiteral("DBGridPacientes"));
    setupGrid(DBGridPacientes);
    m_dm.DSQueryPacientes.setColumns({QStringLiteral("NOME")});
    m_dm.DSQueryPacientes.setCaptions({QStringLiteral("Nome")});
    m_patients = std::make_unique<GridAdapter>(m_dm.IBQueryPacientes, m_dm.DSQueryPacientes);
    m_patients->attach(DBGridPacientes);
    connect(m_patients.get(), &GridAdapter::currentRecordChanged, this, &TfrmExames::onPatientChanged);
    connect(DBGridPacientes, &QTableView::clicked, this, [this] {
        edtFindGrid->clear();
        settleMemoEdit();
        m_session.patientGridClicked();
        lswPrincipal->clearSelection();
        applyState();
    });
    connect(DBGridPacientes, &QTableView::doubleClicked, this, [this] { tbtAlterarPacienteClick(); });
    pv->addWidget(DBGridPacientes, 1);
    CBoxExames = new QCheckBox(QStringLiteral("Exibir todos os exames"), patients);
    CBoxExames->setObjectName(QStringLiteral("CBoxExames"));
    CBoxExames->setToolTip(QStringLiteral("Exibir exames realizados por outro(s) Médico(s)"));
    CBoxExames->hide();
    connect(CBoxExames, &QCheckBox::clicked, this, [this] { CarregaExames(); });
    pv->addWidget(CBoxExames);

    pnlPaciente = new QWidget(patients);
    pnlPaciente->setObjectName(QStringLiteral("pnlPaciente"));
    auto* pv2 = new QVBoxLayout(pnlPaciente);
    pv2->setContentsMargins(0, 0, 0, 0);
    auto* findRow = new QHBoxLayout;
    edtFindGrid = new QLineEdit(pnlPaciente);
    edtFindGrid->setObjectName(QStringLiteral("edtFindGrid"));
    edtFindGrid->setMaxLength(50);
    edtFindGrid->setToolTip(QStringLiteral("Localizar paciente pelo nome (ex.: Maria da Silva Santos)"));
    connect(edtFindGrid, &QLineEdit::textEdited, this, &TfrmExames::onQuickFind);
    bbtnBuscaAv = new QToolButton(pnlPaciente);
    bbtnBuscaAv->setObjectName(QStringLiteral("bbtnBuscaAv"));
    bbtnBuscaAv->setText(QStringLiteral("..."));
    bbtnBuscaAv->setToolTip(QStringLiteral("Busca avançada"));
    connect(bbtnBuscaAv, &QToolButton::clicked, this, [this] {
        edtFindGrid->clear();
        setSearchOpen(true);
    });
    findRow->addWidget(edtFindGrid, 1);
    findRow->addWidget(bbtnBuscaAv);
    pv2->addLayout(findRow);
    lblID = new QLabel(pnlPaciente);
    lblID->setObjectName(QStringLiteral("lblID"));
    lblNome = new QLabel(pnlPaciente);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    lblNome->setWordWrap(true);
    lblConvenio = new QLabel(pnlPaciente);
    lblConvenio->setObjectName(QStringLiteral("lblConvenio"));
    lblUltimoExame = new QLabel(pnlPaciente);
    lblUltimoExame->setObjectName(QStringLiteral("lblUltimoExame"));
    lblTotalExames = new QLabel(pnlPaciente);
    lblTotalExames->setObjectName(QStringLiteral("lblTotalExames"));
    // The column is narrow: a value that does not fit goes under its caption.
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->addRow(caption(QStringLiteral("Paciente ID:"), pnlPaciente), lblID);
    form->addRow(lblNome);
    form->addRow(caption(QStringLiteral("Convênio:"), pnlPaciente), lblConvenio);
    form->addRow(caption(QStringLiteral("Ult.Exame:"), pnlPaciente), lblUltimoExame);
    form->addRow(caption(QStringLiteral("Total de exames:"), pnlPaciente), lblTotalExames);
    pv2->addLayout(form);
    pv->addWidget(pnlPaciente);

    m_patientColumn->addWidget(patients);
    m_patientColumn->addWidget(buildSearchPanel());
    pcExames->addTab(m_patientColumn, QStringLiteral("Pacientes"));
    auto* examples = new QWidget(pcExames);
    examples->setObjectName(QStringLiteral("tsExemplos"));
    m_examplesPage = examples;
    pcExames->addTab(examples, QStringLiteral("Exemplos"));
    connect(pcExames, &QTabWidget::currentChanged, this, [this](int index) {
        settleMemoEdit();
        if (index == 1 && m_session.state().searchOpen)
            setSearchOpen(false);
        m_session.setExamplesMode(index == 1);
        if (index == 1) {
            lswPrincipal->clear();
            m_exams.clear();
            m_detail.reset();
            emit selectedExamChanged(0);
            if (m_mapsPanel)
                m_mapsPanel->examplesShown();
        } else {
            tbOrdemAlfa->setChecked(true);
            onPatientChanged(currentPatientCode());
            DBGridPacientes->setFocus();
        }
        applyState();
    });
    v->addWidget(pcExames, 1);

    auto* help = new QPushButton(QStringLiteral("Ajuda"), nav);
    help->setObjectName(QStringLiteral("SpeedButton3"));
    connect(help, &QPushButton::clicked, this, [] { showHelp(kHelpContext); });
    auto* close = new QPushButton(QStringLiteral("Fechar"), nav);
    close->setObjectName(QStringLiteral("sButton2"));
    close->setToolTip(QStringLiteral("Fechar tela do navegador"));
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addWidget(close);
    v->addLayout(bottom);

    for (QWidget* w : std::initializer_list<QWidget*>{DBGridPacientes, edtFindGrid, CBMedicos})
        w->installEventFilter(this);
    // The search panel needs room for its four columns of modes.
    nav->setFixedWidth(190);
    m_patientColumn->setMinimumWidth(0);
    return nav;
}

QWidget* TfrmExames::buildSearchPanel()
{
    m_searchPanel = new BrowserSearchPanel(m_dm, m_patientColumn);
    connect(m_searchPanel, &BrowserSearchPanel::chosen, this, &TfrmExames::onSearchChosen);
    for (QWidget* w : m_searchPanel->keyWidgets())
        w->installEventFilter(this);
    return m_searchPanel;
}

QWidget* TfrmExames::buildContent(const MapToolbarModel& maps)
{
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("pnlConteudo"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(4, 4, 4, 4);
    lblTitulo = caption(QStringLiteral("Painel de Conteúdo: Pacientes"), content, true);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    v->addWidget(lblTitulo);

    tlbPaciente = new QToolBar(content);
    tlbPaciente->setObjectName(QStringLiteral("tlbPaciente"));
    tlbPaciente->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [](QToolBar* bar, const QString& name, const QString& text, const QString& hint) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        a->setProperty("hint", hint.isEmpty() ? text : hint);
        a->setToolTip(hint.isEmpty() ? text : hint);
        return a;
    };
    tbNovoExamePac =
        add(tlbPaciente, QStringLiteral("tbNovoExamePac"), QStringLiteral("Novo Exame: Ctrl + E"), {});
    tbExameOrtoPac = add(tlbPaciente, QStringLiteral("tbExameOrtoPac"), QStringLiteral("Orto"),
                         QStringLiteral("Novo Exame Ortoceratologia"));
    tbtCadPaciente =
        add(tlbPaciente, QStringLiteral("tbtCadPaciente"), QStringLiteral("Novo Paciente: Ctrl + N"), {});
    tbtAlterarPaciente =
        add(tlbPaciente, QStringLiteral("tbtAlterarPaciente"), QStringLiteral("Editar Paciente"), {});
    tbtExcluirPaciente =
        add(tlbPaciente, QStringLiteral("tbtExcluirPaciente"), QStringLiteral("Excluir Paciente"), {});
    tbLocPacExam = add(tlbPaciente, QStringLiteral("tbLocPacExam"), QStringLiteral("Localizar Paciente"), {});
    tbLocPacExam->setCheckable(true);
    connect(tbNovoExamePac, &QAction::triggered, this, [this] { tbNovoExameClick(false); });
    connect(tbExameOrtoPac, &QAction::triggered, this, [this] { tbNovoExameClick(true); });
    connect(tbtCadPaciente, &QAction::triggered, this, &TfrmExames::tbtCadPacienteClick);
    connect(tbtAlterarPaciente, &QAction::triggered, this, &TfrmExames::tbtAlterarPacienteClick);
    connect(tbtExcluirPaciente, &QAction::triggered, this, &TfrmExames::tbtExcluirPacienteClick);
    connect(tbLocPacExam, &QAction::triggered, this, [this](bool down) {
        if (down)
            edtFindGrid->clear();
        setSearchOpen(down);
    });
    // Both toolbars share one slot of the height of the taller: switching between them moves
    // nothing below, so the next click lands where the user aimed.
    m_toolbars = new QStackedWidget(content);
    m_toolbars->setObjectName(QStringLiteral("stkBarras"));
    m_toolbars->addWidget(tlbPaciente);
    v->addWidget(m_toolbars);

    auto* examBar = new QWidget(content);
    auto* eh = new QHBoxLayout(examBar);
    eh->setContentsMargins(0, 0, 0, 0);
    tlbExame = new QToolBar(examBar);
    tlbExame->setObjectName(QStringLiteral("tlbExame"));
    tlbExame->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbNovoExame = add(tlbExame, QStringLiteral("tbNovoExame"), QStringLiteral("Novo Exame"), {});
    tbExameOrto = add(tlbExame, QStringLiteral("tbExameOrto"), QStringLiteral("Orto"),
                      QStringLiteral("Novo Exame Ortoceratologia"));
    tbtExcluirExame = add(tlbExame, QStringLiteral("tbtExcluirExame"), QStringLiteral("Excluir Exame"), {});
    tbLaudo =
        add(tlbExame, QStringLiteral("tbLaudo"), QStringLiteral("Laudo"), QStringLiteral("Gerar Laudos"));
    connect(tbNovoExame, &QAction::triggered, this, [this] { tbNovoExameClick(false); });
    connect(tbExameOrto, &QAction::triggered, this, [this] { tbNovoExameClick(true); });
    connect(tbtExcluirExame, &QAction::triggered, this, &TfrmExames::tbtExcluirExameClick);
    connect(tbLaudo, &QAction::triggered, this, &TfrmExames::tbLaudoClick);
    tbEvolucao = add(
        tlbExame, QStringLiteral("tbEvolucao"), QStringLiteral("Evolução"),
        QStringLiteral("Evolução do olho do exame selecionado ao longo do tempo (progressão do ceratocone)"));
    connect(tbEvolucao, &QAction::triggered, this, &TfrmExames::tbEvolucaoClick);
    // Export of the selected exam to the clinic's other systems (DICOM, CSV).
    tbExportar = add(tlbExame, QStringLiteral("tbExportar"), QStringLiteral("Exportar"),
                     QStringLiteral("Exportar o exame selecionado (DICOM, CSV)"));
    if (Settings) {
        auto* exportMenu = new QMenu(this);
        fillExportMenu(
            *exportMenu, m_dm, *Settings,
            [this] {
                const std::optional<SelectedExam> exam = selectedExam();
                return exam ? exam->code : 0;
            },
            this);
        tbExportar->setMenu(exportMenu);
        if (auto* button = qobject_cast<QToolButton*>(tlbExame->widgetForAction(tbExportar)))
            button->setPopupMode(QToolButton::InstantPopup);
    }
    m_mapScroller = new QScrollArea(examBar);
    m_mapScroller->setObjectName(QStringLiteral("sclMapas"));
    m_mapScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mapScroller->setWidgetResizable(true);
    m_mapScroller->setFrameShape(QFrame::NoFrame);
    tlbMapas = new QToolBar(m_mapScroller);
    tlbMapas->setObjectName(QStringLiteral("tlbMapas"));
    fillMapToolbar(*tlbMapas, maps, [this](const MapButton& b) { onMapClicked(b); });
    m_mapScroller->setWidget(tlbMapas);
    // Caption under a 24-pixel picture, and room for the scroll bar.
    m_mapScroller->setFixedHeight(qMax(tlbMapas->sizeHint().height(), 52) + 16);
    tlbExame->setMinimumWidth(tlbExame->sizeHint().width());
    eh->addWidget(tlbExame);
    eh->addWidget(m_mapScroller);
    eh->addStretch();
    m_examBar = examBar;
    m_toolbars->addWidget(examBar);
    m_toolbars->setFixedHeight(qMax(tlbPaciente->sizeHint().height(), examBar->sizeHint().height()));
    m_toolbars->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* body = new QHBoxLayout;
    lswPrincipal = new QListWidget(content);
    lswPrincipal->setObjectName(QStringLiteral("lswPrincipal"));
    lswPrincipal->setViewMode(QListView::IconMode);
    lswPrincipal->setIconSize(QSize(48, 48));
    lswPrincipal->setGridSize(QSize(170, 80));
    lswPrincipal->setMovement(QListView::Static);
    lswPrincipal->setResizeMode(QListView::Adjust);
    lswPrincipal->setSelectionMode(QAbstractItemView::SingleSelection);
    lswPrincipal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lswPrincipal->setToolTip(QStringLiteral("Clique duas vezes para exibir mais detalhes."));
    connect(lswPrincipal, &QListWidget::itemSelectionChanged, this, &TfrmExames::onExamSelectionChanged);
    connect(lswPrincipal, &QListWidget::itemDoubleClicked, this, [this] { onExamListDoubleClicked(); });
    lswPrincipal->installEventFilter(this);
    body->addWidget(lswPrincipal, 1);
    body->addWidget(buildDetail());
    v->addLayout(body, 1);
    return content;
}

QWidget* TfrmExames::buildDetail()
{
    m_detailPanel = new ExamDetailPanel(this);
    connect(m_detailPanel, &ExamDetailPanel::saveRequested, this, &TfrmExames::saveMemo);
    connect(m_detailPanel, &ExamDetailPanel::doctorClicked, this, &TfrmExames::onDoctorNameClicked);
    return m_detailPanel;
}

// ---- state onto widgets -----------------------------------------------------------------------

void TfrmExames::applyState()
{
    const BrowserState& s = m_session.state();
    const bool patientsView = s.view == ContentView::Patients;
    m_toolbars->setCurrentWidget(patientsView ? static_cast<QWidget*>(tlbPaciente) : m_examBar);
    m_detailPanel->setVisible(s.detailVisible);
    lblTitulo->setText(contentTitle(s));
    const QPair<QAction*, BrowserCommand> actions[] = {{tbNovoExamePac, BrowserCommand::NovoExamePaciente},
                                                       {tbExameOrtoPac, BrowserCommand::OrtoPaciente},
                                                       {tbtCadPaciente, BrowserCommand::NovoPaciente},
                                                       {tbtAlterarPaciente, BrowserCommand::EditarPaciente},
                                                       {tbtExcluirPaciente, BrowserCommand::ExcluirPaciente},
                                                       {tbLocPacExam, BrowserCommand::LocalizarPaciente},
                                                       {tbNovoExame, BrowserCommand::NovoExameExame},
                                                       {tbExameOrto, BrowserCommand::OrtoExame},
                                                       {tbtExcluirExame, BrowserCommand::ExcluirExame},
                                                       {tbLaudo, BrowserCommand::Laudo},
                                                       {tbEvolucao, BrowserCommand::Evolucao}};
    for (const auto& a : actions) {
        a.first->setEnabled(m_session.enabled(a.second));
        // A disabled command says why; an enabled one what it does.
        const QString why = disabledReason(s, a.second);
        a.first->setToolTip(why.isEmpty() ? a.first->property("hint").toString() : why);
    }
    // Export needs a stored exam, as deleting one does (not the examples).
    tbExportar->setEnabled(Settings && m_session.enabled(BrowserCommand::ExcluirExame));
    tbLocPacExam->setChecked(s.searchOpen);
    tbOrdemCriacao->setEnabled(m_session.enabled(BrowserCommand::OrdemCriacao));
    tbOrdemAlfa->setEnabled(m_session.enabled(BrowserCommand::OrdemAlfa));
    bbtnBuscaAv->setEnabled(m_session.enabled(BrowserCommand::BuscaAvancada) && !s.searchOpen);
    m_patientColumn->setCurrentIndex(s.searchOpen ? 1 : 0);
    // The narrow column widens while the search panel lies over it.
    if (auto* nav = findChild<QWidget*>(QStringLiteral("pnlNavegacao")))
        nav->setFixedWidth(s.searchOpen ? 420 : 190);
    m_searchPanel->refresh();
}

// ---- patients -----------------------------------------------------------------------------------

int TfrmExames::filterIndexOf(const QString& text) const
{
    for (int i = 0; i < m_filters.size(); ++i)
        if (m_filters[i].text == text)
            return i;
    return -1;
}

DoctorFilter TfrmExames::currentFilter() const
{
    const int i = CBMedicos->currentIndex();
    if (i < 0 || i >= m_filters.size())
        return DoctorFilter::todos();
    return m_filters[i];
}

int TfrmExames::currentPatientCode() const
{
    return m_patients->currentCode();
}

void TfrmExames::CarregaFiltroMedicos()
{
    const QString remembered = browserMemory().doctor;
    m_filters = m_data->doctorFilterEntries();
    const QSignalBlocker block(CBMedicos);
    CBMedicos->clear();
    int selected = -1;
    for (int i = 0; i < m_filters.size(); ++i) {
        const DoctorFilter& f = m_filters[i];
        CBMedicos->addItem(f.text, f.doctorCode);
        if (f.text == remembered || (f.kind == DoctorFilter::Todos && remembered.isEmpty() && selected < 0))
            selected = i;
    }
    if (selected < 0 && !m_filters.isEmpty())
        selected = int(m_filters.size()) - 1; // "*** Todos"
    CBMedicos->setCurrentIndex(selected);
    m_session.setFilterText(CBMedicos->currentText());
}

void TfrmExames::CarregaPacientes(PatientOrder order)
{
    WaitWindowScope wait;
    const DoctorFilter filter = currentFilter();
    m_session.setFilterText(filter.text);
    // On opening the query may still hold another window's rows: the remembered patient wins.
    int code = m_firstLoad ? 0 : currentPatientCode();
    m_firstLoad = false;
    const BrowserMemory& memory = browserMemory();
    m_patients->restoreAfter(code, [&] {
        m_data->openPatients(filter, order);
        // The remembered patient of the remembered doctor entry, by code within a run, by
        // name (ignoring case) when only the settings file remembers it.
        if (code == 0 && filter.text == memory.doctor) {
            const BrowserRemembered remembered{memory.doctor, memory.patientName, memory.patientCode};
            const QString nameOfCode =
                memory.patientCode > 0 ? m_data->patientSummary(memory.patientCode).nome : QString();
            if (const int byCode = rememberedPatient(remembered, nameOfCode))
                code = byCode;
            else if (!memory.patientName.isEmpty() &&
                     m_dm.IBQueryPacientes.locate({QStringLiteral("NOME")}, {memory.patientName},
                                                  Qt::CaseInsensitive))
                code = m_patients->currentCode();
        }
    });
    if (code != 0 && currentPatientCode() != code)
        m_patients->restoreAfter(code, [] {});
    layoutPatientColumn();
}

void TfrmExames::SelecionaPaciente(int patientCode, const QString& filterText)
{
    const int index = filterIndexOf(filterText);
    {
        const QSignalBlocker block(CBMedicos);
        CBMedicos->setCurrentIndex(index);
    }
    m_session.setFilterText(CBMedicos->currentText());
    const PatientOrder order = tbOrdemAlfa->isChecked() ? PatientOrder::ByName : PatientOrder::ByCode;
    const DoctorFilter filter = currentFilter();
    WaitWindowScope wait;
    m_patients->restoreAfter(patientCode, [&] { m_data->openPatients(filter, order); });
    layoutPatientColumn();
}

void TfrmExames::onFilterChanged()
{
    settleMemoEdit();
    SelecionaPaciente(currentPatientCode(), CBMedicos->currentText());
}

void TfrmExames::onOrderClicked(PatientOrder order)
{
    settleMemoEdit();
    const int code = currentPatientCode();
    const DoctorFilter filter = currentFilter();
    m_patients->restoreAfter(code, [&] { m_data->openPatients(filter, order); });
    DBGridPacientes->setFocus();
}

void TfrmExames::onQuickFind(const QString& text)
{
    if (text.isEmpty())
        return;
    // The first patient whose name starts with the text, as the grid shows them.
    m_dm.IBQueryPacientes.locate({QStringLiteral("NOME")}, {text}, Qt::CaseSensitive, true);
}

void TfrmExames::onPatientChanged(int code)
{
    settleMemoEdit();
    const PatientSummary s = code != 0 ? m_data->patientSummary(code) : PatientSummary{};
    lblID->setText(code != 0 ? code4(code) : QString());
    lblNome->setText(s.nome);
    lblNome->setToolTip(QStringLiteral("Data de criação: ") + display::date(s.dtCadastro));
    lblConvenio->setText(s.convenio);
    lblUltimoExame->setText(s.ultimoExame);
    lblTotalExames->setText(code != 0 ? QString::number(s.totalExames) : QString());
    m_totalExames = code != 0 ? s.totalExames : 0;
    m_nomePacienteAtual = s.nome;
    m_session.patientChanged(code);
    {
        const QSignalBlocker block(CBoxExames);
        CBoxExames->setChecked(false);
    }
    CarregaExames();
    applyState();
}

void TfrmExames::CarregaExames()
{
    const int code = currentPatientCode();
    {
        const QSignalBlocker block(lswPrincipal);
        lswPrincipal->clear();
    }
    m_exams.clear();
    m_detail.reset();
    m_session.examDeselected();
    m_session.setExamCount(0);
    if (code == 0 || m_session.state().modoExemplos) {
        CBoxExames->hide();
        applyState();
        emit selectedExamChanged(0);
        return;
    }
    const DoctorFilter filter = currentFilter();
    m_exams = m_data->exams(code, filter, CBoxExames->isChecked());
    {
        const QSignalBlocker block(lswPrincipal);
        for (const ExamItem& e : m_exams) {
            auto* item = new QListWidgetItem(examIcon(e.imageIndex), e.caption, lswPrincipal);
            item->setData(Qt::UserRole, e.code);
        }
    }
    const int total = m_totalExames;
    const bool todos = filter.kind == DoctorFilter::Todos;
    const int byDoctor = CBoxExames->isChecked() && filter.kind == DoctorFilter::Doctor
                             ? m_data->countExamsByDoctor(code, filter.doctorCode)
                             : 0;
    CBoxExames->setVisible(
        showAllExamsVisible(int(m_exams.size()), total, todos, CBoxExames->isChecked(), byDoctor));
    m_session.setExamCount(int(m_exams.size()));
    emit selectedExamChanged(0);
    applyState();
}

void TfrmExames::VisaoPacientes()
{
    m_session.patientGridClicked();
    applyState();
}

void TfrmExames::VisaoExames()
{
    if (m_session.state().exameSelecionado)
        m_session.examSelected(m_session.state().selectedExamDoctor);
    applyState();
}

void TfrmExames::layoutPatientColumn()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const PatientColumnLayout f = patientColumnLayout(screen->size().width(), screen->size().height());
    const int h = m_patientColumn->height();
    if (h <= 0)
        return;
    DBGridPacientes->setMaximumHeight(qRound(h * f.gridFactor));
}

// ---- exams --------------------------------------------------------------------------------------

bool TfrmExames::LocalizaExame(int examCode)
{
    m_detail = examCode != 0 ? m_data->locateExam(examCode) : std::nullopt;
    if (m_detail && m_codigoPacienteExame != 0 && m_detail->item.patientCode != m_codigoPacienteExame)
        m_detail.reset();
    return m_detail.has_value();
}

void TfrmExames::onExamSelectionChanged()
{
    const QList<QListWidgetItem*> selected = lswPrincipal->selectedItems();
    settleMemoEdit();
    if (selected.isEmpty()) {
        m_session.examDeselected();
        m_detail.reset();
        emit selectedExamChanged(0);
        applyState();
        return;
    }
    QListWidgetItem* item = selected.first();
    m_legendaExame = item->text();
    if (m_session.state().modoExemplos) {
        applyState();
        return;
    }
    m_codigoPacienteExame = currentPatientCode();
    if (!LocalizaExame(item->data(Qt::UserRole).toInt())) {
        showMessage(QStringLiteral("Erro ao selecionar o exame."), QStringLiteral("Erro"), MsgButtons::Ok,
                    MsgIcon::Error);
        m_session.hideDetail();
        m_session.examDeselected();
        applyState();
        return;
    }
    m_session.examSelected(m_detail->doctorName);
    if (m_session.state().detailVisible)
        MostraDetalheExame(m_session.state().detailPage);
    emit selectedExamChanged(m_detail->item.code);
    applyState();
}

void TfrmExames::onExamListDoubleClicked()
{
    settleMemoEdit();
    const bool wasVisible = m_session.state().detailVisible;
    m_session.examListDoubleClicked(lswPrincipal->count() == 0);
    if (!wasVisible && m_session.state().detailVisible)
        MostraDetalheExame(0);
    applyState();
}

bool TfrmExames::selectExamItem(int examCode, std::optional<int> detailPage)
{
    for (int i = 0; i < lswPrincipal->count(); ++i) {
        QListWidgetItem* item = lswPrincipal->item(i);
        if (item->data(Qt::UserRole).toInt() != examCode)
            continue;
        lswPrincipal->setCurrentItem(item);
        item->setSelected(true);
        lswPrincipal->setFocus();
        if (detailPage && m_session.state().exameSelecionado)
            MostraDetalheExame(*detailPage);
        return true;
    }
    return false;
}

void TfrmExames::MostraDetalheExame(int page)
{
    if (!m_detail)
        return;
    m_session.showDetail(page);
    m_detailPanel->showExam(*m_detail, m_detail->doctorName == currentFilter().text,
                            m_session.state().detailPage);
    applyState();
    if (m_mapsPanel)
        m_mapsPanel->detailFilled();
}

void TfrmExames::saveMemo(int page, const QString& typed)
{
    if (!m_detail)
        return;
    const int examCode = m_detail->item.code;
    const QString text = typed.left(kExamMemoLength);
    // A control character (a line break included) would break the report's and the DICOM
    // export's lines: the memo stays open for the user to take it out.
    if (const QString control = controlCharacterProblem(
            page == 0 ? QStringLiteral("Diagnóstico") : QStringLiteral("Observações"), text);
        !control.isEmpty()) {
        showMessage(control, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    m_codigoPacienteExame = currentPatientCode();
    // The exam is found again by its code before anything is written.
    if (!LocalizaExame(examCode)) {
        showMessage(QStringLiteral("Erro ao selecionar o registro!"), QStringLiteral("Erro"), MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
    try {
        WaitWindowScope wait;
        m_patients->restoreAfter(
            currentPatientCode(),
            [&] {
                if (page == 0)
                    m_data->saveDiagnosis(examCode, text);
                else
                    m_data->saveObservation(examCode, text);
            },
            false);
    } catch (const fb::DbError& e) {
        showMessage(QStringLiteral("Não foi possível gravar o texto do exame.\n\n") + e.message(),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return;
    }
    m_detailPanel->memos().saved(page);
    m_detailPanel->refreshMemos();
    LocalizaExame(examCode);
}

bool TfrmExames::settleMemoEdit()
{
    ExamMemoModel& memos = m_detailPanel->memos();
    for (int i = 0; i < 2; ++i) {
        if (!memos.editing(i))
            continue;
        if (memos.unsaved(i) && showMessage(ExamMemoModel::saveQuestion(i), QStringLiteral("Informação"),
                                            MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes)
            saveMemo(i, memos.text(i));
        memos.discard(i);
    }
    m_detailPanel->refreshMemos();
    return true;
}

std::optional<SelectedExam> TfrmExames::selectedExam() const
{
    if (!m_detail || !m_session.state().exameSelecionado)
        return std::nullopt;
    return m_data->selectedExam(*m_detail, m_nomePacienteAtual);
}

void TfrmExames::onDoctorNameClicked()
{
    if (!m_detail)
        return;
    SelecionaPaciente(currentPatientCode(), m_detail->doctorName);
}

void TfrmExames::onMapClicked(const MapButton& button)
{
    // Examples and comparisons are the maps panel's; a stored exam goes to the program's map
    // display once it has been located again.
    if (m_session.state().modoExemplos || button.target != MapClickTarget::SingleMap) {
        if (m_mapsPanel)
            m_mapsPanel->mapClicked(button);
        return;
    }
    if (!m_detail || !m_session.state().exameSelecionado) {
        showMessage(QStringLiteral("Por favor, selecione um exame para que o mapa possa ser exibido."),
                    QStringLiteral("Informação"));
        return;
    }
    m_codigoPacienteExame = currentPatientCode();
    if (!LocalizaExame(m_detail->item.code)) {
        showMessage(QStringLiteral("Erro ao selecionar o exame."), QStringLiteral("Erro"), MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
    m_links.openMap(button, *selectedExam(), this);
}

// ---- commands -----------------------------------------------------------------------------------

void TfrmExames::tbNovoExameClick(bool orto)
{
    if (!m_session.enabled(orto ? BrowserCommand::OrtoPaciente : BrowserCommand::NovoExamePaciente))
        return;
    const int code = currentPatientCode();
    if (code == 0) {
        showMessage(QStringLiteral("Selecione um Paciente para efetuar o exame!"),
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    m_links.openNewExam(code, orto, this);
    reselect(afterNewExam(CBMedicos->currentText()), code);
}

void TfrmExames::reselect(const Reselection& r, int patientCode)
{
    if (r.reloadFilters)
        CarregaFiltroMedicos();
    SelecionaPaciente(patientCode, r.filter);
    if (!r.fallback.isEmpty() && patientCode != 0 && currentPatientCode() != patientCode)
        SelecionaPaciente(patientCode, r.fallback);
}

void TfrmExames::tbtCadPacienteClick()
{
    if (!m_session.enabled(BrowserCommand::NovoPaciente))
        return;
    CarregaFiltroMedicos();
    SelecionaPaciente(currentPatientCode(), CBMedicos->currentText());
    TfrmNovoPaciente picker(m_dm, m_links, CBMedicos->currentText(), this);
    picker.exec();
    const PickerResult r = picker.result();
    if (r.kind == PickerResult::None)
        return;
    reselect(
        afterPatientPicked(r.kind == PickerResult::Added, CBMedicos->currentText(), int(m_filters.size())),
        r.patientCode);
    // The wizard opens after the picker has closed, for the patient chosen by code.
    if (r.openWizard && (DeviceInfo.AutoExam != 0) && currentPatientCode() == r.patientCode)
        tbNovoExameClick(false);
}

void TfrmExames::tbtAlterarPacienteClick()
{
    if (!m_session.enabled(BrowserCommand::EditarPaciente))
        return;
    const int code = currentPatientCode();
    PatientFormRequest request;
    request.mode = PatientFormRequest::Atualiza;
    request.patientCode = code;
    request.doctorFilterText = CBMedicos->currentText();
    m_links.openPatientForm(request, this);
    SelecionaPaciente(code, CBMedicos->currentText());
}

void TfrmExames::tbtExcluirPacienteClick()
{
    if (!m_session.enabled(BrowserCommand::ExcluirPaciente))
        return;
    const int code = currentPatientCode();
    const int row = m_dm.IBQueryPacientes.recNo();
    bool deleted = false;
    m_patients->restoreAfter(
        code, [&] { deleted = m_data->deletePatient(code, m_nomePacienteAtual); }, false);
    if (!deleted)
        return;
    if (browserMemory().patientCode == code)
        browserMemory().patientCode = 0;
    const QString filter = m_session.state().filterText;
    CarregaFiltroMedicos();
    reselect(afterPatientDeleted(filter, filterIndexOf(filter) >= 0), 0);
    // The neighbour of the deleted patient becomes current.
    if (row > 0)
        m_dm.IBQueryPacientes.setRecNo(qMin(row, m_dm.IBQueryPacientes.fetchedCount() - 1));
    if (m_dm.IBQueryPacientes.isEmpty()) {
        CarregaFiltroMedicos();
        SelecionaPaciente(0, kFiltroTodos);
    }
}

void TfrmExames::tbtExcluirExameClick()
{
    if (!m_session.enabled(BrowserCommand::ExcluirExame) || !m_detail)
        return;
    const int examCode = m_detail->item.code;
    const QString caption = m_legendaExame;
    if (showMessage(QStringLiteral("Confirma a exclusão do exame '") + caption + QStringLiteral("'?"),
                    QStringLiteral("Excluir exame"), MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    const int patient = currentPatientCode();
    BrowserData::ExamDeletion r;
    {
        WaitWindowScope wait;
        m_patients->restoreAfter(
            patient, [&] { r = m_data->deleteExam(examCode); }, false);
    }
    switch (r.result) {
    case BrowserData::DeleteResult::Cancelled:
        return;
    case BrowserData::DeleteResult::NotFound:
    case BrowserData::DeleteResult::Failed:
        SelecionaPaciente(patient, CBMedicos->currentText());
        return;
    case BrowserData::DeleteResult::Deleted:
        break;
    }
    reselect(afterExamDeleted(r.examsLeft, CBMedicos->currentText()), patient);
}

void TfrmExames::tbLaudoClick()
{
    if (!m_session.enabled(BrowserCommand::Laudo))
        return;
    if (lswPrincipal->count() == 0) {
        showMessage(QStringLiteral("Não há exames para gerar laudo!"), QStringLiteral("Informação"),
                    MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    const int code = currentPatientCode();
    const std::optional<SelectedExam> exam = selectedExam();
    m_links.openReportWizard(code, exam ? exam->code : 0, this);
    SelecionaPaciente(code, CBMedicos->currentText());
}

void TfrmExames::tbEvolucaoClick()
{
    if (!m_session.enabled(BrowserCommand::Evolucao))
        return;
    // The selected exam's eye; the window switches to the other one.
    const std::optional<SelectedExam> exam = selectedExam();
    const QString eye =
        exam && exam->eye == QLatin1String("OS") ? QStringLiteral("OS") : QStringLiteral("OD");
    openProgressionWindow(m_dm, currentPatientCode(), m_nomePacienteAtual, eye, this);
}

// ---- search panel -------------------------------------------------------------------------------

void TfrmExames::setSearchOpen(bool open)
{
    if (open == m_searchPanel->session().state().open) {
        applyState();
        return;
    }
    if (open) {
        if (!m_session.enabled(BrowserCommand::LocalizarPaciente)) {
            applyState();
            return;
        }
        settleMemoEdit();
        const bool tips = m_searchPanel->open(Settings ? Settings->showTips() : false);
        m_session.setSearchOpen(true);
        applyState();
        if (tips) {
            // It frees itself when closed, clearing frmDica.
            frmDica = new TfrmDica(this);
            frmDica->setWindowTitle(QStringLiteral("Dica de Busca"));
            frmDica->exec();
        }
        m_searchPanel->fill(m_filters);
        applyState();
        m_searchPanel->focusText();
    } else {
        const bool dicas = m_searchPanel->close();
        if (Settings && dicas != Settings->showTips())
            Settings->WriteValue(QStringLiteral("Bool"), QStringLiteral("OPCOES"), QStringLiteral("DICAS"),
                                 QString(), dicas);
        m_session.setSearchOpen(false);
        applyState();
        DBGridPacientes->setFocus();
    }
}

void TfrmExames::onSearchChosen(int patient, int exam, const QString& entry, int detailPage)
{
    setSearchOpen(false);
    SelecionaPaciente(patient, filterIndexOf(entry) >= 0 ? entry : kFiltroTodos);
    if (exam != 0)
        selectExamItem(exam, detailPage);
}

const SearchSession& TfrmExames::search() const
{
    return m_searchPanel->session();
}

// ---- keys and the window's life -------------------------------------------------------------------

KeyFocus TfrmExames::focusOf(QObject* watched) const
{
    if (watched == DBGridPacientes)
        return KeyFocus::PatientGrid;
    if (watched == edtFindGrid)
        return KeyFocus::QuickFind;
    if (watched == lswPrincipal)
        return KeyFocus::ExamList;
    if (m_searchPanel && watched->isWidgetType() &&
        m_searchPanel->isAncestorOf(static_cast<QWidget*>(watched)))
        return KeyFocus::SearchPanel;
    return KeyFocus::Other;
}

bool TfrmExames::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        KeyInput in;
        in.key = key->key();
        in.modifiers = key->modifiers();
        in.press = true;
        in.focus = focusOf(watched);
        in.quickFindInUse = !edtFindGrid->text().isEmpty() || edtFindGrid->hasFocus();
        in.patientCount = m_dm.IBQueryPacientes.isEmpty() ? 0 : 1;
        const KeyAction action = keyAction(in, m_session.state());
        if (action != KeyAction::None) {
            // Claim the key from the widget's own shortcuts, then act on the press itself.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                runKeyAction(action);
            return event->type() == QEvent::KeyPress;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmExames::keyPressEvent(QKeyEvent* event)
{
    KeyInput in;
    in.key = event->key();
    in.modifiers = event->modifiers();
    in.focus = KeyFocus::Other;
    in.patientCount = m_dm.IBQueryPacientes.isEmpty() ? 0 : 1;
    const KeyAction action = keyAction(in, m_session.state());
    if (action != KeyAction::None) {
        runKeyAction(action);
        return;
    }
    // Esc and Enter never close the browser: "Fechar" does.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void TfrmExames::runKeyAction(KeyAction action)
{
    switch (action) {
    case KeyAction::None:
        return;
    case KeyAction::FocusQuickFind:
        edtFindGrid->show();
        edtFindGrid->setFocus();
        return;
    case KeyAction::ClearQuickFind:
        edtFindGrid->clear();
        DBGridPacientes->setFocus();
        return;
    case KeyAction::CloseSearch:
        setSearchOpen(false);
        DBGridPacientes->setFocus();
        return;
    case KeyAction::FocusSearchText:
        m_searchPanel->focusText();
        return;
    case KeyAction::DeleteExam:
        tbtExcluirExameClick();
        return;
    case KeyAction::DeletePatient:
        tbtExcluirPacienteClick();
        return;
    case KeyAction::NewPatient:
        tbtCadPacienteClick();
        return;
    case KeyAction::NewExam:
        tbNovoExameClick(false);
        return;
    case KeyAction::OpenSearch:
        edtFindGrid->clear();
        setSearchOpen(true);
        return;
    }
}

void TfrmExames::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loading)
        return;
    m_loading = true; // FormShow runs once
    if (frmAguarde)
        frmAguarde->hide();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Borderless and maximized, with or without a window manager to do it.
    if (screen)
        setGeometry(screen->availableGeometry());
    // At most that wide: on a narrower window the scroller gives way rather than the window growing.
    m_mapScroller->setMaximumWidth(screen && screen->size().width() <= 800 ? 300 : 830);
    m_detailPanel->automatico()->setChecked(DeviceInfo.AutoMiniMap != 0);
    tbOrdemAlfa->setChecked(true);
    CarregaFiltroMedicos();
    CarregaPacientes(PatientOrder::ByName);
    if (currentPatientCode() == 0)
        onPatientChanged(0);
    pcExames->setCurrentIndex(0);
    m_session.patientGridClicked();
    applyState();
    DBGridPacientes->setFocus();
    if (frmDica)
        frmDica->close();
}

void TfrmExames::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutPatientColumn();
}

void TfrmExames::rememberOnClose()
{
    BrowserMemory& memory = browserMemory();
    m_session.setFilterText(CBMedicos->currentText());
    const BrowserRemembered r = rememberedOnClose(m_session.state(), m_nomePacienteAtual);
    memory.doctor = r.doctor;
    memory.patientName = r.patientName;
    memory.patientCode = r.patientCode;
    setDeviceText(DeviceInfo.ActiveDoctor, memory.doctor);
    setDeviceText(DeviceInfo.ActivePatient, memory.patientName);
    DeviceInfo.AutoMiniMap = m_detailPanel->automatico()->isChecked() ? 1 : 0;
    if (Settings) {
        Settings->WriteValue(QStringLiteral("Str"), QStringLiteral("CLINICA"), QStringLiteral("MEDICOATIVO"),
                             memory.doctor);
        Settings->WriteValue(QStringLiteral("Str"), QStringLiteral("CLINICA"),
                             QStringLiteral("PACIENTEATIVO"), memory.patientName);
        // The code finds the patient among namesakes; the name stays for older programs.
        Settings->WriteValue(QStringLiteral("Str"), QStringLiteral("CLINICA"), kCodigoPacienteAtivoKey,
                             QString::number(memory.patientCode));
        Settings->WriteValue(QStringLiteral("Bool"), QStringLiteral("OPCOES"), QStringLiteral("AUTOMINIMAPA"),
                             QString(), m_detailPanel->automatico()->isChecked());
    }
}

void TfrmExames::closeEvent(QCloseEvent* event)
{
    settleMemoEdit();
    if (m_searchPanel->session().state().open)
        setSearchOpen(false);
    m_session.closing();
    rememberOnClose();
    QDialog::closeEvent(event);
}

} // namespace lumetra
