#include "UfrmFerramentas.h"

#include "BackupReset.h"
#include "ClinicLogo.h"
#include "ConvertError.h"
#include "DatabaseStatus.h"
#include "FbClient.h"
#include "Globals.h"
#include "HelpHook.h"
#include "IniFile.h"
#include "MessageService.h"
#include "StatusFormat.h"
#include "UBIniSettings.h"
#include "UfrmDataModule.h"
#include "backup/BackupState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumetra {

namespace {

const QString kInformacao = QStringLiteral("Informação");
const QString kErro = QStringLiteral("ERRO");

QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QCheckBox* checkBox(const QString& name, QWidget* parent)
{
    auto* c = new QCheckBox(preferenceKey(name)->caption, parent);
    c->setObjectName(name);
    return c;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QSpinBox* percentBox(const QString& name, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(25, 100);
    s->setSingleStep(5);
    return s;
}

/// Values the workstation stores under another name than the choice shows: the provisioned
/// TIPOCERATOMETRIA "SimK" is the simulated keratometry. The stored value is kept as it is when
/// the user leaves the choice on it.
struct ChoiceAlias
{
    const char* control;
    const char* stored;
    const char* choice;
};
constexpr ChoiceAlias kChoiceAliases[] = {{"rgTipoCeratometria", "SimK", "Simulada"}};

QString choiceShownFor(const QString& control, const QString& stored)
{
    for (const ChoiceAlias& a : kChoiceAliases)
        if (control == QLatin1String(a.control) && stored.trimmed().compare(QLatin1String(a.stored), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(a.choice);
    return stored;
}

/// A list of choices shown as radio buttons in a titled group.
QGroupBox* choiceGroup(const QString& name, QWidget* parent)
{
    const PreferenceKey* key = preferenceKey(name);
    auto* group = new QGroupBox(key->caption, parent);
    group->setObjectName(name);
    auto* layout = new QHBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < key->choices.size(); ++i) {
        auto* b = new QRadioButton(key->choices.at(i), group);
        b->setObjectName(name + QLatin1Char('_') + QString::number(i));
        buttons->addButton(b, i);
        layout->addWidget(b);
    }
    layout->addStretch();
    return group;
}

/// Brings the pages that hold the control to the front (outer tab first) and focuses it.
void showControl(QWidget* control)
{
    QList<QPair<QTabWidget*, QWidget*>> pages;
    for (QWidget* p = control; p; p = p->parentWidget())
        if (QWidget* stack = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(p) >= 0)
                pages.prepend({tabs, p});
    for (const auto& [tabs, page] : pages)
        tabs->setCurrentWidget(page);
    control->setFocus();
}

QButtonGroup* buttonsOf(QGroupBox* group)
{
    return group->findChild<QButtonGroup*>();
}

} // namespace

TfrmFerramentas::TfrmFerramentas(TBIniSettings& settings, TDMPrincipal& dm, const QStringList& moduleList,
                                 QWidget* parent)
    : QDialog(parent), m_settings(settings), m_dm(dm), m_moduleList(moduleList)
{
    setObjectName(QStringLiteral("frmFerramentas"));
    setWindowTitle(QStringLiteral("Ferramentas"));
    setProperty("helpContext", kHelpContext);
    setModal(true);

    pgcFerramentas = new QTabWidget(this);
    pgcFerramentas->setObjectName(QStringLiteral("pgcFerramentas"));
    pgcFerramentas->addTab(buildModulesTab(), QStringLiteral("Módulos"));
    pgcFerramentas->addTab(buildApplicationsTab(), QStringLiteral("Aplicativos do sistema"));
    pgcFerramentas->addTab(buildClinicTab(), QStringLiteral("Dados da Clínica"));
    pgcFerramentas->addTab(buildSettingsTab(), QStringLiteral("Configurações"));
    pgcFerramentas->addTab(buildDatabaseTab(), QStringLiteral("Banco de Dados"));
    const int busca = pgcFerramentas->addTab(buildHiddenTab(QStringLiteral("tabBuscaAvancada")),
                                             QStringLiteral("Busca Avançada"));
    const int idioma =
        pgcFerramentas->addTab(buildHiddenTab(QStringLiteral("tabIdioma")), QStringLiteral("Idioma"));
    pgcFerramentas->setTabVisible(busca, false);
    pgcFerramentas->setTabVisible(idioma, false);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Gravar as configurações e fechar a tela de ferramentas"));
    btnOK->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setToolTip(QStringLiteral("Fechar tela de ferramentas sem gravar as configurações"));
    btnAjuda = new QPushButton(QStringLiteral("Ajuda"), this);
    btnAjuda->setObjectName(QStringLiteral("btnAjuda"));
    btnAjuda->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &TfrmFerramentas::btnOKClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmFerramentas::btnCancelarClick);
    connect(btnAjuda, &QPushButton::clicked, this, [] { showHelp(kHelpContext); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAjuda);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcFerramentas);
    layout->addLayout(buttons);

    tmrCameras = new QTimer(this);
    tmrCameras->setObjectName(QStringLiteral("tmrCameras"));
    tmrCameras->setSingleShot(true);
    tmrCameras->setInterval(10000);
    connect(tmrCameras, &QTimer::timeout, this, [this] { setLocked(false); });

    m_prefs.load(m_settings);
    loadControls();
    if (QImage stored(clinicLogoPath(m_settings.rootDir())); !stored.isNull())
        showLogo(stored);
    fillDatabaseFile();
    // Number boxes take only digits (and one decimal separator for the increment) as typed; a
    // value already in the file that is not a number still shows, to be mended, and OK checks.
    for (const char* name : {"edtIncrementoFixo", "edtTempoEspera", "edtValorCentral", "edtIncremento"}) {
        auto* box = findChild<QLineEdit*>(QString::fromLatin1(name));
        box->setMaximumWidth(90);
        const bool decimal = box->objectName() == QLatin1String("edtIncrementoFixo");
        box->setValidator(new QRegularExpressionValidator(
            QRegularExpression(decimal ? QStringLiteral("\\d{0,6}([.,]\\d{0,6})?")
                                       : QStringLiteral("\\d{0,9}")),
            box));
    }
    resize(640, 520);
}

TfrmFerramentas::~TfrmFerramentas() = default;

void TfrmFerramentas::setCameraLockInterval(int ms)
{
    tmrCameras->setInterval(ms);
}

// ---- tabs ------------------------------------------------------------------------------------

QWidget* TfrmFerramentas::buildModulesTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabModulos"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        label(QStringLiteral("lblModulos"),
              QStringLiteral("Lista de todos os módulos de visualizações instalados no sistema."), page));
    lvwModulos = new QTreeWidget(page);
    lvwModulos->setObjectName(QStringLiteral("lvwModulos"));
    lvwModulos->setHeaderLabels({QStringLiteral("Descrição"), QStringLiteral("Tipo"),
                                 QStringLiteral("Nº de Mapas"), QStringLiteral("Versão")});
    lvwModulos->setRootIsDecorated(false);
    lvwModulos->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(lvwModulos);
    return page;
}

