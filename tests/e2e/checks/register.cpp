// After the reception desk: one doctor and the two patients, each with the fields as typed and
// a code of her own; nobody has an exam yet.
#include "Road.h"
#include "driver/RoadPeople.h"

#include <QDate>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

void expectStored(Road& road, const QString& table, const QString& where, const QList<Field>& fields)
{
    for (const Field& f : fields) {
        const QString expected = QString::fromUtf8(*f.stored ? f.stored : f.value);
        EXPECT_EQ(road.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QString::fromLatin1(f.column), table, where)),
                  expected)
            << table.toStdString() << "." << f.column;
    }
}

void afterRegistration(Road& road)
{
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM MEDICOS"), "1");
    EXPECT_EQ(road.scalar("SELECT NOME FROM MEDICOS"), QString::fromUtf8(kDoctor));
    expectStored(road, "MEDICOS", "1 = 1", doctorFields());

    const QStringList patients = road.query("SELECT CODIGO, NOME FROM PACIENTES ORDER BY CODIGO");
    ASSERT_EQ(patients.size(), 2) << patients.join(" | ").toStdString();
    const QString first = patients[0].section('\t', 0, 0), second = patients[1].section('\t', 0, 0);
    EXPECT_EQ(patients[0].section('\t', 1), QString::fromUtf8(kFirstPatient));
    EXPECT_EQ(patients[1].section('\t', 1), QString::fromUtf8(kSecondPatient));
    EXPECT_NE(first, second);
    expectStored(road, "PACIENTES", "CODIGO = " + first, firstPatientFields());
    expectStored(road, "PACIENTES", "CODIGO = " + second, secondPatientFields());
    for (const QString& code : {first, second}) {
        EXPECT_EQ(road.scalar("SELECT TOTALEXAMES FROM PACIENTES WHERE CODIGO = " + code), "0");
        const QString registered = road.scalar("SELECT CAST(DTCADASTRO AS DATE) FROM PACIENTES WHERE CODIGO = " + code);
        EXPECT_TRUE(registered.startsWith(QDate::currentDate().toString(Qt::ISODate))) << registered.toStdString();
    }
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM EXAMES"), "0");
}

} // namespace
LUMETRA_ROAD_STAGE(20, "register", afterRegistration);
} // namespace lumetra::road
