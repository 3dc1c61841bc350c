// The search reads only: the database after it is the database before it, row for row.
#include "Road.h"
#include "driver/RoadPeople.h"
#include "search_rows.h"

#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

/// The database as the search will find it, copied aside.
void beforeSearch(Road& road)
{
    QString why;
    ASSERT_TRUE(rows::takeSnapshot(road, &why)) << why.toStdString();
}

void afterSearch(Road& road)
{
    // What the search had to find is there.
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT COUNT(*) FROM PACIENTES WHERE NOME IN ('%1', '%2')")
                              .arg(QString::fromUtf8(kFirstPatient), QString::fromUtf8(kSecondPatient))),
              "2");
    EXPECT_NE(
        road.scalar(QStringLiteral("SELECT COUNT(*) FROM EXAMES WHERE UPPER(DIAG) CONTAINING UPPER('%1')")
                        .arg(QString::fromUtf8(kDiagnosis))),
        "0");

    Road before = road;
    before.workstation = rows::snapshotDir(road);
    const QStringList was = rows::clinical(before);
    const QStringList is = rows::clinical(road);
    ASSERT_FALSE(was.isEmpty());
    EXPECT_EQ(is.join(QLatin1Char('\n')).toStdString(), was.join(QLatin1Char('\n')).toStdString())
        << "the search changed the database";
}

} // namespace
LUMETRA_ROAD_STAGE_PREPARED(60, "search", beforeSearch, afterSearch);
} // namespace lumetra::road