QWidget* TfrmFerramentas::buildApplicationsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabAplicativos"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label(QStringLiteral("lblAplicativos"),
                            QStringLiteral("Ferramentas de configuração do Windows"), page));
    tlvAplicativos = new QTreeWidget(page);
    tlvAplicativos->setObjectName(QStringLiteral("tlvAplicativos"));
    tlvAplicativos->setHeaderHidden(true);
    tlvAplicativos->setRootIsDecorated(false);
    const QString backupState = TBBackupState(m_settings.rootDir()).path();
    for (const SystemTool& tool : systemTools()) {
        auto* item = new QTreeWidgetItem(tlvAplicativos, {tool.caption});
        const QString command = systemToolCommand(tool, m_settings.FileName(), backupState);
        item->setData(0, Qt::UserRole, command);
        // An entry without a program on this workstation cannot be started.
        item->setDisabled(command.isEmpty());
        item->setToolTip(0, command.isEmpty() ? QStringLiteral("Não configurado nesta estação") : command);
    }
    connect(tlvAplicativos, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        tlvAplicativosDblClick(tlvAplicativos->indexOfTopLevelItem(item));
    });
    layout->addWidget(tlvAplicativos);
    return page;
}

QWidget* TfrmFerramentas::buildClinicTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabClinica"));
    auto* form = new QFormLayout;
    for (const char* name : {"edtNome", "edtEndereco", "edtCidadeEst", "edtTelefone"}) {
        QLineEdit* e = lineEdit(QString::fromLatin1(name), page);
        e->setMaxLength(100);
        form->addRow(preferenceKey(e->objectName())->caption, e);
    }

    auto* logoBox = new QVBoxLayout;
    LogoClinica = label(QStringLiteral("LogoClinica"), {}, page);
    LogoClinica->setFixedSize(kLogoSide_px + 2, kLogoSide_px + 2);
    LogoClinica->setFrameShape(QFrame::Box);
    LogoClinica->setAlignment(Qt::AlignCenter);
    LogoClinica->setToolTip(QStringLiteral("Logotipo da clínica impresso nos laudos"));
    LogoClinica->installEventFilter(this);
    logoBox->addWidget(
        label(QStringLiteral("lblDuploClique"), QStringLiteral("Duplo clique para alterar"), page));
    logoBox->addWidget(LogoClinica);
    logoBox->addStretch();

    // "Tela no Mapa" is kept hidden as on every workstation; its flags still load and save.
    auto* grpTela = new QGroupBox(QStringLiteral("Tela no Mapa"), page);
    grpTela->setObjectName(QStringLiteral("grpTelaMapa"));
    auto* telaLayout = new QVBoxLayout(grpTela);
    for (const char* name : {"chkOpt1", "chkOpt2", "chkOpt3"})
        telaLayout->addWidget(checkBox(QString::fromLatin1(name), grpTela));
    grpTela->hide();

    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(logoBox);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(grpTela);
    layout->addStretch();
    return page;
}

