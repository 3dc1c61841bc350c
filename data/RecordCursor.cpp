#include "RecordCursor.h"

#include <QRegularExpression>

namespace lumetra {

void RecordCursor::action(const QString& column, const QString& content, const QString& action)
{
    if (!m_enabled)
        return;
    if (action == QLatin1String("SELECT")) {
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!identifier.match(column).hasMatch())
            throw fb::DbError(QStringLiteral("Nome de coluna inválido: %1").arg(column));
        m_query.close();
        m_query.setSql(
            QStringLiteral("SELECT CODIGO, CODPACIENTE FROM %1 WHERE %1.%2=:Content").arg(m_table, column));
        m_query.clearParams();
        m_query.setParam(QStringLiteral("Content"), content);
        m_query.open();
        m_query.first();
    } else if (action == QLatin1String("First")) {
        m_query.first();
    } else if (action == QLatin1String("Next")) {
        m_query.next();
    } else if (action == QLatin1String("Prior")) {
        m_query.prior();
    }
}

int RecordCursor::read(const char* column) const
{
    if (!m_enabled || !m_query.isOpen() || m_query.isEmpty() || !m_query.hasField(QLatin1String(column)))
        return 0;
    return m_query.asInteger(QLatin1String(column));
}

int RecordCursor::codPaciente() const
{
    return read("CODPACIENTE");
}

int RecordCursor::codigo() const
{
    return read("CODIGO");
}

bool RecordCursor::eof() const
{
    return !m_enabled || !m_query.isOpen() || m_query.eof();
}

void RecordCursor::close()
{
    m_enabled = false;
    m_query.close();
}

} // namespace lumetra
