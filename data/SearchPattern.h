#pragma once
/// \file
/// Typed search text turned into a safe condition: the text is always a bound parameter,
/// capped at the column's length and cast wide enough for what is bound (a full 50-character
/// name must not fail with "string right truncation"); both sides are upper-cased by the
/// database, as the name index folds them. Nothing typed is ever a wildcard: a typed "50 %"
/// looks for "50 %", not for everything starting with "50 ".
///
/// "Starting with" is written as STARTING WITH, which has no wildcards to escape and uses the
/// upper-cased name index (LIKE with a bound pattern reads the whole table). "Containing" is
/// LIKE '%text%' with "%", "_" and the escape character escaped and an ESCAPE clause.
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

    /// SQL text for a WHERE clause: "UPPER(column) STARTING WITH UPPER(CAST(:param AS
    /// VARCHAR(n)))", or "UPPER(column) LIKE UPPER(CAST(:param AS VARCHAR(n))) ESCAPE '\'".
    /// `column` and `param` are constants of the calling code, never typed text.
    QString condition(const QString& column, const QString& param) const;
    /// The value to bind to `param`: the capped text, for LIKE escaped and between wildcards.
    QVariant value() const;

    /// The escape character of the LIKE patterns.
    static constexpr char16_t kEscape = u'\\';

private:
    QString m_pattern;
    int m_width = 1;
    bool m_like = false;
};

} // namespace lumetra