QWidget* TfrmFerramentas::buildSettingsTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabConfiguracoes"));
    auto* inner = new QTabWidget(page);
    inner->setObjectName(QStringLiteral("pgcConfiguracoes"));

    // Mapas
    auto* mapas = new QWidget;
    mapas->setObjectName(QStringLiteral("tabMapas"));
    {
        auto* grpInc = new QGroupBox(QStringLiteral("Incremento:"), mapas);
        grpInc->setObjectName(QStringLiteral("grpIncremento"));
        auto* rbAuto = new QRadioButton(QStringLiteral("Automático"), grpInc);
        rbAuto->setObjectName(QStringLiteral("rbAutomatico"));
        auto* rbPers = new QRadioButton(QStringLiteral("Personalizado"), grpInc);
        rbPers->setObjectName(QStringLiteral("rbPersonalizado"));
        auto* incLayout = new QGridLayout(grpInc);
        incLayout->addWidget(rbAuto, 0, 0);
        incLayout->addWidget(rbPers, 0, 1);
        incLayout->addWidget(
            label(QStringLiteral("lblIncrementoFixo"), QStringLiteral("Incremento fixo:"), grpInc), 1, 0);
        incLayout->addWidget(lineEdit(QStringLiteral("edtIncrementoFixo"), grpInc), 1, 1);
        incLayout->setColumnStretch(2, 1);
        connect(rbPers, &QRadioButton::toggled, this, &TfrmFerramentas::updateEnabledControls);

        auto* cor = new QComboBox(mapas);
        cor->setObjectName(QStringLiteral("cmbCor"));
        cor->addItems(preferenceKey(QStringLiteral("cmbCor"))->choices);
        cor->setPlaceholderText(QStringLiteral("Selecione a cor"));
        auto* corRow = new QHBoxLayout;
        corRow->addSpacing(20);
        corRow->addWidget(label(QStringLiteral("lblCor"), QStringLiteral("Cor:"), mapas));
        corRow->addWidget(cor);
        corRow->addStretch();
        QCheckBox* pontual = checkBox(QStringLiteral("chkCeratometriaPontual"), mapas);
        connect(pontual, &QCheckBox::toggled, this, &TfrmFerramentas::updateEnabledControls);

        auto* l = new QVBoxLayout(mapas);
        l->addWidget(grpInc);
        l->addWidget(choiceGroup(QStringLiteral("rgTipoCeratometria"), mapas));
        l->addWidget(checkBox(QStringLiteral("chkExibeGrade"), mapas));
        l->addWidget(pontual);
        l->addLayout(corRow);
        l->addStretch();
    }

    // Captura e Processamento
    auto* captura = new QWidget;
    captura->setObjectName(QStringLiteral("tabCaptura"));
    {
        QCheckBox* auto_ = checkBox(QStringLiteral("chkAutoCaptura"), captura);
        connect(auto_, &QCheckBox::toggled, this, &TfrmFerramentas::updateEnabledControls);
        auto* delayRow = new QHBoxLayout;
        delayRow->addSpacing(20);
        delayRow->addWidget(
            label(QStringLiteral("lblTempoEspera"), QStringLiteral("Tempo de espera (ms): "), captura));
        delayRow->addWidget(lineEdit(QStringLiteral("edtTempoEspera"), captura));
        delayRow->addStretch();
        auto* confRow = new QHBoxLayout;
        confRow->addWidget(label(QStringLiteral("lblIndiceConf"),
                                 preferenceKey(QStringLiteral("spnIndiceConf"))->caption, captura));
        confRow->addWidget(percentBox(QStringLiteral("spnIndiceConf"), captura));
        confRow->addStretch();

        auto* grpTol = new QGroupBox(QStringLiteral("Tolerância de varredura (Processamento)"), captura);
        grpTol->setObjectName(QStringLiteral("grpTolerancia"));
        auto* tol = new QGridLayout(grpTol);
        tol->addWidget(label(QStringLiteral("lblValorCentral"), QStringLiteral("Valor central:"), grpTol), 0,
                       0);
        tol->addWidget(lineEdit(QStringLiteral("edtValorCentral"), grpTol), 0, 1);
        tol->addWidget(label(QStringLiteral("lblIncrementoTol"), QStringLiteral("Incremento:"), grpTol), 1,
                       0);
        tol->addWidget(lineEdit(QStringLiteral("edtIncremento"), grpTol), 1, 1);
        tol->setColumnMinimumWidth(2, 40);
        tol->addWidget(
            label(QStringLiteral("lblNotaCone"),
                  QStringLiteral("Cone com 16 anéis:\n         Valor central: 16\n\nCone com 32 anéis:\n"
                                 "         Valor central: 8"),
                  grpTol),
            0, 2, 3, 1);

        auto* l = new QVBoxLayout(captura);
        l->addWidget(checkBox(QStringLiteral("chkSalvarImagem"), captura));
        l->addWidget(auto_);
        l->addLayout(delayRow);
        l->addWidget(checkBox(QStringLiteral("chkAutoAneis"), captura));
        l->addLayout(confRow);
        l->addWidget(grpTol);
        l->addStretch();
    }

    // Exames
    auto* exames = new QWidget;
    exames->setObjectName(QStringLiteral("tabExames"));
    {
        auto* grpImg = new QGroupBox(QStringLiteral("Salvar imagens dos olhos:"), exames);
        grpImg->setObjectName(QStringLiteral("grpSalvarImagens"));
        auto* img = new QHBoxLayout(grpImg);
        img->addWidget(checkBox(QStringLiteral("chkImagemCentral"), grpImg));
        img->addWidget(checkBox(QStringLiteral("chkImagemLateral"), grpImg));
        img->addStretch();
        auto* qualRow = new QHBoxLayout;
        qualRow->addWidget(label(QStringLiteral("lblQualidade"),
                                 preferenceKey(QStringLiteral("spnQualidade"))->caption, exames));
        qualRow->addWidget(percentBox(QStringLiteral("spnQualidade"), exames));
        qualRow->addStretch();
        auto* l = new QVBoxLayout(exames);
        l->addWidget(grpImg);
        l->addLayout(qualRow);
        l->addWidget(choiceGroup(QStringLiteral("rgMapaPadrao"), exames));
        l->addWidget(checkBox(QStringLiteral("chkAutoExame"), exames));
        l->addStretch();
    }

    inner->addTab(mapas, QStringLiteral("Mapas"));
    inner->addTab(captura, QStringLiteral("Captura e Processamento"));
    inner->addTab(exames, QStringLiteral("Exames"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(inner);
    return page;
}

QWidget* TfrmFerramentas::buildDatabaseTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabBancoDados"));
    auto* grp = new QGroupBox(QStringLiteral("Banco de Dados Orvane VK1200"), page);
    grp->setObjectName(QStringLiteral("grpBancoDados"));
    auto* g = new QGridLayout(grp);
    const auto row = [&](int r, const QString& caption, const QString& name, const QString& indexCaption,
                         const QString& indexName, const QString& backupName) {
        g->addWidget(new QLabel(caption, grp), r, 0);
        g->addWidget(label(name, QStringLiteral("0000"), grp), r, 1);
        g->addWidget(new QLabel(indexCaption, grp), r, 2);
        g->addWidget(label(indexName, QStringLiteral("0000"), grp), r, 3);
        if (!backupName.isEmpty()) {
            g->addWidget(new QLabel(QStringLiteral("Backup:"), grp), r, 4);
            g->addWidget(label(backupName, QStringLiteral("0000"), grp), r, 5);
        }
    };
    row(0, QStringLiteral("Médicos: "), QStringLiteral("lblMedicos"), QStringLiteral("Índice:"),
        QStringLiteral("lblIndiceMedicos"), {});
    row(1, QStringLiteral("Pacientes: "), QStringLiteral("lblPacientes"), QStringLiteral("Índice:"),
        QStringLiteral("lblIndicePacientes"), {});
    row(2, QStringLiteral("Exames:"), QStringLiteral("lblExames"), QStringLiteral("Índice:"),
        QStringLiteral("lblIndiceExames"), QStringLiteral("lblBackupExames"));
    row(3, QStringLiteral("Laudos:"), QStringLiteral("lblLaudos"), QStringLiteral("Índice:"),
        QStringLiteral("lblIndiceLaudos"), QStringLiteral("lblBackupLaudos"));
    g->addWidget(new QLabel(QStringLiteral("Tamanho total do Banco de Dados:"), grp), 4, 0, 1, 3);
    g->addWidget(label(QStringLiteral("lblTamanho"), {}, grp), 4, 3, 1, 3);
    QLabel* path = label(QStringLiteral("lblCaminho"), {}, grp);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    g->addWidget(path, 5, 0, 1, 6);
    g->addWidget(
        label(QStringLiteral("lblReinicializacaoTitulo"), QStringLiteral("Reinicialização do backup:"), grp),
        6, 0, 1, 3);
    g->addWidget(label(QStringLiteral("lblReinicializacao"),
                       QString::number(backupResetCount(TBBackupState(m_settings.rootDir()).path())), grp),
                 6, 3, 1, 3);
    g->setColumnStretch(6, 1);

    btnZerarBackup = new QPushButton(QStringLiteral("Zerar Backup"), page);
    btnZerarBackup->setObjectName(QStringLiteral("btnZerarBackup"));
    btnZerarBackup->setAutoDefault(false);
    btnZerarBackup->setToolTip(
        QStringLiteral("Marca todos os exames e laudos como sem backup e reinicia os discos"));
    connect(btnZerarBackup, &QPushButton::clicked, this, &TfrmFerramentas::btnZerarBackupClick);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btnZerarBackup);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grp);
    layout->addLayout(buttonRow);
    layout->addStretch();
    return page;
}

