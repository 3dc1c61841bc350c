#include "SearchPattern.h"

#include "TextCodec.h"

#include <algorithm>

namespace lumetra {

namespace {

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == QChar(SearchPattern::kEscape) || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out.append(QChar(SearchPattern::kEscape));
        out.append(c);
    }
    return out;
}

// Text longer than the column can never match; the cap keeps the pattern inside the cast. A
// character the columns' code page lacks cannot be stored, so it can match nothing: it is
// searched as "?" rather than failing the cast with the engine's transliteration error.
QString capped(const QString& typed, int columnLength)
{
    const QString storable = fromWin1252(toWin1252(typed));
    return columnLength > 0 ? storable.left(columnLength) : storable;
}

int widthFor(const QString& text, int columnLength)
{
    return std::max(1, columnLength > 0 ? columnLength : int(text.size()));
}

} // namespace

SearchPattern SearchPattern::startingWith(const QString& typed, int columnLength)
{
    SearchPattern p;
    p.m_pattern = capped(typed, columnLength);
    p.m_width = widthFor(p.m_pattern, columnLength);
    return p;
}

SearchPattern SearchPattern::containing(const QString& typed, int columnLength)
{
    SearchPattern p;
    const QString text = capped(typed, columnLength);
    p.m_pattern = QLatin1Char('%') + escaped(text) + QLatin1Char('%');
    // Every character escaped, plus a wildcard at each end.
    p.m_width = 2 * widthFor(text, columnLength) + 2;
    p.m_like = true;
    return p;
}

QString SearchPattern::collated(const QString& column)
{
    return column + QStringLiteral(" COLLATE WIN_PTBR");
}

QString SearchPattern::condition(const QString& column, const QString& param) const
{
    if (!m_like)
        return QStringLiteral("%1 STARTING WITH CAST(:%2 AS VARCHAR(%3))")
            .arg(collated(column), param, QString::number(m_width));
    return QStringLiteral("%1 LIKE CAST(:%2 AS VARCHAR(%3)) ESCAPE '%4'")
        .arg(collated(column), param, QString::number(m_width), QString(QChar(kEscape)));
}

QVariant SearchPattern::value() const
{
    return m_pattern;
}

} // namespace lumetra
