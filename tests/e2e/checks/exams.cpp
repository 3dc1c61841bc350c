// After the exams: the normal exam of both eyes and the four captures of the orthokeratology
// exam are the second patient's, with the doctor, the diagnosis typed, the exam files and the
// capture images; the first patient, whose name is a prefix of hers, has nothing.
#include "Road.h"
#include "calibrate_measure.h"
#include "driver/RoadPeople.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

/// Two captures of the same toric, aspheric eye agree within this (camera noise, the
/// calibration's residue).
constexpr double kExamBound_D = 0.05;

QString patientCode(Road& road, const char* name)
{
    return road.scalar(
        QStringLiteral("SELECT CODIGO FROM PACIENTES WHERE NOME = '%1'").arg(QString::fromUtf8(name)));
}

void afterExams(Road& road)
{
    const QString first = patientCode(road, kFirstPatient), second = patientCode(road, kSecondPatient);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    const QString doctor = road.scalar("SELECT CODIGO FROM MEDICOS");

    // CODIGO, CODPACIENTE, CODRESP, OLHO, TIPOEXAME, DIAG, OBSERVACAO, DATA, NUMANEL
    const QStringList rows = road.query("SELECT CODIGO, CODPACIENTE, CODRESP, OLHO, TIPOEXAME, DIAG, "
                                        "OBSERVACAO, DATA, NUMANEL FROM EXAMES ORDER BY CODIGO");
    ASSERT_EQ(rows.size(), 6) << rows.join(" | ").toStdString();
    QStringList normal, ortho;
    for (const QString& row : rows) {
        const QStringList c = row.split('\t');
        ASSERT_EQ(c.size(), 9) << row.toStdString();
        EXPECT_EQ(c[1], second) << "exam " << c[0].toStdString() << " is not the second patient's";
        EXPECT_EQ(c[2], doctor);
        EXPECT_TRUE(c[7].startsWith(QDate::currentDate().toString(Qt::ISODate))) << c[7].toStdString();
        EXPECT_EQ(c[8], "32");
        if (c[4] == "T") {
            normal << c[0];
            EXPECT_EQ(c[5], QString::fromUtf8(kDiagnosis));
            EXPECT_EQ(c[6], QString::fromUtf8(c[3] == "OD" ? kObservationOD : kObservationOS));
        } else {
            EXPECT_EQ(c[4], "O") << row.toStdString();
            EXPECT_EQ(c[3], "OD") << row.toStdString();
            EXPECT_EQ(c[5], QString::fromUtf8(kOrthoDiagnosis));
            ortho << c[0];
        }
    }
    ASSERT_EQ(normal.size(), 2);
    ASSERT_EQ(ortho.size(), 4);
    EXPECT_EQ(road.query("SELECT OLHO FROM EXAMES WHERE TIPOEXAME = 'T' ORDER BY OLHO"),
              (QStringList{"OD", "OS"}));

    // The patient's totals and last exam.
    EXPECT_EQ(road.scalar("SELECT TOTALEXAMES FROM PACIENTES WHERE CODIGO = " + second), "6");
    EXPECT_TRUE(road.scalar("SELECT ULTIMOEXAME FROM PACIENTES WHERE CODIGO = " + second).startsWith("OD "));

    // Each orthokeratology capture has its measurements; each normal exam its two images.
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM EXAMESORTO WHERE CODEXAME IN (" + ortho.join(',') + ")"),
              "4");
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM EXAMESORTO WHERE RAIO > 0"), "4");
    for (const QString& exam : normal) {
        const QString sizes =
            road.query("SELECT OCTET_LENGTH(IMAGEM_CENTRAL), OCTET_LENGTH(IMAGEM_LATERAL) FROM ARQUIVOS "
                       "WHERE CODIGO_EXAMES = " +
                       exam)
                .value(0);
        EXPECT_GT(sizes.section('\t', 0, 0).toInt(), 1000) << "central image of exam " << exam.toStdString();
        EXPECT_GT(sizes.section('\t', 1, 1).toInt(), 1000) << "lateral image of exam " << exam.toStdString();
    }
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM ARQUIVOS WHERE CODIGO_EXAMES IN (" + ortho.join(',') + ")"),
              "0");

    // The exam files, in the second patient's folder only.
    const QDir exams(road.path("Dados/Exames"));
    for (const QString& exam : normal + ortho)
        for (const char* kind : {"d", "m", "a"}) {
            const QFileInfo f(exams.filePath(second + '/' + exam + kind + ".txt"));
            EXPECT_TRUE(f.isFile() && f.size() > 0) << f.filePath().toStdString();
        }
    EXPECT_FALSE(QFileInfo::exists(exams.filePath(first))) << "an exam folder for the first patient";

    // The calibrated exams read the eyes as an instrument without the working-distance error
    // reads them (the same model eyes, uncalibrated, the error taken away).
    const QString ini = road.path("VK1200.ini");
    const QString trueModel = QDir(road.scratch).filePath("olho-sem-desvio.ini");
    ASSERT_TRUE(measure::copyWithKey(road.path("Modulos/OlhoModelo.ini"), trueModel, "DESVIO_Z0", "0"));
    for (const QString& exam : normal) {
        const QString eye = road.scalar("SELECT OLHO FROM EXAMES WHERE CODIGO = " + exam);
        const measure::Keratometry stored =
            measure::keratometry(road, ini, exams.filePath(second + '/' + exam));
        const measure::Keratometry truth =
            measure::measured(road, measure::uncalibratedSettings(road), trueModel, eye, "exame-" + eye);
        std::printf("[ exams ] %s: K1 %.3f / K2 %.3f D stored, %.3f / %.3f D without the distance error\n",
                    qPrintable(eye), stored.K1, stored.K2, truth.K1, truth.K2);
        EXPECT_NEAR(stored.K1, truth.K1, kExamBound_D) << eye.toStdString();
        EXPECT_NEAR(stored.K2, truth.K2, kExamBound_D) << eye.toStdString();
    }
    EXPECT_EQ(road.scalar("SELECT TOTALEXAMES FROM PACIENTES WHERE CODIGO = " + first), "0");
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM EXAMES WHERE CODPACIENTE = " + first), "0");
}

} // namespace
LUMETRA_ROAD_STAGE(30, "exams", afterExams);
} // namespace lumetra::road