QWidget* TfrmFerramentas::buildHiddenTab(const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    if (name == QLatin1String("tabIdioma")) {
        auto* cmb = new QComboBox(page);
        cmb->setObjectName(QStringLiteral("cmbIdioma"));
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(cmb);
        layout->addStretch();
    }
    return page;
}

// ---- controls <-> working copy --------------------------------------------------------------------

void TfrmFerramentas::loadControls()
{
    for (const PreferenceKey& k : preferenceKeys()) {
        const QVariant v = m_prefs.value(k.control);
        if (k.control == QLatin1String("rbPersonalizado")) {
            findChild<QRadioButton*>(QStringLiteral("rbPersonalizado"))->setChecked(v.toBool());
            findChild<QRadioButton*>(QStringLiteral("rbAutomatico"))->setChecked(!v.toBool());
        } else if (auto* c = findChild<QCheckBox*>(k.control)) {
            c->setChecked(v.toBool());
        } else if (auto* e = findChild<QLineEdit*>(k.control)) {
            e->setText(v.toString());
        } else if (auto* s = findChild<QSpinBox*>(k.control)) {
            s->setValue(v.toString().trimmed().toInt());
        } else if (auto* cmb = findChild<QComboBox*>(k.control)) {
            cmb->setCurrentIndex(ToolsPreferences::choiceIndex(k, v.toString()));
        } else if (auto* grp = findChild<QGroupBox*>(k.control)) {
            QButtonGroup* group = buttonsOf(grp);
            const int index = ToolsPreferences::choiceIndex(k, choiceShownFor(k.control, v.toString()));
            group->setExclusive(false);
            for (QAbstractButton* b : group->buttons())
                b->setChecked(group->id(b) == index);
            group->setExclusive(true);
        }
    }
    updateEnabledControls();
}

