// The Firebird client layer on a real embedded database: parameters, types, errors,
// transaction parameters, and the script splitter.

#include "DbTestSupport.h"
#include "SqlScript.h"

#include <QDateTime>

using namespace lumetra;
using namespace lumetra::fb;

TEST(NamedParams, TranslatedOutsideQuotesAndComments)
{
    struct Case
    {
        const char* sql;
        const char* translated;
        QStringList names;
    };
    const Case cases[] = {
        {"SELECT * FROM T WHERE A=:A AND B = :Bee_1", "SELECT * FROM T WHERE A=? AND B = ?", {"A", "Bee_1"}},
        {"Execute Procedure P :Codigo,:Nome", "Execute Procedure P ?,?", {"Codigo", "Nome"}},
        {"SELECT ':x' FROM T WHERE \"C:d\"=:d", "SELECT ':x' FROM T WHERE \"C:d\"=?", {"d"}},
        {"SELECT 1 -- :no\nFROM T /* :no */ WHERE X=:yes",
         "SELECT 1 -- :no\nFROM T /* :no */ WHERE X=?",
         {"yes"}},
        {"SELECT 'it''s :x' FROM T WHERE A=:a OR B=:a",
         "SELECT 'it''s :x' FROM T WHERE A=? OR B=?",
         {"a", "a"}},
        {"SELECT 1 FROM T", "SELECT 1 FROM T", {}},
    };
    for (const Case& c : cases) {
        QStringList names;
        EXPECT_EQ(translateNamedParams(QString::fromUtf8(c.sql), names), QString::fromUtf8(c.translated))
            << c.sql;
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

TEST(SqlScript, SplitsHonouringSetTermAndBodies)
{
    const QString script =
        QStringLiteral("SET SQL DIALECT 3;\n"
                       "/* a; comment */ CREATE TABLE A (X INTEGER); -- trailing; comment\n"
                       "INSERT INTO A VALUES (1);\n"
                       "SET TERM ^ ;\n"
                       "CREATE PROCEDURE P AS BEGIN INSERT INTO A VALUES (';'); UPDATE A SET X = 2; END^\n"
                       "SET TERM ; ^\n"
                       "COMMIT;\n"
                       "INSERT INTO B VALUES ('x;y')");
    const QStringList statements = splitSqlScript(script);
    ASSERT_EQ(statements.size(), 4) << statements.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(statements[0], QStringLiteral("CREATE TABLE A (X INTEGER)"));
    EXPECT_EQ(statements[1], QStringLiteral("INSERT INTO A VALUES (1)"));
    EXPECT_EQ(
        statements[2],
        QStringLiteral("CREATE PROCEDURE P AS BEGIN INSERT INTO A VALUES (';'); UPDATE A SET X = 2; END"));
    EXPECT_EQ(statements[3], QStringLiteral("INSERT INTO B VALUES ('x;y')"));
}

TEST(ServerNames, PlainPathsAreEmbedded)
{
    EXPECT_FALSE(isServerName(QStringLiteral("/var/db/DATABASE.GDB")));
    EXPECT_FALSE(isServerName(QStringLiteral("C:\\BancoDados\\DATABASE.GDB")));
    EXPECT_FALSE(isServerName(QStringLiteral("relative/DATABASE.GDB")));
    EXPECT_TRUE(isServerName(QStringLiteral("servidor:/srv/DATABASE.GDB")));
    EXPECT_TRUE(isServerName(QStringLiteral("127.0.0.1/3051:/srv/DATABASE.GDB")));
}

class FbClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        db = new test::TestDatabase(test::Backend::Embedded);
        Connection c;
        c.attach(db->name(), {});
        Transaction tr(c);
        tr.start();
        executeImmediate(
            tr, QStringLiteral("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, BI BIGINT, "
                               "N NUMERIC(9,2), D DOUBLE PRECISION, S VARCHAR(40), C CHAR(3), DT DATE, "
                               "TM TIME, TS TIMESTAMP, B BLOB SUB_TYPE 0, BT BLOB SUB_TYPE 1)"));
        tr.commit();
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        conn.attach(db->name(), {});
        tr.start();
    }

    static inline test::TestDatabase* db = nullptr;
    Connection conn;
    Transaction tr{conn};
};

