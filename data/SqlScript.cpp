#include "SqlScript.h"

#include <QRegularExpression>

namespace lumetra::fb {

namespace {

bool startsWithWords(const QString& statement, const QString& pattern)
{
    return QRegularExpression(QStringLiteral("^\\s*") + pattern, QRegularExpression::CaseInsensitiveOption)
        .match(statement)
        .hasMatch();
}

} // namespace

QStringList splitSqlScript(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const int n = int(script.size());
    auto flush = [&] {
        const QString statement = current.trimmed();
        current.clear();
        if (statement.isEmpty())
            return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(statement);
        if (m.hasMatch()) {
            terminator = m.captured(1);
            return;
        }
        if (startsWithWords(statement, QStringLiteral("SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL)\\b")) ||
            startsWithWords(statement, QStringLiteral("COMMIT(\\s+WORK)?\\s*$")))
            return;
        statements << statement;
    };
    for (int i = 0; i < n;) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n && script[j] != c)
                ++j;
            current += script.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            int j = int(script.indexOf(QLatin1Char('\n'), i));
            i = j < 0 ? n : j;
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            int j = int(script.indexOf(QStringLiteral("*/"), i + 2));
            i = j < 0 ? n : j + 2;
        } else if (script.mid(i, terminator.size()) == terminator) {
            flush();
            i += int(terminator.size());
        } else {
            current += c;
            ++i;
        }
    }
    flush();
    return statements;
}

QList<Row> queryRows(Connection& connection, const QString& sql)
{
    Transaction tr(connection);
    tr.start(TransactionParams{true});
    Statement st(tr);
    st.prepare(sql);
    st.execute();
    QList<Row> rows;
    Row row;
    while (st.fetch(row))
        rows << row;
    st.closeCursor();
    tr.commit();
    return rows;
}

void runSqlScript(Connection& connection, const QString& script)
{
    for (const QString& statement : splitSqlScript(script)) {
        Transaction tr(connection);
        tr.start({});
        try {
            executeImmediate(tr, statement);
            tr.commit();
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("%1\n(comando: %2)")
                              .arg(e.message(), statement.section(QLatin1Char('\n'), 0, 0)),
                          e.gdsCode(), e.sqlCode());
        }
    }
}

} // namespace lumetra::fb