void TfrmFerramentas::collectControls()
{
    for (const PreferenceKey& k : preferenceKeys()) {
        QVariant v;
        if (k.control == QLatin1String("rbPersonalizado")) {
            v = findChild<QRadioButton*>(QStringLiteral("rbPersonalizado"))->isChecked();
        } else if (auto* c = findChild<QCheckBox*>(k.control)) {
            v = c->isChecked();
        } else if (auto* e = findChild<QLineEdit*>(k.control)) {
            v = e->text();
        } else if (auto* s = findChild<QSpinBox*>(k.control)) {
            v = QString::number(s->value());
        } else if (auto* cmb = findChild<QComboBox*>(k.control)) {
            // No entry chosen: the stored value stays what it was.
            v = cmb->currentIndex() >= 0 ? cmb->currentText() : m_prefs.value(k.control);
        } else if (auto* grp = findChild<QGroupBox*>(k.control)) {
            QAbstractButton* b = buttonsOf(grp)->checkedButton();
            const QVariant stored = m_prefs.value(k.control);
            v = !b || b->text() == choiceShownFor(k.control, stored.toString()) ? stored : QVariant(b->text());
        } else {
            continue;
        }
        m_prefs.setValue(k.control, v);
    }
}

const ToolsPreferences& TfrmFerramentas::preferences()
{
    collectControls();
    return m_prefs;
}

