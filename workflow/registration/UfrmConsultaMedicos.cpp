#include "UfrmConsultaMedicos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lumetra {

TfrmConsultaMedicos::TfrmConsultaMedicos(TDMPrincipal& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmConsultaMedicos"));
    setWindowTitle(QStringLiteral("Assistente de Consulta"));

    m_cmbConsultar = new QComboBox;
    m_cmbConsultar->setObjectName(QStringLiteral("cmbConsultar"));
    m_cmbConsultar->addItems(kDoctorSearchChoices);
    m_cmbConsultar->setToolTip(QStringLiteral("Escolha o tipo de pesquisa"));
    m_edtPesquisa = new QLineEdit;
    m_edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    m_edtPesquisa->setToolTip(QStringLiteral("Digite o que deseja pesquisar"));
    m_edtPesquisa->setMaxLength(50);

    m_sbtLocalizar = new QPushButton(QStringLiteral("&Localizar"));
    m_sbtLocalizar->setObjectName(QStringLiteral("sbtLocalizar"));
    m_sbtLocalizar->setToolTip(QStringLiteral("Localizar cadastro"));
    m_sbtLocalizar->setDefault(true);
    auto* fechar = new QPushButton(QStringLiteral("&Fechar"));
    fechar->setObjectName(QStringLiteral("sbtFechar"));
    fechar->setToolTip(QStringLiteral("Fechar tela de pesquisa"));
    fechar->setAutoDefault(false);

    m_lvResultado = new QTreeWidget;
    m_lvResultado->setObjectName(QStringLiteral("lvResultado"));
    m_lvResultado->setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome")});
    m_lvResultado->setRootIsDecorated(false);
    m_lvResultado->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvResultado->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    connect(m_cmbConsultar, &QComboBox::activated, this, [this] { m_edtPesquisa->setFocus(); });
    connect(m_edtPesquisa, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_sbtLocalizar->setEnabled(!text.isEmpty()); });
    connect(m_sbtLocalizar, &QPushButton::clicked, this, &TfrmConsultaMedicos::sbtLocalizarClick);
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lvResultado, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { choose(item); });
    connect(m_lvResultado, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { choose(item); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Consultar por:"), m_cmbConsultar);
    form->addRow(QStringLiteral("Pesquisa:"), m_edtPesquisa);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_sbtLocalizar);
    buttons->addWidget(fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_lvResultado);
    resize(460, 360);
}

void TfrmConsultaMedicos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_edtPesquisa->setFocus();
}

void TfrmConsultaMedicos::sbtLocalizarClick()
{
    m_lvResultado->clear();
    const auto by = static_cast<DoctorSearchBy>(qMax(0, m_cmbConsultar->currentIndex()));
    for (const CodeName& doctor : searchDoctors(m_dm, by, m_edtPesquisa->text())) {
        auto* item = new QTreeWidgetItem(m_lvResultado, {QString::number(doctor.Codigo), doctor.Nome});
        item->setData(0, Qt::UserRole, doctor.Codigo);
    }
    if (m_lvResultado->topLevelItemCount() > 0)
        m_lvResultado->setCurrentItem(m_lvResultado->topLevelItem(0));
}

void TfrmConsultaMedicos::choose(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_chosen = item->data(0, Qt::UserRole).toInt();
    accept();
}

} // namespace lumetra
