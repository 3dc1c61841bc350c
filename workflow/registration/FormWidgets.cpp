#include "FormWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>

#include <limits>

namespace lumetra {

namespace {

QString proper(const QString& column)
{
    return column.left(1).toUpper() + column.mid(1).toLower();
}

// Brings every tab page that holds the widget to the front.
void raisePage(QWidget* w)
{
    for (QWidget *child = w, *parent = w->parentWidget(); parent;
         child = parent, parent = parent->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(parent))
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
}

} // namespace

FormWidgets::FormWidgets(FormModel& model, QObject* parent) : QObject(parent), m_model(model)
{
    for (int i = 0; i < m_model.fields().size(); ++i)
        m_widgets.append(nullptr);
}

QString FormWidgets::controlName(const FormField& field)
{
    return (field.choices.isEmpty() ? QStringLiteral("edt") : QStringLiteral("cmb")) + proper(field.column);
}

void FormWidgets::addRows(QFormLayout* layout, int from, int to)
{
    const QList<FormField>& fields = m_model.fields();
    for (int i = from; i < to && i < fields.size(); ++i) {
        const FormField& f = fields[i];
        const QString column = f.column;
        QWidget* control = nullptr;
        if (f.choices.isEmpty()) {
            auto* edit = new QLineEdit;
            if (f.maxLength > 0)
                edit->setMaxLength(f.maxLength);
            connect(edit, &QLineEdit::textEdited, this, [this, column](const QString& text) {
                m_model.setText(column, text);
                emit edited(column);
            });
            control = edit;
        } else {
            auto* combo = new QComboBox;
            combo->setEditable(f.freeText);
            combo->setInsertPolicy(QComboBox::NoInsert);
            if (f.freeText) {
                if (f.maxLength > 0)
                    combo->lineEdit()->setMaxLength(f.maxLength);
                if (f.stateCode)
                    combo->setValidator(new QRegularExpressionValidator(
                        QRegularExpression(QStringLiteral("[A-Z]{0,2}")), combo));
                connect(combo, &QComboBox::currentTextChanged, this, [this, column](const QString& text) {
                    if (m_refreshing)
                        return;
                    m_model.setText(column, text);
                    emit edited(column);
                });
            } else {
                connect(combo, &QComboBox::activated, this, [this, column](int index) {
                    m_model.setChoice(column, index);
                    emit edited(column);
                });
            }
            control = combo;
        }
        control->setObjectName(controlName(f));
        control->installEventFilter(this);
        auto* label = new QLabel(f.caption);
        label->setObjectName(QStringLiteral("lbl") + proper(column));
        label->setBuddy(control);
        layout->addRow(label, control);
        m_widgets[i] = control;
    }
}

void FormWidgets::refresh()
{
    m_refreshing = true;
    const QList<FormField>& fields = m_model.fields();
    for (int i = 0; i < fields.size(); ++i) {
        QWidget* w = m_widgets[i];
        const QString& column = fields[i].column;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            edit->setText(m_model.text(column));
            edit->setCursorPosition(0);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            combo->clear();
            combo->addItems(m_model.choiceCaptions(column));
            if (combo->isEditable())
                combo->setEditText(m_model.text(column));
            else
                combo->setCurrentIndex(m_model.choiceIndex(column));
        }
    }
    m_refreshing = false;
}

void FormWidgets::setEditable(bool editable)
{
    for (QWidget* w : m_widgets) {
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setReadOnly(!editable);
        else if (w)
            w->setEnabled(editable);
    }
}

QWidget* FormWidgets::widget(const QString& column) const
{
    const QList<FormField>& fields = m_model.fields();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].column.compare(column, Qt::CaseInsensitive) == 0)
            return m_widgets[i];
    return nullptr;
}

void FormWidgets::focus(const QString& column)
{
    QWidget* w = widget(column);
    if (!w)
        return;
    raisePage(w);
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

bool FormWidgets::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            const int i = int(m_widgets.indexOf(static_cast<QWidget*>(watched)));
            for (int next = i + 1; i >= 0 && next < m_widgets.size(); ++next)
                if (m_widgets[next]) {
                    const FormField& f = m_model.fields()[next];
                    focus(f.column);
                    return true;
                }
            return true; // the last field: Enter must not press a button by surprise
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumetra

namespace lumetra::registration {

CodeDisplay makeCodeDisplay()
{
    CodeDisplay c;
    c.caption = new QLabel(QStringLiteral("Código:"));
    c.caption->setObjectName(QStringLiteral("lblCodigo"));
    c.display = new QLineEdit;
    c.display->setObjectName(QStringLiteral("edtCodigo"));
    c.display->setReadOnly(true);
    c.display->setFocusPolicy(Qt::NoFocus);
    c.display->setMaximumWidth(100);
    c.row = new QHBoxLayout;
    c.row->addWidget(c.caption);
    c.row->addWidget(c.display);
    c.row->addStretch();
    return c;
}

QTabWidget* makeRegistrationTabs(FormWidgets& widgets, int personalCount)
{
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("pgcCadastro"));
    auto* pessoais = new QWidget;
    pessoais->setObjectName(QStringLiteral("tbsPessoais"));
    widgets.addRows(new QFormLayout(pessoais), 0, personalCount);
    auto* residenciais = new QWidget;
    residenciais->setObjectName(QStringLiteral("tbsResidenciais"));
    widgets.addRows(new QFormLayout(residenciais), personalCount, std::numeric_limits<int>::max());
    tabs->addTab(pessoais, QStringLiteral("Informações Pessoais"));
    tabs->addTab(residenciais, QStringLiteral("Informações Residenciais"));
    return tabs;
}

QPushButton* makeButton(const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace lumetra::registration