TEST_F(FbClientTest, ValuesRoundTripWithTheirTypes)
{
    QByteArray binary;
    for (int i = 0; i < 70000; ++i) // more than one blob segment, every byte value
        binary.append(char(i % 256));
    const QString accented = QStringLiteral("Ação º é");
    Statement ins(tr);
    ins.prepare(QStringLiteral("INSERT INTO V (ID, I, BI, N, D, S, C, DT, TM, TS, B, BT) VALUES "
                               "(:id, :i, :bi, :n, :d, :s, :c, :dt, :tm, :ts, :b, :bt)"));
    ins.bind(QStringLiteral("ID"), 1);
    ins.bind(QStringLiteral("i"), -7);
    ins.bind(QStringLiteral("bi"), qlonglong(1) << 40);
    ins.bind(QStringLiteral("n"), 12.34);
    ins.bind(QStringLiteral("d"), 0.1);
    ins.bind(QStringLiteral("s"), accented);
    ins.bind(QStringLiteral("c"), QStringLiteral("ab"));
    ins.bind(QStringLiteral("dt"), QDate(2024, 2, 29));
    ins.bind(QStringLiteral("tm"), QTime(23, 59, 58, 120));
    ins.bind(QStringLiteral("ts"), QDateTime(QDate(1858, 11, 17), QTime(0, 0, 1)));
    ins.bind(QStringLiteral("b"), binary);
    ins.bind(QStringLiteral("bt"), accented);
    ins.execute();
    Statement nul(tr);
    nul.prepare(QStringLiteral("INSERT INTO V (ID, I, S, DT, B) VALUES (2, :i, :s, :dt, :b)"));
    nul.bind(QStringLiteral("i"), QVariant());
    nul.bind(QStringLiteral("s"), QString(QLatin1String("")));
    nul.bind(QStringLiteral("dt"), QVariant());
    nul.bind(QStringLiteral("b"), QVariant());
    nul.execute();

    Statement sel(tr);
    sel.prepare(QStringLiteral("SELECT * FROM V ORDER BY ID"));
    sel.execute();
    Row row;
    ASSERT_TRUE(sel.fetch(row));
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("I"))], QVariant(-7));
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("BI"))].toLongLong(), qlonglong(1) << 40);
    EXPECT_DOUBLE_EQ(row[sel.columnIndex(QStringLiteral("N"))].toDouble(), 12.34);
    EXPECT_DOUBLE_EQ(row[sel.columnIndex(QStringLiteral("D"))].toDouble(), 0.1);
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("S"))].toString(), accented);
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("C"))].toString(), QStringLiteral("ab ")); // CHAR pads
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("DT"))].toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("TM"))].toTime(), QTime(23, 59, 58, 120));
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("TS"))].toDateTime(),
              QDateTime(QDate(1858, 11, 17), QTime(0, 0, 1)));
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("B"))].toByteArray(), binary);
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("BT"))].toString(), accented);
    ASSERT_TRUE(sel.fetch(row));
    EXPECT_TRUE(row[sel.columnIndex(QStringLiteral("I"))].isNull());
    EXPECT_FALSE(row[sel.columnIndex(QStringLiteral("S"))].isNull()); // empty text is not NULL
    EXPECT_EQ(row[sel.columnIndex(QStringLiteral("S"))].toString(), QString());
    EXPECT_TRUE(row[sel.columnIndex(QStringLiteral("DT"))].isNull());
    EXPECT_TRUE(row[sel.columnIndex(QStringLiteral("B"))].isNull());
    EXPECT_FALSE(sel.fetch(row));
    tr.rollback();
}

