// The shared data sets the windows bind to: navigation, locate, filter, the grid adapter,
// and the shipped phrase library read the way the report editor reads it.

#include "DbTestSupport.h"
#include "UDPacientes.h"

using namespace lumetra;

class DataSetTest : public ::testing::Test
{
protected:
    // One database for the suite: the tests only read the ten patients made here.
    static void SetUpTestSuite()
    {
        db = new test::TestDatabase(test::Backend::Embedded);
        auto dm = db->connect();
        TDPacientes pacientes(*dm);
        for (int i = 1; i <= 10; ++i) {
            PacienteDados p;
            p.Nome = QStringLiteral("Paciente %1").arg(i, 2, 10, QLatin1Char('0'));
            p.Cidade = i % 2 ? QStringLiteral("Campinas") : QStringLiteral("Santos");
            pacientes.InsertPacientes(p, QDate(2025, 1, i), i % 3);
        }
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override { dm = db->connect(); }

    static inline test::TestDatabase* db = nullptr;
    std::unique_ptr<TDMPrincipal> dm;
};

TEST_F(DataSetTest, NavigationAndItsEndFlags)
{
    DataSet& t = dm->IBPacientes;
    ASSERT_TRUE(t.isOpen());
    EXPECT_TRUE(t.bof());
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 1);
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.asInteger(QStringLiteral("codigo")), 1); // names match without regard to case
    t.next();
    EXPECT_FALSE(t.bof());
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 2);
    t.last();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 10);
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 10); // stays on the last row
    t.first();
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(t.recordCount(), 10);
    EXPECT_THROW(t.value(QStringLiteral("NAO_EXISTE")), fb::DbError);

    DataSet empty(dm->IBTransaction);
    empty.setSql(QStringLiteral("SELECT * FROM PACIENTES WHERE CODIGO < 0"));
    empty.open();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.bof());
    EXPECT_TRUE(empty.value(QStringLiteral("NOME")).isNull());
    EXPECT_EQ(empty.recordCount(), 0);
}

TEST_F(DataSetTest, LocateAndFilter)
{
    DataSet& t = dm->IBPacientes;
    EXPECT_TRUE(t.locate({QStringLiteral("NOME")}, {QStringLiteral("Paciente 07")}));
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 7);
    EXPECT_FALSE(t.locate({QStringLiteral("NOME")}, {QStringLiteral("paciente 08")}));
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 7); // unchanged after a miss
    EXPECT_TRUE(
        t.locate({QStringLiteral("NOME")}, {QStringLiteral("paciente 0")}, Qt::CaseInsensitive, true));
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 1);
    EXPECT_TRUE(
        t.locate({QStringLiteral("CIDADE"), QStringLiteral("TOTALEXAMES")}, {QStringLiteral("Santos"), 0}));
    EXPECT_EQ(t.asInteger(QStringLiteral("CODIGO")), 6);

    struct Case
    {
        QString filter;
        QList<int> codes;
    };
    const Case cases[] = {
        {QStringLiteral("CIDADE ='Santos' AND TOTALEXAMES = 1"), {4, 10}},
        {QStringLiteral("TotalExames = 0"), {3, 6, 9}},
        {QStringLiteral("Nome = 'Paciente 05'"), {5}},
        {QStringLiteral("Cidade = 'Nenhuma'"), {}},
        {QString(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        t.setFilter(c.filter);
        QList<int> codes;
        for (t.first(); !t.isEmpty() && !t.eof(); t.next())
            codes << t.asInteger(QStringLiteral("CODIGO"));
        EXPECT_EQ(codes, c.codes) << c.filter.toStdString();
        EXPECT_EQ(t.recordCount(), c.codes.size());
    }
    EXPECT_THROW(t.setFilter(QStringLiteral("NOME LIKE 'x%'")), fb::DbError);
}

TEST_F(DataSetTest, ParametersAreKeptAndReboundOnReopen)
{
    DataSet& q = dm->IBQueryPacientes;
    q.setSql(QStringLiteral(
        "SELECT NOME FROM PACIENTES WHERE CIDADE = :Cidade AND TOTALEXAMES >= :Min ORDER BY NOME"));
    q.setParam(QStringLiteral("cidade"), QStringLiteral("Campinas"));
    q.setParam(QStringLiteral("MIN"), 1);
    q.open();
    EXPECT_EQ(q.recordCount(), 3); // patients 1, 5 and 7
    q.setParam(QStringLiteral("Min"), 2);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.asString(QStringLiteral("NOME")), QStringLiteral("Paciente 05"));
    dm->PCommitDataBase(); // reopened with the same text and values
    EXPECT_TRUE(q.isOpen());
    EXPECT_EQ(q.asString(QStringLiteral("NOME")), QStringLiteral("Paciente 05"));
}

TEST_F(DataSetTest, GridAdapterFetchesAsTheViewAsks)
{
    DataSet ds(dm->IBTransaction);
    DataSetModel model(&ds);
    model.setColumns({QStringLiteral("NOME"), QStringLiteral("DTCADASTRO")});
    model.setCaptions({QStringLiteral("Nome"), QStringLiteral("Cadastro")});
    ds.setSql(QStringLiteral("SELECT * FROM PACIENTES ORDER BY CODIGO"));
    ds.open();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Cadastro"));
    EXPECT_EQ(model.rowCount(), 1); // opening reads the first row only
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_EQ(model.data(model.index(9, 0)).toString(), QStringLiteral("Paciente 10"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("03/01/2025"));
    EXPECT_EQ(model.data(model.index(2, 1), Qt::EditRole).toDate(), QDate(2025, 1, 3));

    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ds.close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets, 1);
}

TEST_F(DataSetTest, PhraseLibraryFillsEveryGroupOfTheTemplates)
{
    DataSet& t = dm->IBLaudosTexto;
    const QList<QPair<QString, int>> boxes = {
        {QStringLiteral("CE"), 3}, {QStringLiteral("DS"), 7}, {QStringLiteral("CO"), 16}};
    const QList<int> required = {2, 4, 5, 8, 10, 11};
    for (const auto& box : boxes) {
        for (int g = 1; g <= box.second; ++g) {
            // The filter text the report editor writes.
            t.setFilter(QStringLiteral("Local ='") + box.first + QStringLiteral("'") +
                        QStringLiteral(" AND PosCaixa = ") + QString::number(g));
            int phrases = 0;
            bool blank = false;
            for (t.first(); !t.isEmpty() && !t.eof(); t.next()) {
                const QString text = t.asString(QStringLiteral("TEXTO"));
                EXPECT_FALSE(text.contains(QLatin1Char('#')))
                    << text.toStdString(); // would shift the numbering
                blank = blank || text.isEmpty();
                phrases += text.isEmpty() ? 0 : 1;
            }
            EXPECT_GE(phrases, 2) << box.first.toStdString() << " " << g;
            // Required placeholders offer no blank choice; every optional one does, so a
            // phrase picked there can be taken back.
            if (box.first != QLatin1String("CE") && required.contains(g) &&
                (box.first == QLatin1String("CO") || g <= 5)) {
                EXPECT_FALSE(blank) << box.first.toStdString() << " " << g;
            } else {
                EXPECT_TRUE(blank) << box.first.toStdString() << " " << g;
            }
        }
    }
    t.setFilter({});
    // Accented text arrives intact through WIN1252.
    EXPECT_TRUE(t.locate({QStringLiteral("TEXTO")}, {QStringLiteral("simétrico")}));
}
