// The digests of an exam's and a report's files, recorded by the save with its row and checked
// on every load: one changed digit, a grown or a lost file is named; an exam saved before digests
// says so once; a damaged stored report file says what is wrong instead of blank boxes.
#include "ClinicFixture.h"

#include "FileDigests.h"
#include "MessageService.h"
#include "newexam/ExamSave.h"
#include "report/ReportStore.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace lumetra {
namespace {

class FixedClock : public ExamClock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 6, 3), QTime(9, 15, 42)); }
};

class FileDigestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doctor = clinic.doctor(QStringLiteral("Dra. Ana"));
        patient = clinic.patient(QStringLiteral("Maria Souza"));
    }

    /// A normal exam saved as the wizard saves it.
    SavedExam saved()
    {
        NormalExamData e;
        e.header = {patient, doctor, QStringLiteral("OD"), {}, {}};
        for (int i = 0; i < kMeridians; ++i) {
            e.aneis[size_t(i)] = 32;
            for (int j = 0; j < kRingColumns; ++j) {
                e.matrizD[size_t(i)][size_t(j)] = 43.56;
                e.matrizM[size_t(i)][size_t(j)] = j * 7.5;
            }
        }
        ExamSaveSettings settings;
        settings.examsDir = clinic.examsDir;
        settings.saveCentral = settings.saveLateral = false;
        const SaveResult r = ExamSaver(clinic.dm(), settings, clock).saveNormal(e);
        EXPECT_TRUE(r.ok) << r.failure.toStdString();
        return r.exams.value(0);
    }

    static void replaceIn(const QString& path, const QByteArray& from, const QByteArray& to)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        const qsizetype at = bytes.indexOf(from);
        ASSERT_GE(at, 0);
        bytes.replace(at, from.size(), to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    test::Clinic clinic;
    int doctor = 0, patient = 0;
    FixedClock clock;
    RecordingMessageService messages;
    ScopedMessageService guard{&messages};
};

TEST_F(FileDigestsTest, AnExamSavedNowChecksCleanAndRecordsAllThreeFiles)
{
    const SavedExam s = saved();
    const QString recorded =
        clinic.dm()
            .selectValue(QStringLiteral("SELECT RESUMOARQUIVOS FROM EXAMES WHERE CODIGO = :C"),
                         {{QStringLiteral("C"), s.code}}, QStringLiteral("RESUMOARQUIVOS"))
            .toString();
    EXPECT_EQ(recorded, examFilesDigest(s.prefix));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^d\\.txt=[0-9a-f]{64};m\\.txt=[0-9a-f]{64};a\\.txt=[0-9a-f]{64}$"))
            .match(recorded)
            .hasMatch())
        << recorded.toStdString();
    const FileCheck c = checkExamFiles(clinic.dm(), s.code, s.prefix);
    EXPECT_EQ(c.state, FileCheck::State::Ok);
    EXPECT_TRUE(c.message.isEmpty());
}

TEST_F(FileDigestsTest, EachChangeNamesTheFileThatChanged)
{
    struct Case
    {
        const char* what;
        const char* file;
        std::function<void(const QString& path)> change;
    };
    const Case cases[] = {
        // a digit within the plausible range: K1 47.94 D instead of 44.04 D, without this check
        {"one digit of a power", "d.txt", [](const QString& p) { replaceIn(p, "43.56", "93.56"); }},
        {"a position one hundredth off", "m.txt", [](const QString& p) { replaceIn(p, "07.50", "07.51"); }},
        {"a ring limit", "a.txt", [](const QString& p) { replaceIn(p, "\r\n32\r\n", "\r\n31\r\n"); }},
        {"the file gone", "d.txt", [](const QString& p) { QFile::remove(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SavedExam s = saved();
        const QString path = s.prefix + QLatin1String(c.file);
        c.change(path);
        const FileCheck check = checkExamFiles(clinic.dm(), s.code, s.prefix);
        EXPECT_TRUE(check.changed());
        EXPECT_EQ(check.files, QStringList{path});
        EXPECT_TRUE(check.message.contains(QDir::toNativeSeparators(path))) << check.message.toStdString();
        EXPECT_TRUE(check.message.contains(QStringLiteral("foi alterado")));
    }
}

TEST_F(FileDigestsTest, AnExamSavedBeforeDigestsSaysSoOncePerSession)
{
    const SavedExam s = saved();
    clinic.dm().executeProcedure(QStringLiteral("UPDATE EXAMES SET RESUMOARQUIVOS = NULL WHERE CODIGO = :C"),
                                 {{QStringLiteral("C"), s.code}}, true);
    const FileCheck first = checkExamFiles(clinic.dm(), s.code, s.prefix);
    EXPECT_EQ(first.state, FileCheck::State::NotRecorded);
    EXPECT_TRUE(first.message.contains(QStringLiteral("gravado antes da conferência")))
        << first.message.toStdString();
    const FileCheck again = checkExamFiles(clinic.dm(), s.code, s.prefix);
    EXPECT_EQ(again.state, FileCheck::State::NotRecorded);
    EXPECT_TRUE(again.message.isEmpty());
}

TEST_F(FileDigestsTest, StoredReportFilesChangedOrDamaged)
{
    const SavedExam s = saved();
    const std::array<QString, report::kBoxCount> texts = {
        QStringLiteral("condições"), QStringLiteral("olho direito"), {}, QStringLiteral("conclusão"), {}};
    const report::SaveOutcome out = report::saveNewReport(clinic.dm(), clinic.reportsDir, patient, s.code, -1,
                                                          texts, QDate(2024, 6, 3), QTime(10, 0, 0));
    ASSERT_TRUE(out.saved) << out.error.toStdString();
    const QString path = reportFilePath(clinic.reportsDir, patient, out.codigo);
    EXPECT_EQ(checkReportFile(clinic.dm(), out.codigo, path).state, FileCheck::State::Ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    struct Case
    {
        const char* what;
        QByteArray content;
        bool opens;       ///< the editor still opens it (after the message)
        const char* says; ///< in the messages shown
    };
    const Case cases[] = {
        {"as saved", good, true, nullptr},
        {"edited", QByteArray(good).replace("direito", "esquerdo"), true, "foi alterado depois que o laudo"},
        {"empty", QByteArray(), false, "está vazio"},
        {"cut short", good.left(good.indexOf("olho")), true, "está incompleto"},
        {"another encoding",
         QByteArray(reinterpret_cast<const char*>(QString::fromLatin1(good).utf16()), good.size() * 2), false,
         "outra codificação"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        messages.shown.clear();
        const report::OpenedReport opened =
            report::openReport(clinic.dm(), clinic.reportsDir, patient, out.codigo);
        EXPECT_EQ(opened.ok, c.opens);
        const QString shown = messages.texts().join(u'|');
        if (c.says) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(c.says))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QDir::toNativeSeparators(path))) << shown.toStdString();
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << shown.toStdString();
        }
    }
}

} // namespace
} // namespace lumetra