TEST_F(FbClientTest, UserTextIsAValueNeverSql)
{
    Statement ins(tr);
    ins.prepare(QStringLiteral("INSERT INTO V (ID, S) VALUES (10, :s)"));
    ins.bind(QStringLiteral("s"), QStringLiteral("x'; DROP TABLE V; --"));
    ins.execute();
    Statement sel(tr);
    sel.prepare(QStringLiteral("SELECT S FROM V WHERE ID = 10"));
    sel.execute();
    Row row;
    ASSERT_TRUE(sel.fetch(row));
    EXPECT_EQ(row[0].toString(), QStringLiteral("x'; DROP TABLE V; --"));
    tr.rollback();
}

TEST_F(FbClientTest, ErrorsCarryTheDatabaseText)
{
    Statement st(tr);
    try {
        st.prepare(QStringLiteral("SELEKT 1 FROM RDB$DATABASE"));
        FAIL() << "a syntax error was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Token unknown"))) << e.what();
        EXPECT_EQ(e.sqlCode(), -104);
    }
    st.prepare(QStringLiteral("INSERT INTO V (ID, S) VALUES (:id, :s)"));
    EXPECT_THROW(st.bind(QStringLiteral("nope"), 1), DbError);

    // Text longer than its column: a clear error and no row.
    st.bind(QStringLiteral("id"), 20);
    st.bind(QStringLiteral("s"), QString(41, QLatin1Char('x')));
    try {
        st.execute();
        FAIL() << "an over-long text was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("truncation"))) << e.what();
    }
    // A duplicate key: the error, and the first row stays alone.
    st.bind(QStringLiteral("s"), QStringLiteral("ok"));
    st.execute();
    EXPECT_THROW(st.execute(), DbError);
    Statement count(tr);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM V WHERE ID = 20"));
    count.execute();
    Row row;
    ASSERT_TRUE(count.fetch(row));
    EXPECT_EQ(row[0].toInt(), 1);
    tr.rollback();
}

TEST_F(FbClientTest, NoWaitFailsAtOnceOnALockConflict)
{
    Statement ins(tr);
    ins.prepare(QStringLiteral("INSERT INTO V (ID, I) VALUES (30, 1)"));
    ins.execute();
    tr.commit();
    tr.start();
    Statement upd(tr);
    upd.prepare(QStringLiteral("UPDATE V SET I = 2 WHERE ID = 30"));
    upd.execute();

    // The embedded engine opens a file exclusively, so the second writer goes through a
    // second attachment in this process.
    Connection other;
    other.attach(db->name(), {});
    Transaction otherTr(other);
    otherTr.start();
    Statement clash(otherTr);
    clash.prepare(QStringLiteral("UPDATE V SET I = 3 WHERE ID = 30"));
    try {
        clash.execute();
        FAIL() << "the conflicting update was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("lock conflict")) ||
                    e.message().contains(QStringLiteral("update conflicts")))
            << e.what();
    }
    otherTr.rollback();
    // Read committed, record version: the other transaction reads the last committed value.
    otherTr.start();
    Statement read(otherTr);
    read.prepare(QStringLiteral("SELECT I FROM V WHERE ID = 30"));
    read.execute();
    Row row;
    ASSERT_TRUE(read.fetch(row));
    EXPECT_EQ(row[0].toInt(), 1);
    read.closeCursor();
    tr.commit();
    tr.start();
    read.execute();
    ASSERT_TRUE(read.fetch(row));
    EXPECT_EQ(row[0].toInt(), 2);
    read.closeCursor();
    otherTr.rollback();
    tr.rollback();
}

