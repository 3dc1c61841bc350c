#include "FormModel.h"

#include "TextCodec.h"

#include <QRegularExpression>

#include <stdexcept>

namespace lumetra {

namespace {

QString storedOf(const FormField& f, int choice)
{
    return f.stored.isEmpty() ? f.choices.value(choice) : f.stored.value(choice);
}

int knownChoice(const FormField& f, const QString& value)
{
    return int((f.stored.isEmpty() ? f.choices : f.stored).indexOf(value));
}

// "Nome:" reads "Nome" inside a message.
QString fieldLabel(const FormField& f)
{
    return f.caption.endsWith(u':') ? f.caption.chopped(1) : f.caption;
}

} // namespace

FormModel::FormModel(QList<FormField> fields) : m_fields(std::move(fields))
{
    loadDefaults();
}

int FormModel::indexOf(const QString& column) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].column.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int FormModel::checkedIndex(const QString& column) const
{
    const int i = indexOf(column);
    if (i < 0)
        throw std::out_of_range("form has no field " + column.toStdString());
    return i;
}

const FormField& FormModel::field(const QString& column) const
{
    return m_fields[checkedIndex(column)];
}

void FormModel::load(const QVariantMap& record)
{
    m_values.clear();
    for (const FormField& f : m_fields) {
        // Data set records are keyed by the column names as the database reports them.
        QVariant v = record.value(f.column);
        if (!v.isValid())
            for (auto it = record.begin(); it != record.end(); ++it)
                if (it.key().compare(f.column, Qt::CaseInsensitive) == 0)
                    v = it.value();
        m_values.append(v.isNull() ? QString() : v.toString());
    }
    m_loaded = m_values;
}

void FormModel::loadDefaults()
{
    m_values.clear();
    for (const FormField& f : m_fields)
        m_values.append(f.defaultValue);
    m_loaded = m_values;
}

QString FormModel::text(const QString& column) const
{
    return m_values[checkedIndex(column)];
}

QString FormModel::loadedText(const QString& column) const
{
    return m_loaded[checkedIndex(column)];
}

void FormModel::setText(const QString& column, const QString& value)
{
    m_values[checkedIndex(column)] = value;
}

QStringList FormModel::choiceCaptions(const QString& column) const
{
    const int i = checkedIndex(column);
    const FormField& f = m_fields[i];
    QStringList captions = f.choices;
    const QString& value = m_values[i];
    if (!value.isEmpty() && knownChoice(f, value) < 0)
        captions.append(value);
    return captions;
}

int FormModel::choiceIndex(const QString& column) const
{
    const int i = checkedIndex(column);
    const FormField& f = m_fields[i];
    const QString& value = m_values[i];
    if (value.isEmpty())
        return -1;
    const int known = knownChoice(f, value);
    return known >= 0 ? known : int(f.choices.size());
}

void FormModel::setChoice(const QString& column, int index)
{
    const int i = checkedIndex(column);
    const FormField& f = m_fields[i];
    if (index < 0)
        m_values[i].clear();
    else if (index < f.choices.size())
        m_values[i] = storedOf(f, index);
    // An index past the list is the stored value shown after it: it stays as it is.
}

std::optional<FormError> FormModel::validate() const
{
    static const QRegularExpression stateCode(QStringLiteral("^[A-Z]{2}$"));
    for (int i = 0; i < m_fields.size(); ++i) {
        const FormField& f = m_fields[i];
        const QString& value = m_values[i];
        if (value == m_loaded.value(i))
            continue;
        if (f.maxLength > 0 && value.size() > f.maxLength)
            return FormError{QStringLiteral("O campo \"%1\" aceita no máximo %2 caracteres.")
                                 .arg(fieldLabel(f))
                                 .arg(f.maxLength),
                             QStringLiteral("Atenção"), MsgIcon::Information, f.column};
        if (!fitsWin1252(value))
            return FormError{QStringLiteral("O campo \"%1\" contém caracteres que não podem ser gravados.\n"
                                            "Use apenas letras, números e sinais comuns.")
                                 .arg(fieldLabel(f)),
                             QStringLiteral("Atenção"), MsgIcon::Information, f.column};
        if (const QString control = controlCharacterProblem(fieldLabel(f), value); !control.isEmpty())
            return FormError{control, QStringLiteral("Atenção"), MsgIcon::Information, f.column};
        if (f.stateCode && !value.isEmpty() && !stateCode.match(value).hasMatch())
            return FormError{QStringLiteral("O campo \"%1\" aceita apenas a sigla do estado: duas letras "
                                            "maiúsculas (por exemplo SP).")
                                 .arg(fieldLabel(f)),
                             QStringLiteral("Atenção"), MsgIcon::Information, f.column};
    }
    for (const Rule& rule : m_rules)
        if (std::optional<FormError> error = rule(*this))
            return error;
    return std::nullopt;
}

void showFormError(const FormError& error)
{
    showMessage(error.text, error.caption, MsgButtons::Ok, error.icon);
}

bool fitsWin1252(const QString& text)
{
    return fromWin1252(toWin1252(text)) == text;
}

} // namespace lumetra
