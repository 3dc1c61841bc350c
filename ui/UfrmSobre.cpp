#include "UfrmSobre.h"

#include "Pictures.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumetra {

TfrmSobre* frmSobre = nullptr;

namespace {

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(kNoValue, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QLabel* captionLabel(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

QLabel* headingLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    return label;
}

// One module section: a description/version pair for the module and one for its twin.
QGroupBox* moduleSection(const char* title, QLabel* desc, QLabel* version, QLabel* descOrto,
                         QLabel* versionOrto, QWidget* parent)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    auto* grid = new QGridLayout(box);
    grid->addWidget(captionLabel("Descrição do Módulo:", box), 0, 0);
    grid->addWidget(desc, 0, 1);
    grid->addWidget(captionLabel("Versão do Módulo:", box), 1, 0);
    grid->addWidget(version, 1, 1);
    grid->addWidget(captionLabel("Descrição do Módulo:", box), 2, 0);
    grid->addWidget(descOrto, 2, 1);
    grid->addWidget(captionLabel("Versão do Módulo:", box), 3, 0);
    grid->addWidget(versionOrto, 3, 1);
    grid->setColumnStretch(1, 1);
    return box;
}

} // namespace

TfrmSobre::TfrmSobre(std::function<AboutInputs()> inputs, ModuleInfoSource& modules, QWidget* parent)
    : QDialog(parent), m_inputs(std::move(inputs)), m_modules(modules)
{
    setObjectName(QStringLiteral("frmSobre"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Sobre o Lumetra ..."));
    // Customised, or the window system adds its default buttons (minimise, maximise) to a window
    // whose size is fixed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpContext", 20); // a topic of its own: context 2 is the backup window's

    m_lblVersao = valueLabel("lblVersao", this);
    m_lblDescDigitalizacao = valueLabel("lblDescDigitalizacao", this);
    m_lblVersaoDigitalizacao = valueLabel("lblVersaoDigitalizacao", this);
    m_lblDescDigitalizacaoOrto = valueLabel("lblDescDigitalizacaoOrto", this);
    m_lblVersaoDigitalizacaoOrto = valueLabel("lblVersaoDigitalizacaoOrto", this);
    m_lblDescProcessamento = valueLabel("lblDescProcessamento", this);
    m_lblVersaoProcessamento = valueLabel("lblVersaoProcessamento", this);
    m_lblDescProcessamentoOrto = valueLabel("lblDescProcessamentoOrto", this);
    m_lblVersaoProcessamentoOrto = valueLabel("lblVersaoProcessamentoOrto", this);
    m_lblTipoCone = valueLabel("lblTipoCone", this);
    m_lblNumeroAneis = valueLabel("lblNumeroAneis", this);
    m_lblHardware = valueLabel("lblHardware", this);

    auto* picture = new QLabel(this);
    picture->setPixmap(pictures::emblem());
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* top = new QHBoxLayout;
    auto* name =
        new QLabel(QStringLiteral("<b style='font-size:16pt'>Lumetra</b><br>Topografia corneana"), this);
    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(captionLabel("Versão:", this));
    versionRow->addWidget(m_lblVersao, 1);
    auto* topText = new QVBoxLayout;
    topText->addWidget(name);
    topText->addLayout(versionRow);
    top->addWidget(picture);
    top->addLayout(topText, 1);

    // The cone has no module of its own: "Descrição do Módulo:" and "Versão:" head the two
    // values below them, indented, instead of reading as captions of empty values.
    auto* cone = new QGroupBox(QStringLiteral("Cone"), this);
    auto* coneGrid = new QGridLayout(cone);
    QLabel* coneHeading = headingLabel("lblConeDescricao", "Descrição do Módulo:", cone);
    QLabel* ringsHeading = headingLabel("lblConeVersao", "Versão:", cone);
    coneGrid->addWidget(coneHeading, 0, 0, 1, 3);
    coneGrid->addWidget(captionLabel("Tipo do cone", cone), 1, 1);
    coneGrid->addWidget(m_lblTipoCone, 1, 2);
    coneGrid->addWidget(ringsHeading, 2, 0, 1, 3);
    coneGrid->addWidget(captionLabel("Número de anéis", cone), 3, 1);
    coneGrid->addWidget(m_lblNumeroAneis, 3, 2);
    coneGrid->setColumnMinimumWidth(0, 16);
    coneGrid->setColumnStretch(2, 1);

    auto* hardware = new QGroupBox(QStringLiteral("Hardware"), this);
    auto* hwGrid = new QGridLayout(hardware);
    hwGrid->addWidget(captionLabel("Versão:", hardware), 0, 0);
    hwGrid->addWidget(m_lblHardware, 0, 1);
    hwGrid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnFechar"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(moduleSection("Digitalização", m_lblDescDigitalizacao, m_lblVersaoDigitalizacao,
                                    m_lblDescDigitalizacaoOrto, m_lblVersaoDigitalizacaoOrto, this));
    layout->addWidget(moduleSection("Processamento de Imagem", m_lblDescProcessamento,
                                    m_lblVersaoProcessamento, m_lblDescProcessamentoOrto,
                                    m_lblVersaoProcessamentoOrto, this));
    layout->addWidget(cone);
    layout->addWidget(hardware);
    layout->addWidget(buttons);
    // A fixed border: the window takes the size its contents ask for (at least 460 wide) and
    // cannot be resized.
    layout->addStrut(460);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

TfrmSobre::~TfrmSobre()
{
    if (frmSobre == this)
        frmSobre = nullptr;
}

void TfrmSobre::done(int result)
{
    QDialog::done(result);
    deleteLater();
}

void TfrmSobre::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSobre::FormShow()
{
    applyTexts(buildAboutTexts(m_inputs ? m_inputs() : AboutInputs{}, m_modules));
}

void TfrmSobre::applyTexts(const AboutTexts& t)
{
    m_lblVersao->setText(t.version);
    m_lblDescDigitalizacao->setText(t.capture.description);
    m_lblVersaoDigitalizacao->setText(t.capture.version);
    m_lblDescDigitalizacaoOrto->setText(t.orthoCapture.description);
    m_lblVersaoDigitalizacaoOrto->setText(t.orthoCapture.version);
    m_lblDescProcessamento->setText(t.processing.description);
    m_lblVersaoProcessamento->setText(t.processing.version);
    m_lblDescProcessamentoOrto->setText(t.orthoProcessing.description);
    m_lblVersaoProcessamentoOrto->setText(t.orthoProcessing.version);
    m_lblTipoCone->setText(t.coneType);
    m_lblNumeroAneis->setText(t.ringCount);
    m_lblHardware->setText(t.hardwareVersion);
}

AboutTexts TfrmSobre::shownTexts() const
{
    AboutTexts t;
    t.version = m_lblVersao->text();
    t.capture = {m_lblDescDigitalizacao->text(), m_lblVersaoDigitalizacao->text()};
    t.orthoCapture = {m_lblDescDigitalizacaoOrto->text(), m_lblVersaoDigitalizacaoOrto->text()};
    t.processing = {m_lblDescProcessamento->text(), m_lblVersaoProcessamento->text()};
    t.orthoProcessing = {m_lblDescProcessamentoOrto->text(), m_lblVersaoProcessamentoOrto->text()};
    t.coneType = m_lblTipoCone->text();
    t.ringCount = m_lblNumeroAneis->text();
    t.hardwareVersion = m_lblHardware->text();
    return t;
}

} // namespace lumetra
