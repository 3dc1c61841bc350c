// Composed paragraphs of exams measured from model eyes by the simulated instrument (a sphere
// for the right eye, a toric cornea at an oblique axis for the left), axial and tangential,
// against their golden texts; the same through lumetra-cli, and its PDF.
#include "PausedProcess.h"
#include "InstrumentTestSupport.h"

#include "report/ReportComposer.h"
#include "report/ReportEnvironment.h"
#include "report/ReportSession.h"
#include "report/ReportStore.h"

#include "ConeLibrary.h"
#include "DatabaseSetup.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBIniSettings.h"
#include "UBMapOperation.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

using namespace lumetra;
using namespace lumetra::report;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;

namespace {

const QString kPatient = QStringLiteral("João Antônio Pereira");

class ReportGoldenTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        ASSERT_TRUE(m_ws.isValid());
        m_root = qEnvironmentVariable("LUMETRA_REPORT_WORKSTATION", m_ws.path());
        QFile in(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in"));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        m_ini = m_root + QStringLiteral("/VK1200.ini");
        QFile out(m_ini);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.readAll().replace("@STAGE@", m_root.toLocal8Bit()));
        out.close();
        m_settings.setProgramDir(m_root);
        m_settings.setFileNameOverride(m_ini);
        m_settings.LoadAll();
        ASSERT_TRUE(QDir().mkpath(m_settings.databaseDir()));
        createClinicalDatabase(m_settings.databaseDir() + QStringLiteral("/DATABASE.GDB"));
        m_dm.loadConnectionSettings(m_root);
        ASSERT_TRUE(m_dm.PSetDataBaseName(m_settings.databaseDir() + QStringLiteral("/DATABASE.GDB")));

        MedicoDados doctor;
        doctor.Nome = QStringLiteral("Dr. Carlos Mendes");
        m_doctor = TDMedicos(m_dm).InsertMedicos(doctor);
        PacienteDados patient;
        patient.Nome = kPatient;
        m_patient = TDPacientes(m_dm).InsertPacientes(patient, QDate(2026, 1, 5), 0);
        m_od = addExam(eye(7.80, 7.80), LUMETRA_EYE_RIGHT, QStringLiteral("OD"), QTime(10, 0, 1));
        m_os = addExam(eye(7.60, 7.95, 35), LUMETRA_EYE_LEFT, QStringLiteral("OS"), QTime(10, 2, 3));
        m_dm.PCommitDataBase();
    }

    int addExam(const ModelEye& e, int32_t selector, const QString& olho, const QTime& time)
    {
        EXPECT_TRUE(run().setEye(e));
        const ProcessedExam exam = run().process(run().capture(selector));
        EXPECT_EQ(exam.result, 1);
        const int code = TDExames(m_dm).InsertExames(m_patient, m_doctor, QDate(2026, 2, 14), time, olho,
                                                     exam.indConf, QStringLiteral("T"), QString(), QString(),
                                                     QString(), 32, QStringLiteral("4"));
        ExamFileContext ctx;
        ctx.examsDir = m_settings.examsDir();
        GravaArquivoD(ctx, m_patient, code, exam.d);
        GravaArquivoM(ctx, m_patient, code, exam.m);
        GravaArquivoA(ctx, m_patient, code, exam.aneis, exam.centroX, exam.centroY, exam.aux);
        return code;
    }

    ComposedReport composeBoth(MapKind map)
    {
        DatabaseReportContext context(m_dm, m_patient, m_doctor);
        TBMapOperation exam;
        ComposeInputs in;
        in.right = ExamChoice::exam(m_od);
        in.left = ExamChoice::exam(m_os);
        in.map = map;
        in.params = environmentFromSettings(m_settings, m_dm, exam).params;
        in.examsDir = m_settings.examsDir();
        return compose(context, in, exam);
    }

    QTemporaryDir m_ws;
    QString m_root, m_ini;
    TBIniSettings m_settings;
    TDMPrincipal m_dm;
    int m_doctor = 0, m_patient = 0, m_od = 0, m_os = 0;
};

// Golden texts: the paragraphs the measured exams compose to. The numbers are the simulated
// instrument's measurement of the model eyes (sphere 7.80 mm = 43.27 D; toric 7.60 / 7.95 mm =
// 44.41 / 42.45 D, steep meridian at 35 degrees). A sphere's zero astigmatism has no axis of its
// own: the text prints whichever meridian pair the keratometry ties on. The toric's tangential
// maximum is 44.59 D since the ring on the pupil margin is measured over the margin's step (it
// read 45.18 D, the margin's artefact).
const char* const kAxialOD =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 43.29 D, #6# no mapa de "
    "construção Axial (ou Sagital, com eixo passando pelo ápice corneano). A Ceratometria Simulada "
    "Ortogonalmente Corrigida dos 3 mm centrais da córnea, segundo o mapa de construção axial, revela #7# "
    "astigmatismo corneano de 0.00 D @ 13º com meridianos de 43.27 D @ 13º e 43.27 D @ 103º.";
const char* const kAxialOS =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 44.42 D, #6# no mapa de "
    "construção Axial (ou Sagital, com eixo passando pelo ápice corneano). A Ceratometria Simulada "
    "Ortogonalmente Corrigida dos 3 mm centrais da córnea, segundo o mapa de construção axial, revela #7# "
    "astigmatismo corneano de 1.95 D @ 35º com meridianos de 44.40 D @ 35º e 42.45 D @ 125º.";
const char* const kTangentialOD =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 43.33 D, #6# no mapa de "
    "construção Tangencial. A Ceratometria Simulada Ortogonalmente Corrigida dos 3 mm centrais da córnea, "
    "segundo o mapa de construção tangencial, revela #7# astigmatismo corneano de 0.00 D @ 0º com meridianos "
    "de 43.28 D @ 0º e 43.28 D @ 90º.";
const char* const kTangentialOS =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 44.59 D, #6# no mapa de "
    "construção Tangencial. A Ceratometria Simulada Ortogonalmente Corrigida dos 3 mm centrais da córnea, "
    "segundo o mapa de construção tangencial, revela #7# astigmatismo corneano de 1.96 D @ 36º com "
    "meridianos de 44.41 D @ 36º e 42.45 D @ 126º.";

TEST_F(ReportGoldenTest, ComposedParagraphsOfModelEyes)
{
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    const ComposedReport axial = composeBoth(MapKind::Axial);
    ASSERT_TRUE(axial.ok) << messages.texts().join(u'|').toStdString();
    const ComposedReport tangential = composeBoth(MapKind::Tangential);
    ASSERT_TRUE(tangential.ok);
    EXPECT_EQ(axial.boxes[int(Box::OD)].toStdString(), kAxialOD);
    EXPECT_EQ(axial.boxes[int(Box::OS)].toStdString(), kAxialOS);
    EXPECT_EQ(tangential.boxes[int(Box::OD)].toStdString(), kTangentialOD);
    EXPECT_EQ(tangential.boxes[int(Box::OS)].toStdString(), kTangentialOS);
    // Near the model's truth, so the goldens are not a wrong measurement frozen.
    EXPECT_NEAR(axial.right.k.K1, 337.5 / 7.80, 0.15);
    EXPECT_NEAR(axial.right.k.deltaK, 0.0, 0.15);
    EXPECT_NEAR(axial.left.k.K1, 337.5 / 7.60, 0.2);
    EXPECT_NEAR(axial.left.k.K2, 337.5 / 7.95, 0.2);
    EXPECT_EQ(axial.boxes[int(Box::CO)], conclusionTemplate(true, true));
    EXPECT_TRUE(messages.shown.isEmpty());
}

// The optional indices sentence: absent from the composed text, added with this eye's own
// screening indices when the doctor picks it, never required.
TEST_F(ReportGoldenTest, OptionalKeratoconusIndicesSentence)
{
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    const ComposedReport r = composeBoth(MapKind::Axial);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.right.indices.valid) << r.right.indices.message.toStdString();
    EXPECT_EQ(r.right.indices.overall, KeratoconusClass::Normal);
    EXPECT_NEAR(r.right.indices.centralK_D, 337.5 / 7.80, 0.3);
    EXPECT_FALSE(r.boxes[int(Box::OD)].contains(QStringLiteral("#8")));

    const PhraseTree tree = readPhraseTree(m_dm, Box::OD);
    ASSERT_EQ(tree.groups.size(), kIndicesGroup);
    const QString phrase = tree.groups[kIndicesGroup - 1].first().texto;
    ReportSession s;
    s.startNew(r, QStringLiteral("Dr. Carlos Mendes"));
    const QString before = s.text(Box::OS);
    s.fillPlaceholder(Box::OD, kIndicesGroup, phrase);
    const QString expected = indicesPhrase(phrase, r.right.indices);
    EXPECT_TRUE(
        expected.contains(QStringLiteral("K central de %1 D").arg(reportNumber(r.right.indices.centralK_D))));
    EXPECT_TRUE(expected.endsWith(QStringLiteral("(classificação: Normal).")));
    EXPECT_TRUE(expand(s.text(Box::OD)).endsWith(u' ' + expected)) << s.text(Box::OD).toStdString();
    EXPECT_EQ(s.text(Box::OS), before);
    // Picked again: replaced, not added twice; the blank phrase leaves nothing printed.
    s.fillPlaceholder(Box::OD, kIndicesGroup, tree.groups[kIndicesGroup - 1].last().texto);
    EXPECT_EQ(s.text(Box::OD).count(QStringLiteral("#8")), 1);
    EXPECT_EQ(expand(s.text(Box::OD)), expand(r.boxes[int(Box::OD)]) + u' ');
    EXPECT_EQ(unfilledRequired(s.text(Box::OD), true), (QList<int>{2, 4, 5}));

    // Indices that could not be computed say so.
    EXPECT_EQ(indicesPhrase(phrase, KeratoconusIndices{}),
              QStringLiteral("Índices de ceratocone não calculados para este exame."));
    EXPECT_EQ(indicesPhrase(QString(), KeratoconusIndices{}), QString());
}

// Run by the next test in a process of its own: this process's embedded database engine keeps
// the file it opened, so the command line could not open it beside the test.
TEST_F(ReportGoldenTest, DISABLED_WorkstationForTheCommandLine)
{
    QFile codes(m_root + QStringLiteral("/exames.txt"));
    ASSERT_TRUE(codes.open(QIODevice::WriteOnly));
    codes.write(QByteArray::number(m_od) + ' ' + QByteArray::number(m_os));
}

TEST(ReportCommandLine, ComposeAndPdf)
{
    ensureApplication();
    QTemporaryDir ws;
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMETRA_REPORT_WORKSTATION"), ws.path());
    setup.setProcessEnvironment(env);
    setup.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=ReportGoldenTest.DISABLED_WorkstationForTheCommandLine")});
    ASSERT_TRUE(setup.waitForFinished(180000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardOutput().toStdString();
    QFile codesFile(ws.filePath(QStringLiteral("exames.txt")));
    ASSERT_TRUE(codesFile.open(QIODevice::ReadOnly));
    const QStringList codes = QString::fromLatin1(codesFile.readAll()).split(u' ');
    ASSERT_EQ(codes.size(), 2);
    const QString ini = ws.filePath(QStringLiteral("VK1200.ini"));

    auto cli = [&](const QStringList& arguments, QByteArray* output) {
        QProcess p;
        p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                arguments + QStringList{QStringLiteral("--ini"), ini});
        EXPECT_TRUE(p.waitForFinished(120000));
        const QByteArray out = p.readAllStandardOutput();
        *output = out + '\n' + p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out;
    ASSERT_EQ(cli({QStringLiteral("report"), QStringLiteral("compose"), QStringLiteral("--od"), codes[0],
                   QStringLiteral("--os"), QStringLiteral("0"), QStringLiteral("--map"),
                   QStringLiteral("tangential")},
                  &out),
              0)
        << out.toStdString();
    const QJsonObject boxes = QJsonDocument::fromJson(out.left(out.indexOf('\n'))).object();
    EXPECT_EQ(boxes.value(QStringLiteral("OD")).toString().toStdString(), kTangentialOD);
    EXPECT_EQ(boxes.value(QStringLiteral("OS")).toString(), QString());
    EXPECT_EQ(boxes.value(QStringLiteral("CO")).toString(), conclusionTemplate(true, false));
    EXPECT_EQ(boxes.value(QStringLiteral("CE")).toString(), conditionsTemplate());
    EXPECT_TRUE(boxes.contains(QStringLiteral("CM")));

    EXPECT_EQ(cli({QStringLiteral("report"), QStringLiteral("compose"), QStringLiteral("--od"),
                   QStringLiteral("999"), QStringLiteral("--os"), QStringLiteral("0")},
                  &out),
              1);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("exame não encontrado: 999")))
        << out.toStdString();

    const QString pdf = ws.filePath(QStringLiteral("laudo.pdf"));
    ASSERT_EQ(cli({QStringLiteral("report"), QStringLiteral("pdf"), QStringLiteral("--od"), codes[0],
                   QStringLiteral("--os"), codes[1], QStringLiteral("--out"), pdf},
                  &out),
              0)
        << out.toStdString();
    // Killed while writing the next one: the PDF written before stays whole.
    {
        QFile before(pdf);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray previous = before.readAll();
        before.close();
        QProcess p;
        QByteArray err;
        ASSERT_TRUE(test::startPausedAt(p, QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                                        {QStringLiteral("report"), QStringLiteral("pdf"), QStringLiteral("--od"),
                                         codes[0], QStringLiteral("--os"), QStringLiteral("0"),
                                         QStringLiteral("--out"), pdf, QStringLiteral("--ini"), ini},
                                        "laudo-pdf", &err))
            << err.toStdString();
        test::killNow(p);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        EXPECT_EQ(before.readAll(), previous);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString& needle : {kPatient, QStringLiteral("Dr. Carlos Mendes"),
                                  QStringLiteral("OD - 14/02/2026 10:00:01 OS - 14/02/2026 10:02:03"),
                                  QStringLiteral("Mapa Tipo Axial")})
        EXPECT_TRUE(page.contains(needle)) << needle.toStdString() << "\n" << page.toStdString();
}

} // namespace
