// Saves cut short: lumetra-cli killed with SIGKILL at each point of an exam save, then the next
// command finishes or undoes it (rows and files agree, no staging folder left); and the rules of
// the recovery on staging folders laid out by hand: another workstation's, a live process's,
// committed and uncommitted exams and reports.
#include "NewExamWorkstation.h"
#include "PausedProcess.h"

#include "IniFile.h"
#include "SaveRecovery.h"
#include "UDExames.h"
#include "UDLaudos.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lumetra;
using namespace lumetra::test;

namespace {

const QString kCli = QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli");

QStringList stagingFolders(const QString& root)
{
    return QDir(root).entryList({QStringLiteral(".gravando-*")},
                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList examFilesOf(const QString& examsDir)
{
    QStringList out;
    QDirIterator it(examsDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(examsDir).relativeFilePath(it.next());
    out.sort();
    return out;
}

struct KillCase
{
    const char* point;
    bool committed;    ///< the rows were committed before the kill
    bool filesWritten; ///< the staging folder held files (else it is removed without a word)
};

class KilledSave : public ::testing::TestWithParam<KillCase>
{
};

TEST_P(KilledSave, NextStartFinishesOrUndoesIt)
{
    const KillCase& c = GetParam();
    NewExamWorkstation ws;
    const int doctor = ws.doctor(QStringLiteral("Dra. Ana"));
    const int patient = ws.patient(QStringLiteral("Maria"));
    ws.disconnect();

    QProcess save;
    QByteArray err;
    ASSERT_TRUE(startPausedAt(save, kCli,
                              {QStringLiteral("exam"), QStringLiteral("--patient"), QString::number(patient),
                               QStringLiteral("--doctor"), QString::number(doctor), QStringLiteral("--model"),
                               ws.modelPath, QStringLiteral("--ini"), ws.iniPath, QStringLiteral("--eyes"),
                               QStringLiteral("OD")},
                              c.point, &err))
        << err.toStdString();
    {
        // Meanwhile the database is this process's: a second one says so in plain words.
        QProcess second;
        second.start(
            kCli, {QStringLiteral("patients"), QStringLiteral("list"), QStringLiteral("--ini"), ws.iniPath});
        ASSERT_TRUE(second.waitForFinished(60000));
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_TRUE(
            said.contains(QStringLiteral("Outro programa desta estação está usando o banco de dados")))
            << said.toStdString();
        // The engine's own English goes to the log lines only, never into the message.
        for (const QString& line : said.split(u'\n')) {
            if (line.startsWith(QStringLiteral("[Erro]"))) {
                EXPECT_FALSE(line.contains(QStringLiteral("engine instance"))) << line.toStdString();
            }
        }
    }
    killNow(save);
    EXPECT_EQ(stagingFolders(ws.examsDir).size(), 1) << "the killed save left no staging folder to recover";

    // The next command to open the database recovers first and says so.
    QProcess next;
    next.start(kCli,
               {QStringLiteral("patients"), QStringLiteral("list"), QStringLiteral("--ini"), ws.iniPath});
    ASSERT_TRUE(next.waitForFinished(60000));
    const QString said = QString::fromUtf8(next.readAllStandardError());
    EXPECT_EQ(next.exitCode(), 0) << said.toStdString();
    if (c.filesWritten)
        EXPECT_TRUE(said.contains(c.committed ? QStringLiteral("a gravação foi concluída agora")
                                              : QStringLiteral("não chegou a ser gravado")))
            << said.toStdString();
    else
        EXPECT_FALSE(said.contains(QStringLiteral("interrompidas"))) << said.toStdString();

    ws.reconnect();
    EXPECT_TRUE(stagingFolders(ws.examsDir).isEmpty());
    const int exams = ws.count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES"));
    EXPECT_EQ(exams, c.committed ? 1 : 0);
    EXPECT_EQ(ws.count(QStringLiteral("SELECT TOTALEXAMES AS N FROM PACIENTES WHERE CODIGO = :C"),
                       {{QStringLiteral("C"), patient}}),
              exams);
    QStringList expected;
    if (c.committed) {
        const int code = ws.count(QStringLiteral("SELECT MAX(CODIGO) AS N FROM EXAMES"));
        for (const char* suffix : {"a.txt", "d.txt", "m.txt"})
            expected << QStringLiteral("%1/%2%3").arg(patient).arg(code).arg(QLatin1String(suffix));
    }
    EXPECT_EQ(examFilesOf(ws.examsDir), expected);

    // A second start finds nothing more to do.
    ws.disconnect();
    next.start(kCli,
               {QStringLiteral("patients"), QStringLiteral("list"), QStringLiteral("--ini"), ws.iniPath});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_FALSE(QString::fromUtf8(next.readAllStandardError()).contains(QStringLiteral("interrompidas")));
}

const KillCase kKills[] = {
    {"exame-insert", false, false},  {"exame-files", false, false}, {"exame-images", false, true},
    {"exame-totals", false, true},   {"exame-commit", false, true}, {"exame-move", true, true},
    {"exame-moved-one", true, true},
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.point;
}

INSTANTIATE_TEST_SUITE_P(Points, KilledSave, ::testing::ValuesIn(kKills), [](const auto& info) {
    QString name = QString::fromLatin1(info.param.point);
    return name.replace(u'-', u'_').toStdString();
});

TEST(SaveRecovery, AReportSaveKilledBeforeOrAfterItsCommit)
{
    struct Case
    {
        const char* point;
        bool committed;
    };
    for (const Case& c : {Case{"laudo-commit", false}, Case{"laudo-move", true}}) {
        SCOPED_TRACE(c.point);
        NewExamWorkstation ws;
        const QString reportsDir = ws.dir() + QStringLiteral("/Laudos");
        QDir().mkpath(reportsDir);
        IniFile(ws.iniPath).writeString(QStringLiteral("DIRETORIOS"), QStringLiteral("LAUDOS"), reportsDir);
        const int doctor = ws.doctor(QStringLiteral("Dra. Ana"));
        const int patient = ws.patient(QStringLiteral("Maria"));
        const int exam = TDExames(ws.dm()).InsertExames(patient, doctor, QDate(2024, 5, 2), QTime(10, 0, 0),
                                                        QStringLiteral("OD"), 90, QStringLiteral("T"), {}, {},
                                                        {}, 32, QStringLiteral("4"));
        ws.disconnect();
        QProcess save;
        ASSERT_TRUE(startPausedAt(save, QStringLiteral(LUMETRA_REPORT_SAVE_PROBE),
                                  {ws.dbPath, reportsDir, QString::number(patient), QString::number(exam)},
                                  c.point));
        killNow(save);
        ASSERT_EQ(stagingFolders(reportsDir).size(), 1);

        QProcess next;
        next.start(kCli,
                   {QStringLiteral("patients"), QStringLiteral("list"), QStringLiteral("--ini"), ws.iniPath});
        ASSERT_TRUE(next.waitForFinished(60000));
        const QString said = QString::fromUtf8(next.readAllStandardError());
        EXPECT_EQ(next.exitCode(), 0) << said.toStdString();
        ws.reconnect();
        EXPECT_TRUE(stagingFolders(reportsDir).isEmpty());
        const int reports = ws.count(QStringLiteral("SELECT COUNT(*) AS N FROM LAUDOS"));
        EXPECT_EQ(reports, c.committed ? 1 : 0);
        QStringList files;
        QDirIterator it(reportsDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(reportsDir).relativeFilePath(it.next());
        if (c.committed) {
            const int code = ws.count(QStringLiteral("SELECT MAX(CODIGO) AS N FROM LAUDOS"));
            EXPECT_EQ(files, QStringList{QStringLiteral("%1/%2l.txt").arg(patient).arg(code)});
            EXPECT_TRUE(
                said.contains(QStringLiteral("laudo %1 do paciente %2: a gravação foi concluída agora")
                                  .arg(code)
                                  .arg(patient)))
                << said.toStdString();
        } else {
            EXPECT_TRUE(files.isEmpty()) << files.join(u' ').toStdString();
        }
    }
}

/// A process id that has ended (its own child, reaped).
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"));
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SaveRecovery, OnlyThisWorkstationsEndedSavesAreTouched)
{
    NewExamWorkstation ws;
    const int doctor = ws.doctor(QStringLiteral("Dr. Davi"));
    const int patient = ws.patient(QStringLiteral("João"));
    const int committedExam = TDExames(ws.dm()).InsertExames(
        patient, doctor, QDate(2024, 5, 2), QTime(10, 0, 0), QStringLiteral("OD"), 90, QStringLiteral("T"),
        {}, {}, {}, 32, QStringLiteral("4"));
    const int committedReport =
        TDLaudos(ws.dm()).InsertLaudos(patient, committedExam, -1, {}, QDate(2024, 5, 2), QTime(10, 5, 0));
    const QString reportsDir = ws.dir() + QStringLiteral("/Laudos");
    const QString mine = stagingWorkstation();
    const qint64 ended = endedProcess();
    const QString p = QString::number(patient);

    struct Folder
    {
        QString root, name, file;
        bool touched;
    };
    const Folder folders[] = {
        // this workstation, ended: the committed exam moves in, the uncommitted one goes
        {ws.examsDir, QStringLiteral(".gravando-%1-%2-aaaaaa").arg(mine).arg(ended),
         QStringLiteral("%1/%2d.txt").arg(p).arg(committedExam), true},
        {ws.examsDir, QStringLiteral(".gravando-%1-%2-bbbbbb").arg(mine).arg(ended),
         QStringLiteral("%1/%2d.txt").arg(p).arg(committedExam + 50), true},
        {reportsDir, QStringLiteral(".gravando-%1-%2-cccccc").arg(mine).arg(ended),
         QStringLiteral("%1/%2l.txt").arg(p).arg(committedReport), true},
        {reportsDir, QStringLiteral(".gravando-%1-%2-dddddd").arg(mine).arg(ended),
         QStringLiteral("%1/novo-laudo.tmp").arg(p), true},
        // another workstation on the shared folder, a live process, a name not of this program
        {ws.examsDir, QStringLiteral(".gravando-outraestacao-%1-eeeeee").arg(ended),
         QStringLiteral("%1/%2m.txt").arg(p).arg(committedExam), false},
        {ws.examsDir, QStringLiteral(".gravando-%1-%2-ffffff").arg(mine).arg(qint64(::getpid())),
         QStringLiteral("%1/%2a.txt").arg(p).arg(committedExam), false},
        {ws.examsDir, QStringLiteral(".gravando-Xy12ab"),
         QStringLiteral("%1/%2a.txt").arg(p).arg(committedExam), false},
    };
    for (const Folder& f : folders)
        writeFile(QDir(f.root).filePath(f.name + u'/' + f.file), "conteúdo\r\n");

    const RecoveryOutcome out = recoverInterruptedSaves(ws.dm(), ws.examsDir, reportsDir);
    EXPECT_TRUE(out.problems.isEmpty()) << out.problems.join(u'\n').toStdString();
    EXPECT_EQ(out.finished,
              (QStringList{QStringLiteral("exame %1 do paciente %2").arg(committedExam).arg(p),
                           QStringLiteral("laudo %1 do paciente %2").arg(committedReport).arg(p)}));
    EXPECT_EQ(out.removed,
              QStringList{QStringLiteral("exame %1 do paciente %2").arg(committedExam + 50).arg(p)});
    EXPECT_TRUE(out.message().contains(QStringLiteral("a gravação foi concluída agora")));
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.name.toStdString());
        EXPECT_EQ(QFileInfo::exists(QDir(f.root).filePath(f.name)), !f.touched);
    }
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/%2/%3d.txt").arg(ws.examsDir, p).arg(committedExam)));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/%2/%3l.txt").arg(reportsDir, p).arg(committedReport)));
    EXPECT_FALSE(
        QFileInfo::exists(QStringLiteral("%1/%2/%3d.txt").arg(ws.examsDir, p).arg(committedExam + 50)));
    // Nothing more the second time.
    EXPECT_TRUE(recoverInterruptedSaves(ws.dm(), ws.examsDir, reportsDir).nothingFound());
}

} // namespace
