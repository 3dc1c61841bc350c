// After the report: one report row of the second patient naming her right-eye and left-eye
// exams, its report file with every placeholder turned into its phrase, and the printed page as
// a PDF file.
#include "Road.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <gtest/gtest.h>

namespace lumetra::road {
namespace {

QString fileText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Report files are written in the workstation's 8-bit code page.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

void afterReport(Road& road)
{
    const QString patient = road.scalar("SELECT CODIGO FROM PACIENTES WHERE NOME = 'Maria Silva Santos'");
    ASSERT_FALSE(patient.isEmpty());
    const QStringList reports = road.query(
        "SELECT L.CODIGO, L.MEDIDAOD, L.MEDIDAOS FROM LAUDOS L JOIN PACIENTES P ON P.CODIGO = L.CODPACIENTE "
        "WHERE P.NOME = 'Maria Silva Santos' ORDER BY L.CODIGO");
    // One report per run of the stage (a kept workstation holds those of earlier runs too).
    ASSERT_FALSE(reports.isEmpty());
    const QStringList row = reports.last().split(u'\t');
    ASSERT_EQ(row.size(), 3);
    // Both exams are the patient's, of the eye they are reported for.
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT OLHO FROM EXAMES WHERE CODIGO = %1 AND CODPACIENTE = %2")
                              .arg(row[1].toInt())
                              .arg(patient.toInt())),
              "OD");
    EXPECT_EQ(road.scalar(QStringLiteral("SELECT OLHO FROM EXAMES WHERE CODIGO = %1 AND CODPACIENTE = %2")
                              .arg(row[2].toInt())
                              .arg(patient.toInt())),
              "OS");
    EXPECT_EQ(road.scalar("SELECT COUNT(*) FROM LAUDOS L JOIN PACIENTES P ON P.CODIGO = L.CODPACIENTE "
                          "WHERE P.NOME <> 'Maria Silva Santos'"),
              "0");

    const QString file = road.path(QStringLiteral("Dados/Laudos/%1/%2l.txt").arg(patient, row[0]));
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    const QString text = fileText(file);
    EXPECT_FALSE(text.contains(u'#')) << "placeholder left in the report file:\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Astigmatismo"))) << text.toStdString();
    // Each placeholder holds the phrase the step double-clicked: the first phrase of its group
    // that is not blank, in the tree's (the table's) order.
    auto phrase = [&](const char* local, int group) {
        return road.scalar(QStringLiteral("SELECT FIRST 1 TEXTO FROM LAUDOSTEXTO WHERE LOCAL = '%1' AND "
                                          "POSCAIXA = %2 AND TEXTO <> '' ORDER BY CODIGO")
                               .arg(QString::fromLatin1(local))
                               .arg(group));
    };
    const QString conditions = QStringLiteral("Sem uso de lentes de contato %1 %2 %3")
                                   .arg(phrase("CE", 1), phrase("CE", 2), phrase("CE", 3));
    EXPECT_TRUE(text.contains(conditions)) << conditions.toStdString() << "\nmissing from:\n"
                                           << text.toStdString();
    const QString eye =
        QStringLiteral("Astigmatismo %1 %2 e %3 %4, %5, com curvatura máxima")
            .arg(phrase("DS", 1), phrase("DS", 2), phrase("DS", 3), phrase("DS", 4), phrase("DS", 5));
    EXPECT_EQ(text.count(eye), 2) << eye.toStdString() << "\nnot in both eyes of:\n" << text.toStdString();
    const QString conclusion =
        QStringLiteral("Videoceratografia compatível com astigmatismo %1 %2 e %3 %4, %5, %6 em OD")
            .arg(phrase("CO", 1), phrase("CO", 2), phrase("CO", 3), phrase("CO", 4), phrase("CO", 5),
                 phrase("CO", 6));
    EXPECT_TRUE(text.contains(conclusion)) << conclusion.toStdString() << "\nmissing from:\n"
                                           << text.toStdString();

    const QString pdf = QDir(road.scratch).filePath(QStringLiteral("Laudo-Maria-Silva-Santos.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pdf.toStdString();
    EXPECT_TRUE(f.read(5).startsWith("%PDF")) << pdf.toStdString();
    EXPECT_GT(f.size(), 5000) << pdf.toStdString();
}

} // namespace
LUMETRA_ROAD_STAGE(50, "report", afterReport);
} // namespace lumetra::road
