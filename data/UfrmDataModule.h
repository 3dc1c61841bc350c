#pragma once
/// \file
/// The data module `TDMPrincipal`: the one database connection, the one transaction (read
/// committed, record version, no wait) and the shared data sets the windows bind to. Every
/// write is a stored procedure on `IBOperation` followed by `PCommitDataBase`, which commits
/// and reopens the tables and the patient query so that bound grids show the new data.

#include "ConnectionSettings.h"
#include "DataSet.h"
#include "DatabaseCheck.h"
#include "FbClient.h"

#include <QObject>
#include <QPair>
#include <QVariant>

namespace lumetra {

/// Named parameter values of one statement, in any order.
using SqlParams = QList<QPair<QString, QVariant>>;

/// A row's code and name, for lists and combos that carry the code as item data.
struct CodeName
{
    int Codigo = 0;
    QString Nome;
};

class UnitOfWork;

/// How long a write waits for a row another workstation holds before it counts as a conflict.
inline constexpr int kWriteLockTimeoutSeconds = 2;

class TDMPrincipal : public QObject
{
    Q_OBJECT
public:
    explicit TDMPrincipal(QObject* parent = nullptr);
    ~TDMPrincipal() override;

    void setConnectionSettings(const ConnectionSettings& settings) { m_settings = settings; }
    const ConnectionSettings& connectionSettings() const { return m_settings; }
    /// Loads "Conexao.ini" from the directory (the settings file's); a warning about its
    /// permissions or an unreadable file is shown through the message service.
    void loadConnectionSettings(const QString& directory);

    /// Disconnects, then opens the database (the server named in the connection settings
    /// when there is one, else the file at `path`) with the first password, then the second.
    /// When both are refused: "Usuário/Senha de BD incorreto!". On success the transaction is
    /// started and the tables opened. False on any failure.
    ///
    /// A local file is checked first (header and pages, checkDatabaseFile) and, once attached,
    /// its system tables are read (checkSystemTables): a damaged database is refused before
    /// anything is written to it. Every failure is logged with the full status vector
    /// (category "lumetra.database") and its plain-words reason kept in openFailure().
    bool PSetDataBaseName(const QString& path);
    /// Why the last PSetDataBaseName failed (fault None after a success), for the caller's message.
    const DbOpenFailure& openFailureDetail() const { return m_openFailure; }
    /// The reason as text; empty when it succeeded or when PSetDataBaseName has shown its own
    /// message already (the refused login), so that the user is told once.
    QString openFailure() const { return m_openFailureShown ? QString() : m_openFailure.text; }
    /// Starts the transaction (connecting first when needed, with the password that opened
    /// the database last) and opens the tables.
    void PConnectDataBase();
    /// Ends the transaction (uncommitted work is rolled back) and disconnects.
    void PDesconectionDataBase();
    /// Commits (closing every data set), starts the next transaction and reopens `IBMedicos`,
    /// `IBPacientes`, `IBExames`, `IBLaudos`, `IBLaudosTexto` and `IBQueryPacientes`. When the
    /// commit fails the work since the last commit is rolled back and the error rethrown.
    /// While a UnitOfWork is open this does nothing: the unit commits once at its end.
    void PCommitDataBase();
    /// Rolls back the work since the last commit (closing every data set), starts the next
    /// transaction and reopens the same data sets as a commit.
    void PRollbackDataBase();
    /// Between writes the data module's transaction is read-only (read committed): a workstation
    /// that sits for hours holds back no record versions on the server. The first write (every
    /// executeProcedure, every UnitOfWork) calls this: the read-only transaction ends, the data
    /// sets are closed, a read-write one starts and the tables are opened again in it. The next
    /// commit or rollback goes back to read-only. Nothing when a write is already under way.
    void beginWrite();
    /// True from beginWrite until the next commit or rollback.
    bool isWriting() const { return m_writing; }
    /// True while a UnitOfWork holds the commits back.
    bool inUnitOfWork() const { return m_unit != nullptr; }

    bool isConnected() const { return IBDatabase.isAttached(); }
    QString databaseName() const { return m_databaseName; }

    /// The one "execute procedure" helper: closes `IBOperation`, sets its text and the
    /// parameters, executes, and commits when asked (deferred while a UnitOfWork is open).
    /// Returns the procedure's output values by name (upper case), empty when it has none.
    QVariantMap executeProcedure(const QString& sql, const SqlParams& params, bool commit);
    /// An insert procedure (committed like any write) and the new row's code, its output
    /// CODIGO. A database whose procedure hands back no code (made by an older script) throws
    /// fb::DbError: code 0 would file the new exam's data under nobody's code.
    int executeInsert(const QString& sql, const SqlParams& params);
    /// Opens `sql` on `IBOperation` and returns `column` of the first row (null when there is
    /// no row); `IBOperation` is closed afterwards.
    QVariant selectValue(const QString& sql, const SqlParams& params, const QString& column);
    /// Opens `sql` on `IBOperation` and returns `column` of every row, in order.
    QVariantList selectColumn(const QString& sql, const SqlParams& params, const QString& column);
    /// Opens `sql` on `IBOperation` and returns its first row (empty when there is none).
    QVariantMap selectRecord(const QString& sql, const SqlParams& params);
    /// Opens `sql` on `IBOperation` and returns every row, in order.
    QList<QVariantMap> selectRecords(const QString& sql, const SqlParams& params);

    fb::Connection IBDatabase;
    fb::Transaction IBTransaction{IBDatabase};

    DataSet IBOperation{IBTransaction};
    DataSet IBPacientes{IBTransaction};
    DataSet IBQueryPacientes{IBTransaction};
    DataSet IBQueryBuscaPac{IBTransaction};
    DataSet IBMedicos{IBTransaction};
    DataSet IBQueryMedicos{IBTransaction};
    DataSet IBExames{IBTransaction};
    DataSet IBQueryExames{IBTransaction};
    DataSet IBQueryExamesOrto{IBTransaction};
    DataSet IBLaudos{IBTransaction};
    DataSet IBLaudosTexto{IBTransaction};
    DataSet IBQueryLaudos{IBTransaction};
    DataSet IBIdiomaOperation{IBTransaction};
    DataSet IBIdioma{IBTransaction};
    DataSet IBIdiomaDefault{IBTransaction};

    // Grid adapters ("data sources") over the data sets the windows bind.
    DataSetModel DSPacientes{&IBPacientes};
    DataSetModel DSQueryPacientes{&IBQueryPacientes};
    DataSetModel DSQueryBuscaPac{&IBQueryBuscaPac};
    DataSetModel DSMedicos{&IBMedicos};
    DataSetModel DSExames{&IBExames};
    DataSetModel DSQueryExames{&IBQueryExames};

private:
    friend class UnitOfWork;
    void commitNow();
    void startReading();
    void prepareOperation(const QString& sql, const SqlParams& params);
    QList<DataSet*> allDataSets();
    void closeAll();
    void openTables();

    ConnectionSettings m_settings;
    QString m_databaseName;
    QString m_password; ///< the one of the two passwords the database accepted
    DbOpenFailure m_openFailure;
    bool m_openFailureShown = false;
    UnitOfWork* m_unit = nullptr;
    bool m_writing = false;
};

} // namespace lumetra
