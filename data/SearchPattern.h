#pragma once
/// \file
/// Typed search text turned into a safe condition: the text is always a bound parameter,
/// capped at the column's length, with its "%", "_" and the escape character escaped, so a
/// typed "50 %" looks for "50 %" and not for everything starting with "50 ". Both sides are
/// upper-cased by the database (as the name index folds them), and the parameter is cast wide
/// enough for the escapes and wildcards: a full 50-character name plus "%" must not fail with
/// "string right truncation".
///
///     const SearchPattern p = SearchPattern::startingWith(typed, 50);
///     query.setSql("SELECT * FROM PACIENTES WHERE " + p.condition("NOME", "Nome") + " ORDER BY NOME");
///     query.setParam("Nome", p.value());

#include <QString>
#include <QVariant>

namespace lumetra {

struct SearchPattern
{
    /// Column values that start with the typed text (empty text: every non-null value).
    static SearchPattern startingWith(const QString& typed, int columnLength);
    /// Column values that contain the typed text anywhere.
    static SearchPattern containing(const QString& typed, int columnLength);

    /// SQL text for a WHERE clause: "UPPER(column) LIKE UPPER(CAST(:param AS VARCHAR(n)))
    /// ESCAPE '\'". `column` and `param` are constants of the calling code, never typed text.
    QString condition(const QString& column, const QString& param) const;
    /// The value to bind to `param`.
    QVariant value() const;

    /// The escape character of the LIKE patterns.
    static constexpr char16_t kEscape = u'\\';

private:
    QString m_pattern;
    int m_width = 1;
};

} // namespace lumetra
