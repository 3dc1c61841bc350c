#pragma once
/// \file
/// The tools window's working copy of the preferences: which control edits which settings key,
/// how each is loaded from the settings cache, checked and written back. No widgets: the window
/// maps the values to its controls by their names.
///
/// Nothing is written until save(); a window closed without saving leaves the file as it was.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace lumetra {

class TBIniSettings;

/// How the control's value is entered and checked.
enum class PreferenceInput {
    Text,    ///< free text (clinic data)
    Flag,    ///< a check box or a two-way choice, written as "1" / "0"
    Choice,  ///< one of a fixed list of texts, written as the chosen text
    Integer, ///< whole number typed in a box (0 or more)
    Decimal, ///< a number with decimals typed in a box, written with "." (more than 0)
    Percent, ///< a spin box 25..100 in steps of 5
};

struct PreferenceKey
{
    QString control; ///< the control's object name ("edtNome")
    QString caption; ///< what the window shows beside it, for messages ("Nome:")
    QString section; ///< "CLINICA"
    QString key;     ///< the name written ("Nome"; keys compare without regard to case)
    QString kind;    ///< "Str" or "Bool", as handed to TBIniSettings::WriteValue
    PreferenceInput input = PreferenceInput::Text;
    QStringList choices; ///< the list's entries (Choice)
    /// The value as the settings cache holds it: bool for Flag, text otherwise.
    std::function<QVariant(const TBIniSettings&)> cached;
};

/// Every control of the window that edits a key, in the window's order.
const QList<PreferenceKey>& preferenceKeys();
/// The entry of a control; nullptr for a name the table does not have.
const PreferenceKey* preferenceKey(const QString& control);

/// One write of save(): what TBIniSettings::WriteValue is handed.
struct PreferenceWrite
{
    QString kind, section, key, text;
    bool flag = false;
};

/// A value that cannot be stored: the message to show and the control to focus.
struct PreferenceProblem
{
    QString control;
    QString text;
};

class ToolsPreferences
{
public:
    /// Every control's value from the settings cache. A number that does not convert is shown as
    /// the file holds it, so that the user sees what to mend.
    void load(const TBIniSettings& settings);

    QVariant value(const QString& control) const { return m_values.value(control); }
    /// Throws std::out_of_range for a control the table does not have.
    void setValue(const QString& control, const QVariant& value);
    bool isDirty() const { return m_dirty; }

    /// The first value that cannot be stored (a number box with anything but a number).
    std::optional<PreferenceProblem> validate() const;
    /// The writes save() makes: every key, except a list whose value matches none of its
    /// entries (a value stored by another version, or a list without entries), which is left
    /// as the file holds it. Call validate() first.
    QList<PreferenceWrite> writes() const;
    /// Writes every key through settings.WriteValue. False when a write failed (its message was
    /// shown); the writes before it stay.
    bool save(TBIniSettings& settings);

    /// The list entry equal to text ignoring case, or -1.
    static int choiceIndex(const PreferenceKey& key, const QString& text);
    /// The text stored for a number box: blanks trimmed, a decimal comma read as a point, an
    /// empty "Incremento fixo" as "0.50"; nothing when it is not a valid number.
    static std::optional<QString> storedNumber(const PreferenceKey& key, const QString& typed);

private:
    QMap<QString, QVariant> m_values;
    bool m_dirty = false;
};

/// Copies the preference keys of the settings cache (those LoadPreferences re-reads) into
/// DeviceInfo, and nothing else: fields that other windows set themselves (the active doctor,
/// the connectors, the calibrator) keep their values. Throws EConvertError when a number does
/// not convert; DeviceInfo is then left as it was.
void publishPreferences(const TBIniSettings& settings);

} // namespace lumetra
