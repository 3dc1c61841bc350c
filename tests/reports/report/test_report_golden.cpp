// Composed paragraphs of exams measured from model eyes by the simulated instrument (a sphere
// for the right eye, a toric cornea at an oblique axis for the left), axial and tangential,
// against their golden texts; the same through lumetra-cli, its PDF, and the print road through
// a CUPS queue of the test's own.
#include "InstrumentTestSupport.h"
#include "PausedProcess.h"

#include "report/ReportComposer.h"
#include "report/ReportEnvironment.h"
#include "report/ReportProgression.h"
#include "report/ReportSession.h"
#include "report/ReportStore.h"

#include "ConeLibrary.h"
#include "DatabaseSetup.h"
#include "DisplayFormat.h"
#include "ExamExport.h"
#include "MapKinds.h"
#include "MapPresentation.h"
#include "MessageService.h"
#include "UBExamFiles.h"
#include "UBIniSettings.h"
#include "UBMapOperation.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"
#include "dicom/DicomTopography.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <dcmtk/dcmdata/dctk.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
// own: the text prints whichever meridian pair the keratometry ties on. The maximum curvature is
// the exam's steepest point, the "Ponto mais curvo" of its map windows (the tangential map within
// 3 mm of the centre), whichever paragraph names it.
const char* const kAxialOD =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 43.33 D, #6# no mapa de "
    "construção Axial (ou Sagital, com eixo passando pelo ápice corneano). A Ceratometria Simulada "
    "Ortogonalmente Corrigida dos 3 mm centrais da córnea, segundo o mapa de construção axial, revela #7# "
    "astigmatismo corneano de 0.00 D @ 13º com meridianos de 43.27 D @ 13º e 43.27 D @ 103º.";
const char* const kAxialOS =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 44.43 D, #6# no mapa de "
    "construção Axial (ou Sagital, com eixo passando pelo ápice corneano). A Ceratometria Simulada "
    "Ortogonalmente Corrigida dos 3 mm centrais da córnea, segundo o mapa de construção axial, revela #7# "
    "astigmatismo corneano de 1.95 D @ 35º com meridianos de 44.40 D @ 35º e 42.45 D @ 125º.";
const char* const kTangentialOD =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 43.33 D, #6# no mapa de "
    "construção Tangencial. A Ceratometria Simulada Ortogonalmente Corrigida dos 3 mm centrais da córnea, "
    "segundo o mapa de construção tangencial, revela #7# astigmatismo corneano de 0.00 D @ 0º com meridianos "
    "de 43.28 D @ 0º e 43.28 D @ 90º.";
const char* const kTangentialOS =
    "Astigmatismo #1# #2# e #3# #4#, #5#, com curvatura máxima observada de 44.43 D, #6# no mapa de "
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
    ASSERT_EQ(tree.groups.size(), kProgressionGroup);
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

// The optional progression sentence: the eye's verdict up to the reported exam, from the provider
// the program installs (the "Evolução" window's series), added when the doctor picks it; an eye
// whose course cannot be told says so. The phrases reach the database through its upgrade step.
TEST_F(ReportGoldenTest, OptionalProgressionSentence)
{
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    const QString verdict =
        QStringLiteral("Aumento de Kmax de 1.3 D desde 10/01/2025 (acima da repetibilidade de 0.5 D)");
    QList<int> asked;
    setProgressionVerdictProvider([&](int patient, const QString& eye, int exam) {
        EXPECT_EQ(patient, m_patient);
        asked << exam;
        return eye == QLatin1String("OD") ? verdict : QString();
    });
    const ComposedReport r = composeBoth(MapKind::Axial);
    setProgressionVerdictProvider({});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(asked, (QList<int>{m_od, m_os})) << "each eye judged up to its own exam";
    EXPECT_EQ(r.right.progression, verdict);
    EXPECT_FALSE(r.boxes[int(Box::OD)].contains(QStringLiteral("#9")));

    const PhraseTree tree = readPhraseTree(m_dm, Box::OD);
    ASSERT_EQ(tree.groups.size(), kProgressionGroup);
    ASSERT_EQ(tree.groups[kProgressionGroup - 1].size(), 3);
    const QString phrase = tree.groups[kProgressionGroup - 1].first().texto;
    ReportSession s;
    s.startNew(r, QStringLiteral("Dr. Carlos Mendes"));
    s.fillPlaceholder(Box::OD, kProgressionGroup, phrase);
    s.fillPlaceholder(Box::OS, kProgressionGroup, phrase);
    EXPECT_TRUE(expand(s.text(Box::OD))
                    .endsWith(QStringLiteral(" Evolução: ") + verdict +
                              QStringLiteral(" (auxílio à decisão, não diagnóstico).")))
        << s.text(Box::OD).toStdString();
    EXPECT_TRUE(expand(s.text(Box::OS)).endsWith(QStringLiteral(" Evolução não avaliada para este exame.")));
    EXPECT_EQ(unfilledRequired(s.text(Box::OD), true), (QList<int>{2, 4, 5})) << "never required";
    // The blank phrase leaves nothing printed.
    s.fillPlaceholder(Box::OD, kProgressionGroup, tree.groups[kProgressionGroup - 1].last().texto);
    EXPECT_EQ(s.text(Box::OD).count(QStringLiteral("#9")), 1);
    EXPECT_EQ(expand(s.text(Box::OD)), expand(r.boxes[int(Box::OD)]) + u' ');
}

