// One study per run of the new exam wizard, through lumetra-cli exam (the wizard's own steps
// headless): every exam of a run is stored with the study of its first exam, and the next run is
// a study of its own.
#include "NewExamWorkstation.h"

#include "ExamExport.h"
#include "worklist/ExamStudy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

QList<int> runWizard(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), arguments);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<int> codes;
    for (const QJsonValue& e :
         QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QStringLiteral("exams")).toArray())
        codes << e.toObject().value(QStringLiteral("code")).toInt();
    return codes;
}

TEST(DicomSession, OneStudyPerRunOfTheWizard)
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
    const QList<int> both =
        runWizard(common + QStringList{QStringLiteral("--eyes"), QStringLiteral("OD,OS")});
    const QList<int> again = runWizard(common + QStringList{QStringLiteral("--eyes"), QStringLiteral("OS")});
    ASSERT_EQ(both.size(), 2);
    ASSERT_EQ(again.size(), 1);
    ws.reconnect();

    auto study = [&](int exam) {
        return ws.dm()
            .selectValue(QStringLiteral("SELECT ESTUDOUID FROM EXAMES WHERE CODIGO = :C"),
                         {{QStringLiteral("C"), exam}}, QStringLiteral("ESTUDOUID"))
            .toString();
    };
    DicomIdentity id;
    id.databaseId = requireDatabaseIdentity(ws.dm());
    EXPECT_EQ(study(both[0]), ownStudyUid(id, both[0])) << "the run's study is its first exam's";
    EXPECT_EQ(study(both[1]), study(both[0])) << "both eyes of one run: one study";
    EXPECT_EQ(study(again[0]), ownStudyUid(id, again[0])) << "the next run: a study of its own";
}

} // namespace
