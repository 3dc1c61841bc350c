#pragma once
/// \file
/// The forward cursor of the exam and report objects: rows of one table whose given column
/// equals a given text, walked by the backup run. It works only while enabled (the creator
/// enables it; `CloseCursor` disables it); otherwise every action does nothing and the reads
/// return 0.

#include "DataSet.h"

namespace lumetra {

class RecordCursor
{
public:
    /// `table` as written in the statement ("Exames", "Laudos"); the data set is not owned.
    RecordCursor(DataSet& query, const QString& table) : m_query(query), m_table(table) {}

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    /// "SELECT" (re)opens the cursor on `column` = `content`; "First", "Next", "Prior" move;
    /// anything else does nothing. The column is a constant of the calling code; a name that
    /// is not a plain identifier is refused (fb::DbError).
    void action(const QString& column, const QString& content, const QString& action);
    int codPaciente() const;
    int codigo() const;
    /// True past the last row, and while the cursor is disabled or closed.
    bool eof() const;
    void close();

private:
    int read(const char* column) const;

    DataSet& m_query;
    QString m_table;
    bool m_enabled = false;
};

} // namespace lumetra