void TfrmFerramentas::updateEnabledControls()
{
    const bool custom = findChild<QRadioButton*>(QStringLiteral("rbPersonalizado"))->isChecked();
    findChild<QWidget*>(QStringLiteral("lblIncrementoFixo"))->setEnabled(custom);
    findChild<QWidget*>(QStringLiteral("edtIncrementoFixo"))->setEnabled(custom);
    const bool delay = findChild<QCheckBox*>(QStringLiteral("chkAutoCaptura"))->isChecked();
    findChild<QWidget*>(QStringLiteral("lblTempoEspera"))->setEnabled(delay);
    findChild<QWidget*>(QStringLiteral("edtTempoEspera"))->setEnabled(delay);
    const bool point = findChild<QCheckBox*>(QStringLiteral("chkCeratometriaPontual"))->isChecked();
    findChild<QWidget*>(QStringLiteral("lblCor"))->setEnabled(point);
    findChild<QWidget*>(QStringLiteral("cmbCor"))->setEnabled(point);
}

// ---- database tab ------------------------------------------------------------------------------

void TfrmFerramentas::fillDatabaseFile()
{
    auto* size = findChild<QLabel*>(QStringLiteral("lblTamanho"));
    auto* path = findChild<QLabel*>(QStringLiteral("lblCaminho"));
    const QString server = m_dm.connectionSettings().serverName;
    if (!server.isEmpty()) {
        // The file lies on the server: its size is what the server says of its own database.
        path->setText(server);
        size->setText(
            databaseSizeText(m_dm.isConnected() ? databaseSizeFromMonitoring(m_dm) : std::nullopt, false));
        return;
    }
    const QString file = m_settings.databaseDir() + QStringLiteral("/DATABASE.GDB");
    path->setText(file);
    const QFileInfo info(file);
    size->setText(
        databaseSizeText(info.isFile() ? std::optional<qint64>(info.size()) : std::nullopt, !info.isFile()));
}

void TfrmFerramentas::StatusBD()
{
    const auto set = [this](const char* name, const QString& text) {
        findChild<QLabel*>(QString::fromLatin1(name))->setText(text);
    };
    try {
        const DatabaseCounts c = readDatabaseCounts(m_dm);
        set("lblMedicos", statusNumber(c.medicos));
        set("lblIndiceMedicos", statusNumber(c.indiceMedicos));
        set("lblPacientes", statusNumber(c.pacientes));
        set("lblIndicePacientes", statusNumber(c.indicePacientes));
        set("lblExames", statusNumber(c.exames));
        set("lblIndiceExames", statusNumber(c.indiceExames));
        set("lblBackupExames", statusNumber(c.examesComBackup));
        set("lblLaudos", statusNumber(c.laudos));
        set("lblIndiceLaudos", statusNumber(c.indiceLaudos));
        set("lblBackupLaudos", statusNumber(c.laudosComBackup));
        btnZerarBackup->setEnabled(c.examesComBackup > 0 || c.laudosComBackup > 0);
    } catch (const fb::DbError& e) {
        for (const char* name :
             {"lblMedicos", "lblIndiceMedicos", "lblPacientes", "lblIndicePacientes", "lblExames",
              "lblIndiceExames", "lblBackupExames", "lblLaudos", "lblIndiceLaudos", "lblBackupLaudos"})
            set(name, QStringLiteral("—"));
        btnZerarBackup->setEnabled(false);
        showMessage(QStringLiteral("Não foi possível ler a situação do banco de dados.\n%1").arg(e.message()),
                    kErro, MsgButtons::Ok, MsgIcon::Error);
    }
}