// One keratometry per exam: the map windows of every power map, the report and the DICOM object
// of the same exam give the same simulated keratometry (the axial reading over 3 mm), and the
// report's maximum curvature, the windows' "Ponto mais curvo" and the DICOM maximum agree.
TEST_F(ReportGoldenTest, OneKeratometryInTheMapWindowsTheReportAndTheDicomObject)
{
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    const ComposedReport report = composeBoth(MapKind::Axial);
    ASSERT_TRUE(report.ok) << messages.texts().join(u'|').toStdString();
    TBMapOperation any;
    const MapParameters params = environmentFromSettings(m_settings, m_dm, any).params;
    const QByteArray cone = params.coneType.toLatin1();
    TInfosVK info{};
    info.CorrectionFactor = params.correctionFactor;
    info.Z0 = params.z0;
    info.ConeType = cone.constData();
    info.RingCount = params.ringCount;
    ConeLibrary coneLibrary;
    ASSERT_TRUE(coneLibrary.bind(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so")));
    QTemporaryDir out;
    DicomIdentity identity;
    identity.databaseId = QStringLiteral("4a0e4c8e-7d61-4b9a-9a3c-5f0c2f1d2e3b");

    struct Eye
    {
        const char* name;
        int code;
        const EyeResult& reported;
    } eyes[] = {{"OD", m_od, report.right}, {"OS", m_os, report.left}};
    for (const Eye& e : eyes) {
        SCOPED_TRACE(e.name);
        const TDadosCeratometria& k = e.reported.k;
        TBMapOperation exam;
        ASSERT_TRUE(exam.CarregaExame(examFilePrefix(m_settings.examsDir(), m_patient, e.code)));
        const TMatrizAngAnel m = exam.matrizM(), d = exam.matrizD();
        const TMatrizAng n = exam.aneisPorMeridiano();
        const maps::ExamInput input =
            maps::ExamInput::fromContract(reinterpret_cast<const TLumetraMatrixRow*>(m.data()), n.data(),
                                          reinterpret_cast<const TLumetraMatrixRow*>(d.data()),
                                          exam.auxiliares().data(), exam.centroX(), exam.centroY(), &info);
        const QString k1Line = QStringLiteral("K1: %1 D  (%2 mm) @ %3\u00b0")
                                   .arg(display::number(k.K1, 2), display::number(k.R1, 2))
                                   .arg(k.eixoCurvo);
        struct Window
        {
            const maps::MapKind& kind;
            int type;
            const char* ownTitle; ///< the map's own reading, under its own title
        } windows[] = {{maps::kAxial, 0, nullptr},
                       {maps::kTangencial, 1, "Ceratometria tangencial (3.0 mm)"}};
        for (const Window& w : windows) {
            SCOPED_TRACE(w.kind.moduleName);
            const maps::MapPresentation p = maps::MapPresentation::build(w.kind, w.type, input, &info);
            const QStringList text = p.keratometryText();
            ASSERT_GE(text.size(), 2);
            EXPECT_EQ(text[0], QStringLiteral("Ceratometria simulada (3.0 mm)"));
            EXPECT_EQ(text[1], k1Line);
            EXPECT_EQ(text.contains(QLatin1String(w.ownTitle ? w.ownTitle : "-")), w.ownTitle != nullptr);
            EXPECT_EQ(p.result.keratometry.k1_D, k.K1);
            EXPECT_EQ(p.result.keratometry.k2_D, k.K2);
            ASSERT_TRUE(p.result.hasIndices && p.result.indices.valid);
            EXPECT_EQ(p.result.indices.steepestPower_D, e.reported.maximum);
            EXPECT_TRUE(
                p.indicesHtml().contains(display::number(e.reported.maximum, 2) + QStringLiteral(" D a ")));
        }
        EXPECT_TRUE(report.boxes[e.name == std::string("OD") ? int(Box::OD) : int(Box::OS)].contains(
            QStringLiteral("curvatura máxima observada de %1 D")
                .arg(display::number(e.reported.maximum, 2))));

        const DicomExportFiles files =
            writeDicomExam(loadExamForExport(m_dm, e.code, m_settings, &coneLibrary), identity, out.path());
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile(QFile::encodeName(files.topography).constData()).good());
        DcmDataset& ds = *file.getDataset();
        DcmItem *steep = nullptr, *flat = nullptr, *maximum = nullptr;
        ASSERT_TRUE(ds.findAndGetSequenceItem(DCM_SteepKeratometricAxisSequence, steep).good());
        ASSERT_TRUE(ds.findAndGetSequenceItem(DCM_FlatKeratometricAxisSequence, flat).good());
        ASSERT_TRUE(ds.findAndGetSequenceItem(DCM_MaximumCornealCurvatureSequence, maximum).good());
        Float64 k1 = 0, k2 = 0, axis = 0;
        Float32 max = 0;
        steep->findAndGetFloat64(DCM_KeratometricPower, k1);
        steep->findAndGetFloat64(DCM_KeratometricAxis, axis);
        flat->findAndGetFloat64(DCM_KeratometricPower, k2);
        maximum->findAndGetFloat32(DCM_MaximumCornealCurvature, max);
        EXPECT_EQ(k1, k.K1);
        EXPECT_EQ(k2, k.K2);
        EXPECT_EQ(axis, k.eixoCurvo);
        EXPECT_FLOAT_EQ(max, float(e.reported.maximum));
    }
}

// Run by the next test in a process of its own: this process's embedded database engine keeps
// the file it opened, so the command line could not open it beside the test.
TEST_F(ReportGoldenTest, DISABLED_WorkstationForTheCommandLine)
{
    QFile codes(m_root + QStringLiteral("/exames.txt"));
    ASSERT_TRUE(codes.open(QIODevice::WriteOnly));
    codes.write(QByteArray::number(m_od) + ' ' + QByteArray::number(m_os));
}

/// A workstation of the golden exams for lumetra-cli, made by the test above in a process of
/// its own, and the command line run on it.
class ReportCommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApplication();
        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUMETRA_REPORT_WORKSTATION"), ws.path());
        setup.setProcessEnvironment(env);
        setup.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=ReportGoldenTest.DISABLED_WorkstationForTheCommandLine")});
        ASSERT_TRUE(setup.waitForFinished(180000));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardOutput().toStdString();
        QFile codesFile(ws.filePath(QStringLiteral("exames.txt")));
        ASSERT_TRUE(codesFile.open(QIODevice::ReadOnly));
        codes = QString::fromLatin1(codesFile.readAll()).split(u' ');
        ASSERT_EQ(codes.size(), 2);
        ini = ws.filePath(QStringLiteral("VK1200.ini"));
    }

    int cli(const QStringList& arguments, QByteArray* output,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                arguments + QStringList{QStringLiteral("--ini"), ini});
        EXPECT_TRUE(p.waitForFinished(120000));
        const QByteArray out = p.readAllStandardOutput();
        *output = out + '\n' + p.readAllStandardError();
        return p.exitCode();
    }

    QTemporaryDir ws;
    QStringList codes;
    QString ini;
};