TEST(DatabaseCreation, RefusesAnExistingFileAndOpensWhatItMade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DATABASE.GDB"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not a database");
    existing.close();
    EXPECT_THROW(createClinicalDatabase(path), DbError);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("not a database"));

    const QString fresh = dir.filePath(QStringLiteral("NOVO.GDB"));
    createClinicalDatabase(fresh);
    Connection c;
    c.attach(fresh, {});
    Transaction tr(c);
    tr.start();
    Statement st(tr);
    st.prepare(QStringLiteral("SELECT MON$PAGE_SIZE, MON$SQL_DIALECT, "
                              "(SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE) FROM MON$DATABASE"));
    st.execute();
    Row row;
    ASSERT_TRUE(st.fetch(row));
    EXPECT_EQ(row[0].toInt(), 8192);
    EXPECT_EQ(row[1].toInt(), 3);
    EXPECT_EQ(row[2].toString().trimmed(), QStringLiteral("WIN1252"));
}

TEST(DatabaseCreation, MissingFileIsAnErrorNotASilentCreate)
{
    QTemporaryDir dir;
    Connection c;
    EXPECT_THROW(c.attach(dir.filePath(QStringLiteral("nada.gdb")), {}), DbError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nada.gdb"))));
}

namespace {

// "NAME TYPE" per column in table order: I integer, D date, T time, TS timestamp, F double, B blob, Vn
// text of at most n characters; "!" marks a required column.
QString describeColumns(Transaction& tr, const QString& table)
{
    Statement st(tr);
    st.prepare(QStringLiteral(
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, rf.RDB$NULL_FLAG "
        "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "WHERE rf.RDB$RELATION_NAME = :t ORDER BY rf.RDB$FIELD_POSITION"));
    st.bind(QStringLiteral("t"), table);
    st.execute();
    QStringList columns;
    for (Row row; st.fetch(row);) {
        QString type;
        switch (row[1].toInt()) {
        case 8:
            type = QStringLiteral("I");
            break;
        case 12:
            type = QStringLiteral("D");
            break;
        case 13:
            type = QStringLiteral("T");
            break;
        case 27:
            type = QStringLiteral("F");
            break;
        case 35:
            type = QStringLiteral("TS");
            break;
        case 261:
            type = QStringLiteral("B");
            break;
        case 37:
            type = QStringLiteral("V") + QString::number(row[2].toInt());
            break;
        default:
            type = QStringLiteral("?") + QString::number(row[1].toInt());
        }
        columns << row[0].toString() + QLatin1Char(' ') + type +
                       (row[3].toInt() == 1 ? QStringLiteral("!") : QString());
    }
    return columns.join(QLatin1Char(','));
}

QStringList column(Transaction& tr, const QString& sql, const QString& param = {})
{
    Statement st(tr);
    st.prepare(sql);
    if (!param.isNull())
        st.bind(st.paramNames().first(), param);
    st.execute();
    QStringList values;
    for (Row row; st.fetch(row);)
        values << row[0].toString().trimmed();
    return values;
}

} // namespace

// The tables, keys, generators and procedure signatures every caller and every copied
// database rely on, as the database itself reports them.
TEST(DatabaseCreation, SchemaIsTheOneTheProgramReads)
{
    test::TestDatabase db(test::Backend::Embedded);
    Connection c;
    c.attach(db.name(), {});
    Transaction tr(c);
    tr.start();

    const QString person = QStringLiteral(
        "SEXO V1,ESTADOCIVIL V1,CONJUGE V25,DATANASCIMENTO V10,NATURALIDADE V40,NATURALIDADEESTADO V2,PAI "
        "V50,"
        "MAE V50,RUA V40,COMPLEMENTO V25,BAIRRO V30,CIDADE V40,ESTADO V2,CEP V9,FONE V11,CELULAR V11");
    struct Table
    {
        const char* name;
        QString columns;
    };
    const Table tables[] = {
        {"MEDICOS", QStringLiteral("CODIGO I!,NOME V50,RG V15,CPF V11,CRM V15,") + person},
        {"PACIENTES",
         QStringLiteral("CODIGO I!,CODMEDICO I!,NOME V50,RG V15,CPF V11,") + person +
             QStringLiteral(",CONVENIO V50,PROFISSAO V40,ENCAMINHADO V40,TIPOSANG V3,DTCADASTRO D,"
                            "ULTIMOEXAME V50,TOTALEXAMES I,IDLISTATRABALHO V64")},
        {"EXAMES",
         QStringLiteral("CODIGO I!,CODPACIENTE I!,CODRESP I!,DATA D,HORA T,OLHO V2,TIPOEXAME V5,BACKUP V10,"
                        "DIAG V240,OBSERVACAO V240,INDCONF F,NUMANEL I,TIPOCONE V5,ESTACAO V63,"
                        "RESUMOARQUIVOS V400,ESTUDOUID V64,ACESSO V16,PROCEDIMENTO V64")},
        {"EXAMESORTO", QStringLiteral("CODEXAME I!,SAG F,DIV F,EXC F,RAIO F")},
        {"ARQUIVOS", QStringLiteral("CODIGO_EXAMES I!,IMAGEM_CENTRAL B,IMAGEM_LATERAL B")},
        {"LAUDOS", QStringLiteral("CODIGO I!,CODPACIENTE I!,MEDIDAOD I,MEDIDAOS I,BACKUP V10,DATA D,HORA "
                                  "T,ESTACAO V63,RESUMOARQUIVO V80")},
        {"LAUDOSTEXTO", QStringLiteral("CODIGO I!,LOCAL V2,POSCAIXA I,TEXTO V250")},
        {"BANCO", QStringLiteral("IDENTIDADE V36!,CRIADOEM TS!")},
        {"VERSAOBANCO", QStringLiteral("VERSAO I!,APLICADAEM TS!,PROGRAMA V40!,DESCRICAO V120")},
    };
    for (const Table& t : tables)
        EXPECT_EQ(describeColumns(tr, QString::fromLatin1(t.name)).toStdString(), t.columns.toStdString())
            << t.name;
    for (const char* declared : {"LANG", "IDIOMA", "IDIOMA_DEFAULT"})
        EXPECT_FALSE(describeColumns(tr, QString::fromLatin1(declared)).isEmpty()) << declared;

    const QStringList indexes[] = {
        {"PACIENTES", "PK_CODIGOPACIENTES"}, {"MEDICOS", "PK_CODIGOMEDICOS"},
        {"EXAMES", "PK_CODIGOEXAMES"},       {"EXAMES", "FK_EXAMES_CODPACIENTE"},
        {"EXAMES", "FK_EXAMES_CODRESP"},     {"LAUDOS", "PK_CODIGOLAUDOS"},
        {"LAUDOS", "FK_LAUDOS_CODPACIENTE"}, {"LAUDOSTEXTO", "PK_CODIGOLAUDOSTEXTO"}};
    for (const QStringList& index : indexes)
        EXPECT_EQ(
            column(tr, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = :i"),
                   index[1]),
            QStringList{index[0]})
            << index[1].toStdString();
    const QStringList generators =
        column(tr, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS"));
    for (const char* g : {"CODIGO_MEDICOS", "CODIGO_PACIENTES", "CODIGO_EXAMES", "CODIGO_LAUDOS"})
        EXPECT_TRUE(generators.contains(QString::fromLatin1(g))) << g;

    const QString doctor =
        QStringLiteral("NOME,RG,CPF,CRM,SEXO,ESTADOCIVIL,CONJUGE,DATANASCIMENTO,NATURALIDADE,"
                       "NATURALIDADEESTADO,PAI,MAE,RUA,COMPLEMENTO,BAIRRO,CIDADE,ESTADO,CEP,FONE,CELULAR");
    const QString patient =
        QStringLiteral("NOME,RG,CPF,SEXO,ESTADOCIVIL,CONJUGE,DATANASCIMENTO,NATURALIDADE,"
                       "NATURALIDADEESTADO,PAI,MAE,RUA,COMPLEMENTO,BAIRRO,CIDADE,ESTADO,CEP,FONE,"
                       "CELULAR,CONVENIO,PROFISSAO,TIPOSANG");
    struct Procedure
    {
        const char* name;
        QString inputs;
        QString outputs = {}; ///< the inserts hand back the new row's code
    };
    const Procedure procedures[] = {
        {"INSERTMEDICOS", doctor, QStringLiteral("CODIGO")},
        {"UPDATEMEDICOSBYCODIGO", QStringLiteral("CODIGO,") + doctor},
        {"DELETEMEDICOSBYCODIGO", QStringLiteral("CODIGO")},
        {"INSERTPACIENTES", patient + QStringLiteral(",DTCADASTRO,TOTALEXAMES"), QStringLiteral("CODIGO")},
        {"UPDATEPACIENTESBYCODIGO", QStringLiteral("CODIGO,") + patient},
        {"DELETEPACIENTESBYCODIGO", QStringLiteral("CODIGO")},
        {"UPDATEEXAMESPACIENTESBYCODIGO", QStringLiteral("CODIGO,ULTIMOEXAME,TOTALEXAMES")},
        {"INSERTEXAMES",
         QStringLiteral("CODPACIENTE,CODRESP,DATA,HORA,OLHO,INDCONF,TIPOEXAME,BACKUP,DIAG,OBSERVACAO,"
                        "NUMANEIS,TIPOCONE"),
         QStringLiteral("CODIGO")},
        {"INSERTEXAMESORTO", QStringLiteral("ECODEXAME,EDIV,EEXC,ERAIO,ESAG")},
        {"UPDATEBACKUPEXAMEBYCODIGO", QStringLiteral("CODIGO,BACKUP")},
        {"ZERABACKUPEXAMES", QString()},
        {"UPDATEDIAGEXAMEBYCODIGO", QStringLiteral("CODIGO,DIAG")},
        {"UPDATEOBSEXAMEBYCODIGO", QStringLiteral("CODIGO,OBS")},
        {"UPDATETIPOCONEBYCODIGO", QStringLiteral("CODIGO,TIPOCONE")},
        {"DELETEEXAMESBYCODIGO", QStringLiteral("CODIGO")},
        {"DELETEEXAMESORTOBYCODIGOEXAME", QStringLiteral("CODEXAME")},
        {"INSERTLAUDOS", QStringLiteral("CODPACIENTE,MEDIDAOD,MEDIDAOS,BACKUP,DATA,HORA"),
         QStringLiteral("CODIGO")},
        {"UPDATEBACKUPLAUDOBYCODIGO", QStringLiteral("CODIGO,BACKUP")},
        {"ZERABACKUPLAUDOS", QString()},
        {"DELETELAUDOSBYCODIGO", QStringLiteral("CODIGO")},
        {"INSERTARQUIVOS", QStringLiteral("CODIGO_EXAMES,IMAGEM_CENTRAL,IMAGEM_LATERAL")},
    };
    const QStringList existing = column(tr, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"));
    // RDB$PARAMETER_TYPE 0: inputs, 1: outputs.
    const auto parameters = [&](const char* procedure, int type) {
        return column(tr,
                      QStringLiteral("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS WHERE "
                                     "RDB$PROCEDURE_NAME = :p "
                                     "AND RDB$PARAMETER_TYPE = %1 ORDER BY RDB$PARAMETER_NUMBER")
                          .arg(type),
                      QString::fromLatin1(procedure))
            .join(QLatin1Char(','))
            .toStdString();
    };
    for (const Procedure& p : procedures) {
        EXPECT_TRUE(existing.contains(QString::fromLatin1(p.name))) << p.name;
        EXPECT_EQ(parameters(p.name, 0), p.inputs.toStdString()) << p.name;
        EXPECT_EQ(parameters(p.name, 1), p.outputs.toStdString()) << p.name;
    }
    tr.rollback();
}