void TfrmFerramentas::btnZerarBackupClick()
{
    if (showMessage(
            QStringLiteral("Todos os exames e laudos serão marcados como sem backup e o backup recomeçará "
                           "no disco 1.\nDeseja zerar o backup?"),
            QStringLiteral("Confirmação"), MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    const BackupResetOutcome outcome = resetBackupMarks(m_dm, m_settings.rootDir());
    switch (outcome.result) {
    case BackupResetOutcome::Result::Done:
        findChild<QLabel*>(QStringLiteral("lblBackupExames"))->setText(QStringLiteral("0000"));
        findChild<QLabel*>(QStringLiteral("lblBackupLaudos"))->setText(QStringLiteral("0000"));
        findChild<QLabel*>(QStringLiteral("lblReinicializacaoTitulo"))
            ->setText(backupResetLine(outcome.resetCount));
        findChild<QLabel*>(QStringLiteral("lblReinicializacao"))->clear();
        btnZerarBackup->setEnabled(false);
        showMessage(QStringLiteral("Arquivo de backup zerado com sucesso."), kInformacao, MsgButtons::Ok,
                    MsgIcon::Information);
        break;
    case BackupResetOutcome::Result::DatabaseFailed:
        showMessage(QStringLiteral("Erro - o backup não foi zerado: o banco de dados não pôde ser alterado.\n"
                                   "Nenhum exame, laudo ou arquivo de backup foi modificado."),
                    kErro, MsgButtons::Ok, MsgIcon::Error);
        break;
    case BackupResetOutcome::Result::FileFailed:
        showMessage(QStringLiteral("Erro - arquivo de backup não foi zerado."), kErro, MsgButtons::Ok,
                    MsgIcon::Error);
        break;
    }
}

void TfrmFerramentas::fillModuleList()
{
    lvwModulos->clear();
    for (int i = 0; i + 3 < m_moduleList.size(); i += 4)
        new QTreeWidgetItem(lvwModulos, {m_moduleList.at(i), m_moduleList.at(i + 1), m_moduleList.at(i + 2),
                                         m_moduleList.at(i + 3)});
}

// ---- logo ----------------------------------------------------------------------------------------

void TfrmFerramentas::showLogo(const QImage& image)
{
    m_logo = image;
    LogoClinica->setPixmap(QPixmap::fromImage(image));
}

void TfrmFerramentas::LogoClinicaDblClick()
{
    const QString file =
        m_chooseLogo
            ? m_chooseLogo()
            : QFileDialog::getOpenFileName(this, QStringLiteral("Abrir Logotipo da Clínica"), QString(),
                                           QStringLiteral("Imagens (*.jpg *.jpeg *.bmp *.png *.ico)"));
    if (!file.isEmpty())
        loadLogo(file);
}

bool TfrmFerramentas::loadLogo(const QString& file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    if (picture.isNull()) {
        showMessage(
            QStringLiteral("Não foi possível abrir a imagem \"%1\".\n%2").arg(file, reader.errorString()),
            kErro, MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    if (!logoFitsAsIs(picture.size())) {
        if (showMessage(QStringLiteral("As dimensões da imagem selecionada são diferente de 100x100.\r\r\n"
                                       "Deseja redimencionar a imagem?"),
                        kInformacao, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
            return false;
        picture = fittedLogo(picture);
    }
    const QString path = clinicLogoPath(m_settings.rootDir());
    if (!saveClinicLogo(picture, path)) {
        showMessage(QStringLiteral("Não foi possível gravar o logotipo em \"%1\".").arg(path), kErro,
                    MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    showLogo(picture);
    return true;
}

// ---- system tools --------------------------------------------------------------------------------

void TfrmFerramentas::tlvAplicativosDblClick(int row)
{
    if (row < 0 || row >= systemTools().size())
        return;
    QTreeWidgetItem* item = tlvAplicativos->topLevelItem(row);
    if (!item || item->isDisabled())
        return;
    const SystemTool& tool = systemTools().at(row);
    const QStringList parts = splitToolCommand(item->data(0, Qt::UserRole).toString(), m_settings.rootDir());
    if (parts.isEmpty())
        return;
    if (!tool.cameraTool) {
        m_start(parts.first(), parts.mid(1)); // a program that cannot start fails without a message
        return;
    }
    setLocked(true);
    showMessage(
        QStringLiteral("Não esqueça de fechar a aplicação dezazuvuvo antes de voltar ao programa Kestrel"),
        QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    if (!m_start(parts.first(), parts.mid(1))) {
        setLocked(false);
        return;
    }
    m_cameraToolStarted = true;
    tmrCameras->start();
}

void TfrmFerramentas::setLocked(bool locked)
{
    m_locked = locked;
    btnOK->setEnabled(!locked);
    btnCancelar->setEnabled(!locked);
}

void TfrmFerramentas::rereadConnectors()
{
    if (!m_cameraToolStarted)
        return;
    m_cameraToolStarted = false;
    // A settings object of its own: the camera tool wrote the file behind the program's back.
    TBIniSettings fresh;
    fresh.setFileNameOverride(m_settings.FileName());
    const QString file = fresh.FileName();
    if (!IniFile(file).isReadable()) {
        showMessage(QStringLiteral("Erro na abertura do arquivo de inicialização"), kErro, MsgButtons::Ok,
                    MsgIcon::Error);
        return;
    }
    const QString camera = QStringLiteral("CAMERA");
    setDeviceText(DeviceInfo.CentralConnector,
                  fresh.ReadValue(file, QStringLiteral("Str"), camera, "CONECTORCENTRAL"));
    setDeviceText(DeviceInfo.LeftConnector,
                  fresh.ReadValue(file, QStringLiteral("Str"), camera, "CONECTORLATERALS"));
    setDeviceText(DeviceInfo.RightConnector,
                  fresh.ReadValue(file, QStringLiteral("Str"), camera, "CONECTORLATERALD"));
    showMessage(QStringLiteral("Cameras configuradas com sucesso"), kInformacao, MsgButtons::Ok,
                MsgIcon::None);
}

// ---- closing -------------------------------------------------------------------------------------

void TfrmFerramentas::btnOKClick()
{
    if (m_locked)
        return;
    collectControls();
    if (const auto problem = m_prefs.validate()) {
        showMessage(problem->text, QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
        if (QWidget* w = findChild<QWidget*>(problem->control))
            showControl(w);
        return;
    }
    if (!m_prefs.save(m_settings))
        return; // the settings object said why; the window stays open with the values
    m_settings.LoadPreferences();
    try {
        publishPreferences(m_settings);
    } catch (const EConvertError& e) {
        showMessage(e.text(), kErro, MsgButtons::Ok, MsgIcon::Error);
    }
    rereadConnectors();
    m_closing = true;
    accept();
}

bool TfrmFerramentas::askDiscard()
{
    collectControls();
    if (!m_prefs.isDirty())
        return true;
    return showMessage(QStringLiteral("As alterações feitas nas configurações não serão gravadas.\n"
                                      "Deseja fechar sem gravar?"),
                       QStringLiteral("Confirmação"), MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::Yes;
}

void TfrmFerramentas::btnCancelarClick()
{
    reject();
}

void TfrmFerramentas::reject()
{
    if (m_locked || !askDiscard())
        return;
    rereadConnectors();
    m_closing = true;
    QDialog::reject();
}

void TfrmFerramentas::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // The title bar is a "Cancelar".
    event->ignore();
    reject();
}

void TfrmFerramentas::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_closing = false;
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    fillModuleList();
    StatusBD();
    pgcFerramentas->setCurrentIndex(0);
}

void TfrmFerramentas::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        showHelp(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmFerramentas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LogoClinica && event->type() == QEvent::MouseButtonDblClick) {
        LogoClinicaDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumetra
