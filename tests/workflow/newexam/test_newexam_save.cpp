// The save of a new exam as one unit: a failure injected at each point leaves the database and
// the disk exactly as they were, and a retry stores the exam once; the orthokeratology save of
// four captures; two eyes saved in the same second.
#include "ClinicFixture.h"

#include "newexam/ExamSave.h"

#include "UBJpeg.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>

namespace lumetra {
namespace {

class FixedClock : public ExamClock
{
public:
    QDateTime now() const override { return t; }
    QDateTime t{QDate(2024, 6, 3), QTime(9, 15, 42, 730)};
};

QByteArray bitmap(int w, int h, int grey)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(grey, grey, grey));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

class ExamSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doctor = clinic.doctor(QStringLiteral("Dra. Ana"));
        patient = clinic.patient(QStringLiteral("Maria Souza"));
        settings.examsDir = clinic.examsDir;
        settings.ringCount = 32;
        settings.quality = 90;
    }

    NormalExamData normal(const QString& eye = QStringLiteral("OD"))
    {
        NormalExamData e;
        e.header = {patient, doctor, eye, QStringLiteral("diagnóstico"), QStringLiteral("obs")};
        e.indConf = 91.5;
        e.centroX = 320.25;
        e.centroY = 239.75;
        for (int i = 0; i < kMeridians; ++i) {
            e.aneis[size_t(i)] = 32;
            for (int j = 0; j < kRingColumns; ++j) {
                e.matrizD[size_t(i)][size_t(j)] = 43.0 + j * 0.01;
                e.matrizM[size_t(i)][size_t(j)] = j * 7.5;
            }
        }
        e.central = bitmap(64, 48, 90);
        e.lateral = bitmap(64, 48, 160);
        return e;
    }

    OrtoExamData orto()
    {
        OrtoExamData o;
        o.header = {patient, doctor, QStringLiteral("OS"), {}, {}};
        for (int k = 0; k < 4; ++k) {
            OrtoCapture& c = o.captures[size_t(k)];
            c.indConf = 80 + k;
            c.sag = 0.65 + k;
            c.div = 1.23456 + k;
            c.raio = 7.8;
            for (int i = 0; i < kMeridians; ++i) {
                c.dLines.append(QStringLiteral("%1.00 captura %2 linha %3").arg(40 + k).arg(k + 1).arg(i));
                c.mLines.append(QStringLiteral("00.00 %1").arg(k * 360 + i));
            }
        }
        return o;
    }

    struct Snapshot
    {
        int exams, images, orto;
        QVariantMap patient;
        QStringList files;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot()
    {
        return {clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMES")),
                clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM ARQUIVOS")),
                clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM EXAMESORTO")),
                clinic.dm().selectRecord(
                    QStringLiteral("SELECT TOTALEXAMES, ULTIMOEXAME FROM PACIENTES WHERE CODIGO = :C"),
                    {{QStringLiteral("C"), patient}}),
                filesUnder(clinic.examsDir)};
    }

    test::Clinic clinic;
    int doctor = 0, patient = 0;
    ExamSaveSettings settings;
    FixedClock clock;
};

struct FailCase
{
    const char* name;
    SavePoint point;
    bool orto;
};

class InjectedFailure : public ExamSaveTest, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(InjectedFailure, LeavesNothingAndARetryStoresOnce)
{
    const FailCase& c = GetParam();
    // An earlier exam of the patient, which must come through untouched.
    clinic.exam(patient, doctor, QDate(2023, 2, 1), QTime(8, 0, 0), QStringLiteral("OD"));
    const Snapshot before = snapshot();

    ExamSaver saver(clinic.dm(), settings, clock);
    int calls = 0;
    saver.checkpoint = [&](SavePoint p) {
        // The orthokeratology save passes each point four times: fail at the last capture.
        if (p == c.point && (!c.orto || p == SavePoint::Totals || p == SavePoint::Commit ||
                             p == SavePoint::Move || ++calls == 4))
            throw std::runtime_error("falha simulada");
    };
    const SaveResult failed = c.orto ? saver.saveOrto(orto()) : saver.saveNormal(normal());
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.exams.isEmpty());
    EXPECT_TRUE(failed.failure.contains(QStringLiteral("falha simulada"))) << failed.failure.toStdString();
    EXPECT_TRUE(snapshot() == before) << "something of the failed save was kept";

    saver.checkpoint = {};
    const SaveResult ok = c.orto ? saver.saveOrto(orto()) : saver.saveNormal(normal());
    ASSERT_TRUE(ok.ok) << ok.failure.toStdString();
    const int n = c.orto ? 4 : 1;
    EXPECT_EQ(ok.exams.size(), n);
    const Snapshot after = snapshot();
    EXPECT_EQ(after.exams, before.exams + n);
    EXPECT_EQ(after.images, before.images + (c.orto ? 0 : 1));
    EXPECT_EQ(after.orto, before.orto + (c.orto ? 4 : 0));
    EXPECT_EQ(after.files.size(), before.files.size() + 3 * n);
    EXPECT_EQ(after.patient.value(QStringLiteral("TOTALEXAMES")).toInt(), 1 + n);
    EXPECT_EQ(ok.total, 1 + n);
}

const FailCase kFailures[] = {
    {"insert", SavePoint::Insert, false},     {"files", SavePoint::Files, false},
    {"images", SavePoint::Images, false},     {"totals", SavePoint::Totals, false},
    {"commit", SavePoint::Commit, false},     {"move", SavePoint::Move, false},
    {"orto_insert", SavePoint::Insert, true}, {"orto_values", SavePoint::Orto, true},
    {"orto_files", SavePoint::Files, true},   {"orto_commit", SavePoint::Commit, true},
    {"orto_move", SavePoint::Move, true},
};

INSTANTIATE_TEST_SUITE_P(Save, InjectedFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExamSaveTest, NormalExamRowFilesImagesAndTotals)
{
    ExamSaver saver(clinic.dm(), settings, clock);
    const SaveResult r = saver.saveNormal(normal());
    ASSERT_TRUE(r.ok) << r.failure.toStdString();
    ASSERT_EQ(r.exams.size(), 1);
    const SavedExam& s = r.exams.first();
    EXPECT_EQ(s.prefix, examFilePrefix(clinic.examsDir, patient, s.code));
    EXPECT_EQ(s.images, 2);
    for (const QString& f : s.files)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    const QVariantMap row = clinic.dm().selectRecord(
        QStringLiteral(
            "SELECT CODPACIENTE, CODRESP, OLHO, HORA, TIPOEXAME, NUMANEL FROM EXAMES WHERE CODIGO = :C"),
        {{QStringLiteral("C"), s.code}});
    EXPECT_EQ(row.value(QStringLiteral("CODPACIENTE")).toInt(), patient);
    EXPECT_EQ(row.value(QStringLiteral("CODRESP")).toInt(), doctor);
    EXPECT_EQ(row.value(QStringLiteral("OLHO")).toString().trimmed(), QStringLiteral("OD"));
    EXPECT_EQ(row.value(QStringLiteral("HORA")).toTime(), QTime(9, 15, 42)); // to the second
    EXPECT_EQ(row.value(QStringLiteral("TIPOEXAME")).toString().trimmed(), QStringLiteral("T"));
    const QVariantMap p = clinic.dm().selectRecord(
        QStringLiteral("SELECT TOTALEXAMES, ULTIMOEXAME FROM PACIENTES WHERE CODIGO = :C"),
        {{QStringLiteral("C"), patient}});
    EXPECT_EQ(p.value(QStringLiteral("TOTALEXAMES")).toInt(), 1);
    EXPECT_EQ(p.value(QStringLiteral("ULTIMOEXAME")).toString().trimmed(),
              QStringLiteral("OD 03/06/2024 09:15:42"));
    // The stored images are JPEG.
    QByteArray central =
        clinic.dm()
            .selectValue(QStringLiteral("SELECT IMAGEM_CENTRAL FROM ARQUIVOS WHERE CODIGO_EXAMES = :C"),
                         {{QStringLiteral("C"), s.code}}, QStringLiteral("IMAGEM_CENTRAL"))
            .toByteArray();
    EXPECT_TRUE(TBJpeg::JpegToBitmap(central));
    EXPECT_TRUE(filesUnder(clinic.examsDir).filter(QStringLiteral(".gravando")).isEmpty());
}

TEST_F(ExamSaveTest, ImageFlagsOffStoreTheRowWithEmptyImages)
{
    settings.saveCentral = false;
    settings.saveLateral = false;
    const SaveResult r = ExamSaver(clinic.dm(), settings, clock).saveNormal(normal());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.exams.first().images, 0);
    EXPECT_EQ(clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM ARQUIVOS")), 1);
}

TEST_F(ExamSaveTest, BothEyesInTheSameSecondAreTwoExams)
{
    ExamSaver saver(clinic.dm(), settings, clock);
    NormalExamData od = normal(QStringLiteral("OD")), os = normal(QStringLiteral("OS"));
    os.matrizD[0][0] = 99.0;
    const SaveResult a = saver.saveNormal(od), b = saver.saveNormal(os);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_NE(a.exams.first().code, b.exams.first().code);
    EXPECT_EQ(b.total, 2);
    QFile d(b.exams.first().prefix + QStringLiteral("d.txt"));
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_TRUE(d.readLine().startsWith("99.00")); // the right eye's files were not overwritten
    QFile d1(a.exams.first().prefix + QStringLiteral("d.txt"));
    ASSERT_TRUE(d1.open(QIODevice::ReadOnly));
    EXPECT_TRUE(d1.readLine().startsWith("43.00"));
}

TEST_F(ExamSaveTest, ExistingExamFilesAreNeverOverwritten)
{
    // Files already lying where the next exams would go (left by another installation).
    const QString dir = QFileInfo(examFilePrefix(clinic.examsDir, patient, 1)).path();
    QDir().mkpath(dir);
    for (int code = 1; code <= 50; ++code) {
        QFile f(examFilePrefix(clinic.examsDir, patient, code) + QStringLiteral("d.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo\r\n");
    }
    const Snapshot before = snapshot();
    const SaveResult r = ExamSaver(clinic.dm(), settings, clock).saveNormal(normal());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.failure.contains(QStringLiteral("já existe"))) << r.failure.toStdString();
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(ExamSaveTest, OrtoFourExamsDistinctTimesValuesAndFiles)
{
    settings.ringCount = 16;
    const SaveResult r = ExamSaver(clinic.dm(), settings, clock).saveOrto(orto());
    ASSERT_TRUE(r.ok) << r.failure.toStdString();
    ASSERT_EQ(r.exams.size(), 4);
    QSet<QString> captions;
    for (int k = 0; k < 4; ++k) {
        const SavedExam& s = r.exams[k];
        EXPECT_EQ(s.type, QStringLiteral("O"));
        EXPECT_EQ(s.when, QDateTime(QDate(2024, 6, 3), QTime(9, 15, 42 + k)));
        captions.insert(s.eye + s.when.toString());
        const QVariantMap v = clinic.dm().selectRecord(
            QStringLiteral("SELECT SAG, DIV, EXC, RAIO FROM EXAMESORTO WHERE CODEXAME = :C"),
            {{QStringLiteral("C"), s.code}});
        EXPECT_DOUBLE_EQ(v.value(QStringLiteral("DIV")).toDouble(),
                         QString::number(1.2346 + k, 'f', 4).toDouble());
        EXPECT_DOUBLE_EQ(v.value(QStringLiteral("EXC")).toDouble(), 0.0);
        QFile d(s.prefix + QStringLiteral("d.txt"));
        ASSERT_TRUE(d.open(QIODevice::ReadOnly));
        EXPECT_EQ(d.readLine(),
                  QStringLiteral("%1.00 captura %2 linha 0\r\n").arg(40 + k).arg(k + 1).toLatin1());
        QFile a(s.prefix + QStringLiteral("a.txt"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = a.readAll().split('\n');
        ASSERT_EQ(lines.size(), 7 + 360 + 1);
        EXPECT_EQ(lines[0], "320\r");
        EXPECT_EQ(lines[2], "@\r");
        EXPECT_EQ(lines[366], "16\r");
    }
    EXPECT_EQ(captions.size(), 4);
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(clinic.count(QStringLiteral("SELECT COUNT(*) AS N FROM ARQUIVOS")), 0);
}

} // namespace
} // namespace lumetra