TEST_F(ReportCommandLine, ComposeAndPdf)
{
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

    // A box left unfilled stops the PDF, naming it; phrases given by code fill it, and each
    // remaining placeholder may take its group's first phrase.
    const QString pdf = ws.filePath(QStringLiteral("laudo.pdf"));
    const QStringList both = {QStringLiteral("report"), QStringLiteral("pdf"),
                              QStringLiteral("--od"),   codes[0],
                              QStringLiteral("--os"),   codes[1],
                              QStringLiteral("--out"),  pdf};
    EXPECT_EQ(cli(both, &out), 1);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("\"Olho Direito\" (campos 2, 4 e 5)")))
        << out.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    // Phrase 22 is DS group 2 ("assimétrico"): both eyes take it; the rest is still unfilled.
    EXPECT_EQ(cli(both + QStringList{QStringLiteral("--frase"), QStringLiteral("2=22")}, &out), 1);
    EXPECT_FALSE(QString::fromUtf8(out).contains(QStringLiteral("campos 2, 4 e 5"))) << out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("\"Olho Direito\" (campos 4 e 5)")))
        << out.toStdString();
    for (const QString& bad : {QStringLiteral("3=22"), QStringLiteral("2=9999"), QStringLiteral("XX:2=22"),
                               QStringLiteral("dois")}) {
        EXPECT_EQ(cli(both + QStringList{QStringLiteral("--frase"), bad}, &out), 2) << bad.toStdString();
        EXPECT_TRUE(QString::fromUtf8(out).contains(bad)) << out.toStdString();
    }
    ASSERT_EQ(cli(both + QStringList{QStringLiteral("--frase"), QStringLiteral("OD:2=22"),
                                     QStringLiteral("--frases"), QStringLiteral("primeira")},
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
        ASSERT_TRUE(test::startPausedAt(
            p, QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
            {QStringLiteral("report"), QStringLiteral("pdf"), QStringLiteral("--od"), codes[0],
             QStringLiteral("--os"), QStringLiteral("0"), QStringLiteral("--frases"),
             QStringLiteral("primeira"), QStringLiteral("--out"), pdf, QStringLiteral("--ini"), ini},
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
    for (const QString& needle :
         {kPatient, QStringLiteral("Dr. Carlos Mendes"),
          QStringLiteral("OD - 14/02/2026 10:00:01 OS - 14/02/2026 10:02:03"),
          QStringLiteral("Mapa Tipo Axial"), QStringLiteral("Astigmatismo regular assimétrico"),
          QStringLiteral("Mapas Topográficos"), QStringLiteral("Olho Direito (OD)"),
          QStringLiteral("Olho Esquerdo (OS)"), QStringLiteral("Triagem (auxílio, não diagnóstico)")})
        EXPECT_TRUE(page.contains(needle)) << needle.toStdString() << "\n" << page.toStdString();
    EXPECT_FALSE(page.contains(u'#')) << page.toStdString();

    // Into a directory: the name the editor proposes, with the patient and the day; no maps page
    // when asked so.
    const QString dir = ws.filePath(QStringLiteral("saida"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(cli({QStringLiteral("report"), QStringLiteral("pdf"), QStringLiteral("--od"), codes[0],
                   QStringLiteral("--os"), codes[1], QStringLiteral("--frases"), QStringLiteral("primeira"),
                   QStringLiteral("--mapas"), QStringLiteral("nao"), QStringLiteral("--out"), dir},
                  &out),
              0)
        << out.toStdString();
    const QString named =
        QDir(dir).filePath(QStringLiteral("Laudo %1 %2.pdf")
                               .arg(kPatient, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_TRUE(QFile::exists(named)) << out.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {named});
    ASSERT_TRUE(info.waitForFinished(20000));
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).simplified().contains(QStringLiteral("Pages: 1")));
}

} // namespace

namespace {

QString toolOutput(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The print road: a CUPS server of the test's own with a PDF printer, the report sent through
// the program's print object with the queue chosen, and the PDF the queue wrote read back. A
// stopped or missing printer says so and the report is saved as PDF instead.
TEST_F(ReportCommandLine, PrintsThroughARealQueue)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the CUPS road needs root: the PDF printer's backend runs as root";
    for (const char* tool :
         {"/usr/sbin/cupsd", "/usr/lib/cups/backend/cups-pdf", "/usr/bin/pdfinfo", "/usr/bin/pdfimages"})
        if (!QFileInfo::exists(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " missing (cups, printer-driver-cups-pdf, poppler-utils)";
    int port = qEnvironmentVariableIntValue("LUMETRA_TEST_CUPS_PORT");
    if (port == 0) {
        // A port the system hands out as free on loopback, released for the server to take.
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length), 0);
        port = ntohs(at.sin_port);
        ::close(probe);
    }
    QTemporaryDir state;
    const QString script = QStringLiteral(LUMETRA_SOURCE_DIR "/tools/test-cups.sh");
    QProcess start;
    start.start(QStringLiteral("bash"), {script, QStringLiteral("start"), state.path(), QString::number(port),
                                         QStringLiteral("lumetra-laudo")});
    ASSERT_TRUE(start.waitForFinished(60000));
    const QString startLog = QString::fromUtf8(start.readAllStandardError());
    if (start.exitCode() == 3)
        GTEST_SKIP() << startLog.toStdString();
    struct Stop
    {
        QString script, state;
        ~Stop() { QProcess::execute(QStringLiteral("bash"), {script, QStringLiteral("stop"), state}); }
    } stop{script, state.path()};
    ASSERT_EQ(start.exitCode(), 0) << startLog.toStdString();
    const QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    const QString outDir = state.filePath(QStringLiteral("pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server);

    const QStringList print = {QStringLiteral("report"),   QStringLiteral("print"),
                               QStringLiteral("--od"),     codes[0],
                               QStringLiteral("--os"),     codes[1],
                               QStringLiteral("--frases"), QStringLiteral("primeira")};
    QByteArray out;
    // Nothing unfilled goes to the printer either.
    EXPECT_EQ(
        cli({QStringLiteral("report"), QStringLiteral("print"), QStringLiteral("--od"), codes[0],
             QStringLiteral("--os"), codes[1], QStringLiteral("--printer"), QStringLiteral("lumetra-laudo")},
            &out, env),
        1);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("\"Olho Direito\""))) << out.toStdString();
    ASSERT_EQ(
        cli(print + QStringList{QStringLiteral("--printer"), QStringLiteral("lumetra-laudo")}, &out, env), 0)
        << out.toStdString();
    // Done when the queue holds no job any more and the backend's file has stopped growing.
    QString written;
    qint64 lastSize = -1;
    int steady = 0;
    for (int i = 0; i < 600 && steady < 3; ++i) {
        QThread::msleep(100);
        QProcess lpstat;
        lpstat.start(QStringLiteral("lpstat"),
                     {QStringLiteral("-h"), server, QStringLiteral("-o"), QStringLiteral("lumetra-laudo")});
        const bool asked = lpstat.waitForFinished(10000) && lpstat.exitCode() == 0;
        const bool pending = !asked || !lpstat.readAllStandardOutput().trimmed().isEmpty();
        const QStringList pdfs = QDir(outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        if (pending || pdfs.isEmpty()) {
            steady = 0;
            continue;
        }
        written = QDir(outDir).filePath(pdfs.first());
        const qint64 size = QFileInfo(written).size();
        steady = size > 0 && size == lastSize ? steady + 1 : 0;
        lastSize = size;
    }
    ASSERT_FALSE(written.isEmpty()) << "the queue wrote no PDF into " << outDir.toStdString();
    const QString info = toolOutput(QStringLiteral("pdfinfo"), {written}).simplified();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Pages: 2"))) << info.toStdString();
    const QString text = toolOutput(QStringLiteral("pdftotext"), {written, QStringLiteral("-")}).simplified();
    for (const QString& needle :
         {kPatient, QStringLiteral("Exame realizado em excelentes condições de centralização e focalização."),
          QStringLiteral("43.27 D @ 13º e 43.27 D @ 103º"), QStringLiteral("44.40 D @ 35º e 42.45 D @ 125º"),
          QStringLiteral("Videoceratografia compatível com astigmatismo regular"),
          QStringLiteral("Mapas Topográficos"), QStringLiteral("Olho Direito (OD)"),
          QStringLiteral("Olho Esquerdo (OS)")})
        EXPECT_TRUE(text.contains(needle)) << needle.toStdString() << "\n" << text.toStdString();
    // The two maps: square pictures of the print resolution (the printer's own conversion may
    // add small pieces of its own around the lines).
    int maps = 0;
    for (const QString& line :
         toolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), written}).split(u'\n')) {
        const QStringList f = line.simplified().split(u' ');
        maps += f.size() > 5 && f[2] == QLatin1String("image") && f[3].toInt() >= 300 && f[3] == f[4];
    }
    EXPECT_EQ(maps, 2) << "the maps are missing from the printed PDF";

    // A stopped printer, then one that does not exist: said so, and the report kept as PDF.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cupsdisable"),
                                {QStringLiteral("-h"), server, QStringLiteral("lumetra-laudo")}),
              0);
    for (const auto& [queue, says] :
         {std::pair{QStringLiteral("lumetra-laudo"), QStringLiteral("está parada")},
          std::pair{QStringLiteral("nao-existe"), QStringLiteral("não está instalada")}}) {
        EXPECT_EQ(cli(print + QStringList{QStringLiteral("--printer"), queue}, &out, env), 1)
            << queue.toStdString();
        const QString message = QString::fromUtf8(out);
        EXPECT_TRUE(message.contains(says)) << message.toStdString();
        static const QRegularExpression saved(QStringLiteral("salvo em PDF em (.+\\.pdf) para ser impresso"));
        const QRegularExpressionMatch m = saved.match(message);
        ASSERT_TRUE(m.hasMatch()) << message.toStdString();
        EXPECT_TRUE(QFileInfo(m.captured(1)).size() > 0) << m.captured(1).toStdString();
    }
}

} // namespace
