#include "UfrmDica.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace lumetra {

TfrmDica* frmDica = nullptr;

QStringList TfrmDica::paragraphs()
{
    return {
        QStringLiteral("A busca por Diagnóstico do Exame, como a busca por nome, não diferencia letras "
                       "maiúsculas de minúsculas nem acentos: uma busca por \"astigmatismo\" encontra "
                       "\"Astigmatismo\", e \"conceicao\" encontra \"Conceição\"."),
        QStringLiteral(
            "A busca por diagnóstico também pode ser feita por qualquer parte do mesmo, como por exemplo, "
            "uma busca para \"astigmatismo irregular\" poderá ser digitado somente \"irreg\"."),
        QStringLiteral("Para ver um paciente/exame encontrado na busca dê duplo clique sobre o nome do "
                       "paciente ou clique no botão \"Ver paciente\" e o mesmo será visualizado no "
                       "Painel de Navegação."),
    };
}

TfrmDica::TfrmDica(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDica"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Dica de Busca"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    for (const QString& text : paragraphs()) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch(1);

    // The button bar hides a read-only box that takes the focus, so that neither a paragraph
    // nor the button shows as focused when the window opens.
    auto* bar = new QWidget(this);
    auto* stack = new QStackedLayout(bar);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* front = new QWidget(bar);
    front->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(front);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), front);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAutoDefault(false);
    row->addWidget(ok);
    m_focusSink = new QLineEdit(bar);
    m_focusSink->setObjectName(QStringLiteral("edtFoco"));
    m_focusSink->setReadOnly(true);
    m_focusSink->setFixedSize(1, 1);
    stack->addWidget(front);
    stack->addWidget(m_focusSink);
    stack->setCurrentWidget(front);
    layout->addWidget(bar);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    // 540 × 176, taller only where the desktop's font needs it: the last paragraph must not be
    // cut off by the button bar.
    setFixedSize(540, qMax(176, layout->totalHeightForWidth(540)));
}

TfrmDica::~TfrmDica()
{
    if (frmDica == this)
        frmDica = nullptr;
}

void TfrmDica::done(int result)
{
    QDialog::done(result);
    deleteLater();
}

void TfrmDica::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_focusSink->setFocus(Qt::OtherFocusReason);
}

} // namespace lumetra
