#pragma once
/// \file
/// Typed search text turned into a safe condition: the text is always a bound parameter,
/// capped at the column's length and cast wide enough for what is bound (a full 50-character
/// name must not fail with "string right truncation"). The column is compared under the
/// WIN_PTBR collation, which ignores case and accents: "conceicao" finds "Conceição", as
/// users type names without their accents. Nothing typed is ever a wildcard: a typed "50 %"
/// looks for "50 %", not for everything starting with "50 ".
///
/// "Starting with" is written as STARTING WITH, which has no wildcards to escape and uses the
/// index on the name under that collation (IDX_PACIENTES_NOME_BUSCA; LIKE with a bound
/// pattern reads the whole table). "Containing" is LIKE '%text%' with "%", "_" and the escape
/// character escaped and an ESCAPE clause.
///
///     const SearchPattern p = SearchPattern::startingWith(typed, 50);
///     query.setSql("SELECT * FROM PACIENTES WHERE " + p.condition("NOME", "Nome") + " ORDER BY " +
///                  SearchPattern::collated("NOME"));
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

    /// SQL text for a WHERE clause: "column COLLATE WIN_PTBR STARTING WITH CAST(:param AS
    /// VARCHAR(n))", or "column COLLATE WIN_PTBR LIKE CAST(:param AS VARCHAR(n)) ESCAPE '\'".
    /// `column` and `param` are constants of the calling code, never typed text.
    QString condition(const QString& column, const QString& param) const;
    /// The value to bind to `param`: the capped text, for LIKE escaped and between wildcards.
    QVariant value() const;

    /// "column COLLATE WIN_PTBR": the searched expression, also the order that reads the
    /// name index without sorting.
    static QString collated(const QString& column);

    /// The escape character of the LIKE patterns.
    static constexpr char16_t kEscape = u'\\';

private:
    QString m_pattern;
    int m_width = 1;
    bool m_like = false;
};

} // namespace lumetra
