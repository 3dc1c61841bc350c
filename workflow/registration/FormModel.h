#pragma once
/// \file
/// A form's working copy of one record, without widgets. The copy is loaded from a record (a
/// column → value map, as DataSet::record() gives it) or from the fields' defaults; edits mark
/// it dirty; validation answers the first problem with the message to show and the field to
/// focus; the caller writes it through its stored procedures and marks it saved. The copy
/// never writes through a data set, so cancelling is only forgetting it.

#include "MessageService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace lumetra {

/// One field: its column, the caption the window shows, the longest text the column holds and,
/// for a fixed list, the captions offered and the values stored for them.
struct FormField
{
    QString column;         ///< "NOME"
    QString caption;        ///< "Nome:"
    int maxLength = 0;      ///< characters; 0 for no limit
    QStringList choices;    ///< captions of a fixed list ("Masculino", ...); empty for free text
    QStringList stored;     ///< stored value of each choice ("M", ...); empty when the caption is stored
    QString defaultValue;   ///< stored value of a new record
    bool stateCode = false; ///< two upper-case letters (or empty)
    bool freeText = false;  ///< a fixed list that also takes a typed value
};

/// A problem found by validation: the message box to show and the field to focus.
struct FormError
{
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::Information;
    QString column; ///< the field to focus; empty for none
};

class FormModel
{
public:
    /// A rule beyond the fields' own limits; answers the problem or nothing.
    using Rule = std::function<std::optional<FormError>(const FormModel&)>;

    explicit FormModel(QList<FormField> fields);

    const QList<FormField>& fields() const { return m_fields; }
    bool hasField(const QString& column) const { return indexOf(column) >= 0; }
    /// Throws std::out_of_range for a column the form does not have (a typo must not pass).
    const FormField& field(const QString& column) const;

    /// Working copy of a stored record; columns the map lacks are empty. Clean afterwards.
    void load(const QVariantMap& record);
    /// Working copy of a new record: every field at its default. Clean afterwards.
    void loadDefaults();

    /// The stored value (for a fixed list, the stored letter).
    QString text(const QString& column) const;
    /// The value as loaded, before any edit.
    QString loadedText(const QString& column) const;
    bool changed(const QString& column) const { return text(column) != loadedText(column); }
    /// Sets the value as typed (the window limits the length; validation refuses a longer one).
    void setText(const QString& column, const QString& value);

    /// The captions a fixed list shows: its choices, then a stored value that is not one of
    /// them, so that such a value is seen and kept when the record is saved.
    QStringList choiceCaptions(const QString& column) const;
    /// Index of the current value in choiceCaptions(); -1 when the value is empty.
    int choiceIndex(const QString& column) const;
    /// Chooses by index of choiceCaptions(); -1 empties the value.
    void setChoice(const QString& column, int index);

    bool isDirty() const { return m_values != m_loaded; }
    /// Back to the copy as loaded.
    void cancel() { m_values = m_loaded; }
    /// The current values become the loaded ones (after the record was written).
    void markSaved() { m_loaded = m_values; }

    void addRule(Rule rule) { m_rules.append(std::move(rule)); }
    /// The fields' limits (length, Windows-1252, state codes) of every field, then the rules,
    /// in order. Only values that changed since the load are held to the length and code
    /// rules, so that an old record that breaks them can still be saved with other edits.
    std::optional<FormError> validate() const;

private:
    int indexOf(const QString& column) const;
    int checkedIndex(const QString& column) const;

    QList<FormField> m_fields;
    QStringList m_values;
    QStringList m_loaded;
    QList<Rule> m_rules;
};

/// Shows the error through the message service.
void showFormError(const FormError& error);

/// Text that the Windows-1252 columns can store unchanged.
bool fitsWin1252(const QString& text);

} // namespace lumetra
