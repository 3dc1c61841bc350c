// lumetra-cli exam, run as the staged program on a workstation of its own: the wizard's steps
// headless with the reference capture and processing modules, as JSON.
#include "NewExamWorkstation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

struct CliRun
{
    int status = -1;
    QByteArray out, err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), arguments);
    CliRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

TEST(NewExamCli, OrtoFourCapturesPerEyeThenANormalExam)
{
    NewExamWorkstation ws;
    const int doctor = ws.doctor(QStringLiteral("Dra. Ana"));
    const int patient = ws.patient(QStringLiteral("Maria"));
    ws.disconnect();
    const QStringList common = {QStringLiteral("exam"),
                                QStringLiteral("--patient"),
                                QString::number(patient),
                                QStringLiteral("--doctor"),
                                QString::number(doctor),
                                QStringLiteral("--model"),
                                ws.modelPath,
                                QStringLiteral("--ini"),
                                ws.iniPath};

    CliRun r = cli(common + QStringList{QStringLiteral("--orto")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonObject out = QJsonDocument::fromJson(r.out).object();
    QJsonArray exams = out.value(QStringLiteral("exams")).toArray();
    ASSERT_EQ(exams.size(), 8);
    QSet<int> codes;
    for (int i = 0; i < 8; ++i) {
        const QJsonObject e = exams[i].toObject();
        EXPECT_EQ(e.value(QStringLiteral("type")).toString(), QStringLiteral("O"));
        EXPECT_EQ(e.value(QStringLiteral("eye")).toString(),
                  i < 4 ? QStringLiteral("OD") : QStringLiteral("OS"));
        EXPECT_EQ(e.value(QStringLiteral("images")).toInt(), 0);
        for (const QJsonValue& f : e.value(QStringLiteral("files")).toArray())
            EXPECT_TRUE(QFile::exists(f.toString())) << f.toString().toStdString();
        codes.insert(e.value(QStringLiteral("code")).toInt());
    }
    EXPECT_EQ(codes.size(), 8);
    EXPECT_EQ(out.value(QStringLiteral("total")).toInt(), 8);

    r = cli(common + QStringList{QStringLiteral("--eyes"), QStringLiteral("OS")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    out = QJsonDocument::fromJson(r.out).object();
    exams = out.value(QStringLiteral("exams")).toArray();
    ASSERT_EQ(exams.size(), 1);
    EXPECT_EQ(exams[0].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("T"));
    EXPECT_EQ(exams[0].toObject().value(QStringLiteral("images")).toInt(), 2);
    EXPECT_EQ(out.value(QStringLiteral("total")).toInt(), 9);

    // A doctor who does not exist: the wizard's refusal, nothing stored.
    QStringList noDoctor = common;
    noDoctor[4] = QStringLiteral("999");
    r = cli(noDoctor);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("Selecione um médico")))
        << r.err.toStdString();

    // A code that is not a number is said to be one, not reported as a missing option.
    QStringList notANumber = common;
    notANumber[2] = QStringLiteral("abc");
    r = cli(notANumber);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(
        QString::fromUtf8(r.err).contains(QStringLiteral("--patient deve ser um código (número inteiro), "
                                                         "não \"abc\"")))
        << r.err.toStdString();

    ws.reconnect();
    EXPECT_EQ(ws.count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES")), 9);
    EXPECT_EQ(ws.count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMESORTO")), 8);
}

} // namespace
