// After the reception desk: one doctor and the two patients, each with the fields as typed and
// a code of her own; nobody has an exam yet.
#include "Road.h"
#include "driver/RoadPeople.h"

#include <QDate>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

/// Every field's column of the one row where holds, read in one query (each query is a process).
void expectStored(Road& road, const QString& table, const QString& where, const QList<Field>& fields)
{
    QStringList columns;
    for (const Field& f : fields)
        columns << QString::fromLatin1(f.column);
    const QStringList rows =
        road.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns.join(", "), table, where));
    ASSERT_EQ(rows.size(), 1) << table.toStdString() << " WHERE " << where.toStdString();
    const QStringList stored = rows.first().split(QLatin1Char('\t'));
    ASSERT_EQ(stored.size(), fields.size());
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        EXPECT_EQ(stored[i], QString::fromUtf8(*f.stored ? f.stored : f.value))
            << table.toStdString() << "." << f.column;
    }
}

void afterRegistration(Road& road)
{
    EXPECT_EQ(road.query("SELECT NOME FROM MEDICOS"), QStringList{QString::fromUtf8(kDoctor)});
    expectStored(road, "MEDICOS", "1 = 1", doctorFields());

    const QStringList patients = road.query("SELECT CODIGO, NOME FROM PACIENTES ORDER BY CODIGO");
    ASSERT_EQ(patients.size(), 2) << patients.join(" | ").toStdString();
    const QString first = patients[0].section('\t', 0, 0), second = patients[1].section('\t', 0, 0);
    EXPECT_EQ(patients[0].section('\t', 1), QString::fromUtf8(kFirstPatient));
    EXPECT_EQ(patients[1].section('\t', 1), QString::fromUtf8(kSecondPatient));
    EXPECT_NE(first, second);
    expectStored(road, "PACIENTES", "CODIGO = " + first, firstPatientFields());
    expectStored(road, "PACIENTES", "CODIGO = " + second, secondPatientFields());
    // Registered today, no exam yet.
    const QStringList totals = road.query("SELECT TOTALEXAMES, DTCADASTRO FROM PACIENTES ORDER BY CODIGO");
    ASSERT_EQ(totals.size(), 2);
    for (const QString& row : totals) {
        EXPECT_EQ(row.section('\t', 0, 0), "0");
        EXPECT_TRUE(row.section('\t', 1).startsWith(QDate::currentDate().toString(Qt::ISODate)))
            << row.toStdString();
    }
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM EXAMES"), "0");
}

} // namespace
LUMETRA_ROAD_STAGE(20, "register", afterRegistration);
} // namespace lumetra::road
