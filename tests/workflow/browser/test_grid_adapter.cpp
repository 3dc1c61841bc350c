// The grid adapter over the data module's patient query: the grid follows the record and sets
// it, rows are known by code, and a commit (which reopens the query at its first row) is
// followed by the same patient again with one notification.
#include "ClinicFixture.h"
#include "TestApp.h"

#include "GridAdapter.h"

#include <QTableView>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

struct GridClinic
{
    GridClinic()
    {
        testApp();
        // More rows than one fetch, so that the code looked for lies beyond the rows read.
        clinic.dm().beginWrite();
        fb::Transaction& t = clinic.dm().IBTransaction;
        for (int i = 0; i < 600; ++i)
            fb::executeImmediate(
                t, QStringLiteral("INSERT INTO PACIENTES (CODIGO, NOME, TOTALEXAMES) VALUES (%1, 'P%2', 0)")
                       .arg(i + 1)
                       .arg(i + 1, 4, 10, QLatin1Char('0')));
        clinic.dm().PCommitDataBase();
        DataSet& q = clinic.dm().IBQueryPacientes;
        q.setSql(QStringLiteral("SELECT CODIGO, NOME FROM PACIENTES ORDER BY NOME"));
        q.open();
    }
    Clinic clinic;
};

// The notifications of an adapter, as codes.
struct Spy
{
    explicit Spy(GridAdapter& a)
    {
        QObject::connect(&a, &GridAdapter::currentRecordChanged, [this](int code) { codes << code; });
    }
    QList<int> codes;
};

} // namespace

TEST(GridAdapter, FollowsAndSetsTheRecord)
{
    GridClinic g;
    TDMPrincipal& dm = g.clinic.dm();
    GridAdapter adapter(dm.IBQueryPacientes, dm.DSQueryPacientes);
    Spy changed(adapter);
    QTableView view;
    adapter.attach(&view);
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_EQ(adapter.currentCode(), 1);

    dm.IBQueryPacientes.next();
    EXPECT_EQ(view.currentIndex().row(), 1) << "the grid follows the record";
    EXPECT_EQ(changed.codes.size(), 1);
    EXPECT_EQ(changed.codes.last(), 2);

    dm.DSQueryPacientes.fetchMore({}); // as the view does when it scrolls
    view.setCurrentIndex(dm.DSQueryPacientes.index(3, 0));
    EXPECT_EQ(dm.IBQueryPacientes.recNo(), 3) << "a click in the grid moves the record";
    EXPECT_EQ(adapter.currentCode(), 4);
    EXPECT_EQ(changed.codes.last(), 4);

    EXPECT_EQ(adapter.codeAt(0), 1);
    EXPECT_EQ(adapter.codeAt(549), 550) << "a row past the first fetch";
    EXPECT_EQ(adapter.codeAt(600), 0);
    EXPECT_TRUE(adapter.locateCode(577));
    EXPECT_EQ(view.currentIndex().row(), 576);
    EXPECT_FALSE(adapter.locateCode(9999));
    EXPECT_EQ(adapter.currentCode(), 577) << "a code not there leaves the position";
}

TEST(GridAdapter, RestoresByCodeAfterACommitWithOneNotification)
{
    GridClinic g;
    TDMPrincipal& dm = g.clinic.dm();
    GridAdapter adapter(dm.IBQueryPacientes, dm.DSQueryPacientes);
    QTableView view;
    adapter.attach(&view);
    ASSERT_TRUE(adapter.locateCode(420));
    Spy changed(adapter);

    const bool found = adapter.restoreAfter(420, [&] {
        TDPacientes(dm).UpdateExamesPacientesByCodigo(420, QStringLiteral("OD 01/01/2024 10:00"), 1);
        EXPECT_EQ(adapter.currentCode(), 1) << "the commit reopened the query at its first row";
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(adapter.currentCode(), 420);
    EXPECT_EQ(view.currentIndex().row(), 419);
    ASSERT_EQ(changed.codes.size(), 1) << "nothing while held, one notification at the end";
    EXPECT_EQ(changed.codes.first(), 420);

    // A silent restore (the same record shown again after a save) announces nothing.
    changed.codes.clear();
    EXPECT_TRUE(adapter.restoreAfter(
        420, [&] { dm.PCommitDataBase(); }, false));
    EXPECT_EQ(changed.codes.size(), 0);
    EXPECT_EQ(adapter.currentCode(), 420);

    // The record is gone: the first row, and the caller is told.
    EXPECT_FALSE(adapter.restoreAfter(420, [&] { TDPacientes(dm).DeletePacientesByCodigo(420); }));
    EXPECT_EQ(adapter.currentCode(), 1);

    {
        GridAdapter::Hold hold(adapter);
        changed.codes.clear();
        dm.IBQueryPacientes.next();
        EXPECT_EQ(changed.codes.size(), 0);
        EXPECT_EQ(view.currentIndex().row(), 1) << "the grid still follows while held";
    }
}
