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
#include "ui_UfrmFerramentas.h"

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
        if (control == QLatin1String(a.control) &&
            stored.trimmed().compare(QLatin1String(a.stored), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(a.choice);
    return stored;
}

/// A choice key's group: its title and one radio button per choice, ids in choice order.
void fillChoiceGroup(QGroupBox* group, const PreferenceKey& key)
{
    group->setTitle(key.caption);
    auto* buttons = new QButtonGroup(group);
    const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < radios.size(); ++i) {
        radios[i]->setText(key.choices.value(i));
        buttons->addButton(radios[i], i);
    }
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
    : QDialog(parent), m_settings(settings), m_dm(dm), m_moduleList(moduleList),
      m_ui(std::make_unique<Ui::frmFerramentas>())
{
    m_ui->setupUi(this);
    setProperty("helpContext", kHelpContext);
    pgcFerramentas = m_ui->pgcFerramentas;
    lvwModulos = m_ui->lvwModulos;
    tlvAplicativos = m_ui->tlvAplicativos;
    LogoClinica = m_ui->LogoClinica;
    btnZerarBackup = m_ui->btnZerarBackup;
    btnOK = m_ui->btnOK;
    btnCancelar = m_ui->btnCancelar;
    btnAjuda = m_ui->btnAjuda;
    pgcFerramentas->setTabVisible(pgcFerramentas->indexOf(m_ui->tabBuscaAvancada), false);
    pgcFerramentas->setTabVisible(pgcFerramentas->indexOf(m_ui->tabIdioma), false);
    pgcFerramentas->setCurrentIndex(0);
    m_ui->pgcConfiguracoes->setCurrentIndex(0);

    // Every preference key's control, by the name the preference table gives it; a control
    // renamed in the form no longer compiles here.
    m_controls = {
        {QStringLiteral("edtNome"), m_ui->edtNome},
        {QStringLiteral("edtEndereco"), m_ui->edtEndereco},
        {QStringLiteral("edtCidadeEst"), m_ui->edtCidadeEst},
        {QStringLiteral("edtTelefone"), m_ui->edtTelefone},
        {QStringLiteral("chkOpt1"), m_ui->chkOpt1},
        {QStringLiteral("chkOpt2"), m_ui->chkOpt2},
        {QStringLiteral("chkOpt3"), m_ui->chkOpt3},
        {QStringLiteral("rbPersonalizado"), m_ui->rbPersonalizado},
        {QStringLiteral("edtIncrementoFixo"), m_ui->edtIncrementoFixo},
        {QStringLiteral("rgTipoCeratometria"), m_ui->rgTipoCeratometria},
        {QStringLiteral("chkExibeGrade"), m_ui->chkExibeGrade},
        {QStringLiteral("chkCeratometriaPontual"), m_ui->chkCeratometriaPontual},
        {QStringLiteral("cmbCor"), m_ui->cmbCor},
        {QStringLiteral("chkSalvarImagem"), m_ui->chkSalvarImagem},
        {QStringLiteral("chkAutoCaptura"), m_ui->chkAutoCaptura},
        {QStringLiteral("edtTempoEspera"), m_ui->edtTempoEspera},
        {QStringLiteral("chkAutoAneis"), m_ui->chkAutoAneis},
        {QStringLiteral("spnIndiceConf"), m_ui->spnIndiceConf},
        {QStringLiteral("edtValorCentral"), m_ui->edtValorCentral},
        {QStringLiteral("edtIncremento"), m_ui->edtIncremento},
        {QStringLiteral("chkImagemCentral"), m_ui->chkImagemCentral},
        {QStringLiteral("chkImagemLateral"), m_ui->chkImagemLateral},
        {QStringLiteral("spnQualidade"), m_ui->spnQualidade},
        {QStringLiteral("rgMapaPadrao"), m_ui->rgMapaPadrao},
        {QStringLiteral("chkAutoExame"), m_ui->chkAutoExame},
        {QStringLiteral("cmbIdioma"), m_ui->cmbIdioma},
    };
    // The captions come from the preference table, as the messages that name them do.
    for (const PreferenceKey& k : preferenceKeys()) {
        QWidget* c = m_controls.value(k.control);
        if (!c) {
            // A key added to the table before its control was added to the form: it keeps the
            // value the file holds (the tools window test names it).
            qWarning("preference %s has no control in the tools window", qPrintable(k.control));
            continue;
        }
        if (auto* box = qobject_cast<QCheckBox*>(c))
            box->setText(k.caption);
        else if (auto* group = qobject_cast<QGroupBox*>(c))
            fillChoiceGroup(group, k);
        else if (QWidget* caption = m_ui->frmClinica->labelForField(c))
            static_cast<QLabel*>(caption)->setText(k.caption);
    }
    m_ui->lblIndiceConf->setText(preferenceKey(QStringLiteral("spnIndiceConf"))->caption);
    m_ui->lblQualidade->setText(preferenceKey(QStringLiteral("spnQualidade"))->caption);
    m_ui->cmbCor->addItems(preferenceKey(QStringLiteral("cmbCor"))->choices);
    m_ui->cmbCor->setPlaceholderText(QStringLiteral("Selecione a cor"));

    lvwModulos->header()->setSectionResizeMode(0, QHeaderView::Stretch);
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
    LogoClinica->setFixedSize(kLogoSide_px + 2, kLogoSide_px + 2);
    LogoClinica->installEventFilter(this);
    m_ui->lblReinicializacao->setText(QString::number(backupResetCount(backupState)));

    connect(m_ui->rbPersonalizado, &QRadioButton::toggled, this, &TfrmFerramentas::updateEnabledControls);
    connect(m_ui->chkCeratometriaPontual, &QCheckBox::toggled, this, &TfrmFerramentas::updateEnabledControls);
    connect(m_ui->chkAutoCaptura, &QCheckBox::toggled, this, &TfrmFerramentas::updateEnabledControls);
    connect(btnZerarBackup, &QPushButton::clicked, this, &TfrmFerramentas::btnZerarBackupClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmFerramentas::btnOKClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmFerramentas::btnCancelarClick);
    connect(btnAjuda, &QPushButton::clicked, this, [] { showHelp(kHelpContext); });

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
    for (QLineEdit* box :
         {m_ui->edtIncrementoFixo, m_ui->edtTempoEspera, m_ui->edtValorCentral, m_ui->edtIncremento}) {
        box->setMaximumWidth(90);
        const bool decimal = box == m_ui->edtIncrementoFixo;
        box->setValidator(new QRegularExpressionValidator(
            QRegularExpression(decimal ? QStringLiteral("\\d{0,6}([.,]\\d{0,6})?")
                                       : QStringLiteral("\\d{0,9}")),
            box));
    }
}

TfrmFerramentas::~TfrmFerramentas() = default;

void TfrmFerramentas::setCameraLockInterval(int ms)
{
    tmrCameras->setInterval(ms);
}

// ---- controls <-> working copy --------------------------------------------------------------------

void TfrmFerramentas::loadControls()
{
    for (const PreferenceKey& k : preferenceKeys()) {
        const QVariant v = m_prefs.value(k.control);
        if (k.control == QLatin1String("rbPersonalizado")) {
            m_ui->rbPersonalizado->setChecked(v.toBool());
            m_ui->rbAutomatico->setChecked(!v.toBool());
        } else if (auto* c = qobject_cast<QCheckBox*>(m_controls.value(k.control))) {
            c->setChecked(v.toBool());
        } else if (auto* e = qobject_cast<QLineEdit*>(m_controls.value(k.control))) {
            e->setText(v.toString());
        } else if (auto* s = qobject_cast<QSpinBox*>(m_controls.value(k.control))) {
            s->setValue(v.toString().trimmed().toInt());
        } else if (auto* cmb = qobject_cast<QComboBox*>(m_controls.value(k.control))) {
            cmb->setCurrentIndex(ToolsPreferences::choiceIndex(k, v.toString()));
        } else if (auto* grp = qobject_cast<QGroupBox*>(m_controls.value(k.control))) {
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
            v = m_ui->rbPersonalizado->isChecked();
        } else if (auto* c = qobject_cast<QCheckBox*>(m_controls.value(k.control))) {
            v = c->isChecked();
        } else if (auto* e = qobject_cast<QLineEdit*>(m_controls.value(k.control))) {
            v = e->text();
        } else if (auto* s = qobject_cast<QSpinBox*>(m_controls.value(k.control))) {
            v = QString::number(s->value());
        } else if (auto* cmb = qobject_cast<QComboBox*>(m_controls.value(k.control))) {
            // No entry chosen: the stored value stays what it was.
            v = cmb->currentIndex() >= 0 ? cmb->currentText() : m_prefs.value(k.control);
        } else if (auto* grp = qobject_cast<QGroupBox*>(m_controls.value(k.control))) {
            QAbstractButton* b = buttonsOf(grp)->checkedButton();
            const QVariant stored = m_prefs.value(k.control);
            v = !b || b->text() == choiceShownFor(k.control, stored.toString()) ? stored
                                                                                : QVariant(b->text());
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
    const bool custom = m_ui->rbPersonalizado->isChecked();
    m_ui->lblIncrementoFixo->setEnabled(custom);
    m_ui->edtIncrementoFixo->setEnabled(custom);
    const bool delay = m_ui->chkAutoCaptura->isChecked();
    m_ui->lblTempoEspera->setEnabled(delay);
    m_ui->edtTempoEspera->setEnabled(delay);
    const bool point = m_ui->chkCeratometriaPontual->isChecked();
    m_ui->lblCor->setEnabled(point);
    m_ui->cmbCor->setEnabled(point);
}

// ---- database tab ------------------------------------------------------------------------------

void TfrmFerramentas::fillDatabaseFile()
{
    QLabel* size = m_ui->lblTamanho;
    QLabel* path = m_ui->lblCaminho;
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
    QLabel* const counts[] = {m_ui->lblMedicos,         m_ui->lblIndiceMedicos, m_ui->lblPacientes,
                              m_ui->lblIndicePacientes, m_ui->lblExames,        m_ui->lblIndiceExames,
                              m_ui->lblBackupExames,    m_ui->lblLaudos,        m_ui->lblIndiceLaudos,
                              m_ui->lblBackupLaudos};
    try {
        const DatabaseCounts c = readDatabaseCounts(m_dm);
        const qint64 values[] = {c.medicos,      c.indiceMedicos,  c.pacientes,       c.indicePacientes,
                                 c.exames,       c.indiceExames,   c.examesComBackup, c.laudos,
                                 c.indiceLaudos, c.laudosComBackup};
        for (size_t i = 0; i < std::size(counts); ++i)
            counts[i]->setText(statusNumber(values[i]));
        btnZerarBackup->setEnabled(c.examesComBackup > 0 || c.laudosComBackup > 0);
    } catch (const fb::DbError& e) {
        for (QLabel* l : counts)
            l->setText(QStringLiteral("—"));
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
        m_ui->lblBackupExames->setText(QStringLiteral("0000"));
        m_ui->lblBackupLaudos->setText(QStringLiteral("0000"));
        m_ui->lblReinicializacaoTitulo->setText(backupResetLine(outcome.resetCount));
        m_ui->lblReinicializacao->clear();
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
        if (QWidget* w = m_controls.value(problem->control))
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
