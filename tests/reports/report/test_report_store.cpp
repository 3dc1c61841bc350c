// Composition from stored exams, the save matrix and its failures, reports reopened, listed by
// the doctor rule and deleted; against a real embedded database and real files.
#include "ReportTestSupport.h"

#include "report/ReportComposer.h"
#include "report/ReportSession.h"
#include "report/ReportStore.h"

#include <QFile>
#include <QRegularExpression>

using namespace lumetra;
using namespace lumetra::report;
using namespace lumetra::test;

namespace {

const QDateTime kT1(QDate(2025, 3, 10), QTime(9, 15, 0));
const QDateTime kT2(QDate(2025, 3, 10), QTime(9, 16, 30));

class ReportStoreTest : public ::testing::Test
{
protected:
    ReportStoreTest() : scoped(&messages) {}

    ComposedReport composeExams(ExamChoice od, ExamChoice os, MapKind map = MapKind::Axial)
    {
        ws.dm->PCommitDataBase();
        auto ctx = ws.context(ws.doctorA);
        ComposeInputs in{od, os, map, MapParameters{}, ws.examsDir};
        return compose(*ctx, in, ws.exam);
    }

    ReportWorkstation ws;
    RecordingMessageService messages;
    ScopedMessageService scoped;
};

TEST_F(ReportStoreTest, ComposesBothEyesFromTheirKeratometry)
{
    const int od = ws.addExam(QStringLiteral("OD"), kT1, 43.0, 43.0, 0);
    const int os = ws.addExam(QStringLiteral("OS"), kT2, 45.0, 43.0, 30);
    const ComposedReport r = composeExams(ExamChoice::exam(od), ExamChoice::exam(os));
    ASSERT_TRUE(r.ok) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(r.right.examCode, od);
    EXPECT_EQ(r.left.examCode, os);
    EXPECT_EQ(r.right.caption, QStringLiteral("OD - 10/03/2025 09:15:00"));
    EXPECT_EQ(r.boxes[int(Box::CE)], conditionsTemplate());
    EXPECT_EQ(r.boxes[int(Box::OD)], eyeTemplate(r.right.k, r.right.maximum, MapKind::Axial));
    EXPECT_EQ(r.boxes[int(Box::CO)], conclusionTemplate(true, true));
    EXPECT_NEAR(r.right.k.K1, 43.0, 0.01);
    EXPECT_NEAR(r.right.k.deltaK, 0.0, 0.01);
    EXPECT_NEAR(r.left.k.K1, 45.0, 0.05);
    EXPECT_NEAR(r.left.k.K2, 43.0, 0.05);
    // The paragraph prints the exam's own numbers: those of the map computation on its files.
    ASSERT_TRUE(ws.exam.CarregaExame(examFilePrefix(ws.examsDir, ws.patient, os)));
    const MapParameters p;
    TBFuncoesMapas maps(ws.exam.refMatrizD(), ws.exam.refMatrizM(), ws.exam.refAneisPorMeridiano(),
                        p.correctionFactor, p.z0, p.coneType, p.ringCount);
    maps.DefineTipoMapa(0);
    const TDadosCeratometria k = maps.Ceratometria(1.5);
    EXPECT_EQ(r.left.k.eixoCurvo, k.eixoCurvo);
    EXPECT_EQ((r.left.k.eixoPlano + 180 - r.left.k.eixoCurvo) % 180, 90);
    EXPECT_TRUE(r.boxes[int(Box::OS)].contains(
        QStringLiteral("de %1 D @ %2º com meridianos de 45.00 D @ %2º e 43.00 D @ %3º.")
            .arg(reportNumber(k.deltaK))
            .arg(k.eixoCurvo)
            .arg(k.eixoPlano)))
        << r.boxes[int(Box::OS)].toStdString();
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ReportStoreTest, OneEyeLeavesTheOtherEmptyAndItsClauseOut)
{
    const int os = ws.addExam(QStringLiteral("OS"), kT2, 44.0, 43.0, 90);
    const ComposedReport r = composeExams(ExamChoice::none(), ExamChoice::exam(os), MapKind::Tangential);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.right.examCode, -1);
    EXPECT_EQ(r.right.caption, QStringLiteral("Nenhum"));
    EXPECT_TRUE(r.boxes[int(Box::OD)].isEmpty());
    EXPECT_TRUE(r.boxes[int(Box::OS)].contains(QStringLiteral("construção Tangencial")));
    EXPECT_EQ(r.boxes[int(Box::CO)], conclusionTemplate(false, true));

    const ComposedReport none = composeExams(ExamChoice::none(), ExamChoice::none());
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.boxes[int(Box::OD)].isEmpty() && none.boxes[int(Box::OS)].isEmpty());
    EXPECT_EQ(none.boxes[int(Box::CO)], conclusionTemplate(true, true));
}

TEST_F(ReportStoreTest, CompositionFailuresNameTheExam)
{
    const int od = ws.addExam(QStringLiteral("OD"), kT1, 43.0, 43.0, 0);
    const int os = ws.addExam(QStringLiteral("OS"), kT2, 43.0, 43.0, 0);

    ComposedReport r = composeExams(ExamChoice{}, ExamChoice::exam(os));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(
        messages.shown.last().text.toStdString(),
        "Por favor, verifique se umas das caixas está vazia. Se não desejar um dos olhos, escolha a opção "
        "\"Nenhum\".");

    QFile::remove(examFilePrefix(ws.examsDir, ws.patient, os) + QStringLiteral("d.txt"));
    messages.shown.clear();
    r = composeExams(ExamChoice::exam(od), ExamChoice::exam(os));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.boxes[int(Box::OD)].isEmpty());
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("OS - 10/03/2025 09:16:30")));
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("ERROMAP03")));

    // An exam gone from the patient's list cannot be selected.
    messages.shown.clear();
    r = composeExams(ExamChoice::exam(od + 1000), ExamChoice::none());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(messages.texts().last().startsWith(QStringLiteral("Não foi possivel selecionar o exame")));

    // An exam without power data in the zone: the keratometry cannot be computed.
    const int flat = ws.addExam(QStringLiteral("OD"), kT1.addSecs(60), 0.0, 0.0, 0);
    messages.shown.clear();
    r = composeExams(ExamChoice::exam(flat), ExamChoice::none());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(messages.texts().join(u'|').contains(
        QStringLiteral("ceratometria do exame OD - 10/03/2025 09:16:00")))
        << messages.texts().join(u'|').toStdString();
}

// --- the save matrix ---------------------------------------------------------------------

enum class Fill { Complete, Incomplete, Empty };

QString eyeText(Fill f)
{
    if (f == Fill::Empty)
        return {};
    QString t =
        eyeTemplate(TDadosCeratometria{10, 100, 1.5, 44, 43, 1, 7.67, 7.85, -0.18}, 45, MapKind::Axial);
    if (f == Fill::Complete)
        for (int g : {2, 4, 5})
            t = fill(t, g, QStringLiteral("p%1").arg(g));
    return t;
}

QString conclusionText(Fill f)
{
    if (f == Fill::Empty)
        return {};
    QString t = conclusionTemplate(true, true);
    if (f == Fill::Complete)
        for (int g : {2, 4, 5, 8, 10, 11})
            t = fill(t, g, QStringLiteral("c%1").arg(g));
    return t;
}

TEST_F(ReportStoreTest, SaveMatrix)
{
    const Fill fills[] = {Fill::Complete, Fill::Incomplete, Fill::Empty};
    int rows = 0;
    for (Fill od : fills)
        for (Fill os : fills)
            for (Fill co : fills)
                for (bool same : {false, true}) {
                    const std::string name = "od" + std::to_string(int(od)) + " os" +
                                             std::to_string(int(os)) + " co" + std::to_string(int(co)) +
                                             (same ? " same" : "");
                    ComposedReport c;
                    c.ok = true;
                    c.right.examCode = od == Fill::Empty ? -1 : 7;
                    c.left.examCode = os == Fill::Empty ? -1 : 8;
                    c.boxes = {conditionsTemplate(), eyeText(od), eyeText(os), conclusionText(co),
                               QStringLiteral("Comentário #1 livre\n@")};
                    ReportSession s;
                    s.startNew(c, QStringLiteral("Dra. Ana Lima"));
                    s.setSameReport(same);
                    // The check reads each box as it stands: with the same report for both eyes the
                    // left box still prints its own text.
                    const bool incomplete =
                        od == Fill::Incomplete || os == Fill::Incomplete || co == Fill::Incomplete;
                    EXPECT_EQ(!s.unfilled().isEmpty(), incomplete) << name;
                    ASSERT_TRUE(s.save(*ws.dm, ws.reportsDir, ws.patient, kT1)) << name;
                    ++rows;
                    EXPECT_EQ(ws.reportRows(), rows) << name;
                    QFile f(reportFilePath(ws.reportsDir, ws.patient, s.reportCode()));
                    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
                    const TLaudoTextos expected{expand(c.boxes[0]), expand(c.boxes[1]), expand(c.boxes[2]),
                                                expand(c.boxes[3]), c.boxes[4]};
                    EXPECT_EQ(f.readAll(), laudoFileBytes(expected)) << name;
                    // Saved once: a second press makes nothing.
                    EXPECT_FALSE(s.save(*ws.dm, ws.reportsDir, ws.patient, kT1)) << name;
                    EXPECT_EQ(ws.reportRows(), rows) << name;
                    EXPECT_FALSE(s.editable());
                }
    EXPECT_EQ(ws.reportFiles().size(), rows);
    EXPECT_EQ(ws.reportFiles().filter(QStringLiteral(".tmp")).size(), 0);
}

TEST_F(ReportStoreTest, UnfilledMessageNamesTheBoxes)
{
    ComposedReport c;
    c.right.examCode = 7;
    c.left.examCode = 8;
    c.boxes = {conditionsTemplate(), eyeText(Fill::Incomplete), eyeText(Fill::Complete),
               conclusionText(Fill::Incomplete), QString()};
    ReportSession s;
    s.startNew(c, {});
    const QList<UnfilledBox> unfilled = s.unfilled();
    ASSERT_EQ(unfilled.size(), 2);
    EXPECT_EQ(unfilled[0].box, Box::OD);
    EXPECT_EQ(unfilled[1].box, Box::CO);
    EXPECT_EQ(
        unfilledMessage(unfilled, QStringLiteral("imprimir o laudo")).section(u'\n', 0, 0).toStdString(),
        "Não é possível imprimir o laudo. As caixas \"Olho Direito\" (campos 2, 4 e 5) e \"Conclusão\" "
        "(campos 2, 4, 5, 8, 10 e 11) têm campos obrigatórios sem preencher.");
    EXPECT_EQ(
        unfilledMessage({UnfilledBox{Box::OS, {4}}}, QStringLiteral("salvar o laudo")).section(u'\n', 0, 0),
        QStringLiteral("Não é possível salvar o laudo. A caixa \"Olho Esquerdo\" (campo 4) tem campos "
                       "obrigatórios sem preencher."));
    // Required ones filled, the optional ones left empty: the page holds none of their blanks.
    c.boxes = {conditionsTemplate(), eyeText(Fill::Complete), eyeText(Fill::Complete),
               conclusionText(Fill::Complete), QString()};
    s.startNew(c, {});
    const ReportPageData page = s.pageData(QStringLiteral("Maria"), kT1);
    for (Box b : {Box::CE, Box::OD, Box::OS, Box::CO})
        for (const char* remains : {"  ", " ,", ", ,", ",.", " ."})
            EXPECT_FALSE(page.boxes[int(b)].contains(QLatin1String(remains)))
                << boxKey(b).toStdString() << " holds \"" << remains
                << "\": " << page.boxes[int(b)].toStdString();
    EXPECT_TRUE(
        page.boxes[int(Box::OD)].startsWith(QStringLiteral("Astigmatismo p2 e p4, p5, com curvatura")))
        << page.boxes[int(Box::OD)].toStdString();
    EXPECT_TRUE(page.boxes[int(Box::CO)].endsWith(QStringLiteral("em OS.")))
        << page.boxes[int(Box::CO)].toStdString();

    // Exam conditions and comments never stop the report; an eye without exam has no text.
    c.boxes = {conditionsTemplate(), eyeText(Fill::Complete), QString(), conclusionText(Fill::Complete),
               QStringLiteral("#2#")};
    s.startNew(c, {});
    EXPECT_TRUE(s.unfilled().isEmpty());
}

// What an empty optional placeholder leaves in the printed text is closed up; the saved text
// (expand) keeps the blanks, as the report file has always held them.
TEST(ReportPrintedText, EmptyPlaceholdersLeaveNoRemains)
{
    const struct
    {
        const char* expanded;
        const char* printed;
    } rows[] = {
        {"Astigmatismo  regular e  oblíquo, a favor da regra, com curvatura",
         "Astigmatismo regular e oblíquo, a favor da regra, com curvatura"},
        {"Astigmatismo regular  e  , , com curvatura", "Astigmatismo regular e, com curvatura"},
        {"em OD. irregular   .", "em OD. irregular."},
        {"em OS.    .", "em OS."},
        {"Retorno em breve...", "Retorno em breve..."},
        {"Sem uso de lentes de contato   ", "Sem uso de lentes de contato"},
        {"linha um  \nlinha , dois", "linha um\nlinha, dois"},
        {"43.27 D @ 13º e 0.00 D", "43.27 D @ 13º e 0.00 D"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(printedText(QString::fromUtf8(r.expanded)).toStdString(), r.printed) << r.expanded;
    EXPECT_EQ(expand(QStringLiteral("contato #1# #2# #3#")), QStringLiteral("contato   "));
}

TEST_F(ReportStoreTest, FailedSavesLeaveNoRowAndNoFile)
{
    ComposedReport c;
    c.right.examCode = 7;
    c.boxes = {conditionsTemplate(), eyeText(Fill::Complete), {}, conclusionText(Fill::Complete), {}};

    // The report directory cannot be made (a file stands in its place).
    QFile blocker(ws.dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ReportSession s;
    s.startNew(c, {});
    EXPECT_FALSE(s.save(*ws.dm, blocker.fileName(), ws.patient, kT1));
    EXPECT_EQ(ws.reportRows(), 0);
    EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("O laudo não foi salvo")));
    EXPECT_TRUE(s.editable()); // the doctor's text is still there to save again

    // A file already carrying the new code is never overwritten; the row is rolled back.
    QDir().mkpath(ws.reportsDir + QStringLiteral("/") + QString::number(ws.patient));
    for (int code = 1; code <= 3; ++code) {
        QFile f(reportFilePath(ws.reportsDir, ws.patient, code));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alheio");
    }
    EXPECT_FALSE(s.save(*ws.dm, ws.reportsDir, ws.patient, kT1));
    EXPECT_EQ(ws.reportRows(), 0);
    QFile first(reportFilePath(ws.reportsDir, ws.patient, 1));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("alheio"));
    EXPECT_EQ(ws.reportFiles().size(), 3);

    // Room again: the same session saves.
    for (int code = 1; code <= 3; ++code)
        QFile::remove(reportFilePath(ws.reportsDir, ws.patient, code));
    messages.shown.clear();
    EXPECT_TRUE(s.save(*ws.dm, ws.reportsDir, ws.patient, kT1));
    EXPECT_EQ(ws.reportRows(), 1);
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Laudo gravado com sucesso."));
}

TEST_F(ReportStoreTest, ReopenListAndDelete)
{
    const int odA = ws.addExam(QStringLiteral("OD"), kT1, 43.0, 43.0, 0, ws.doctorA);
    const int osB = ws.addExam(QStringLiteral("OS"), kT2, 43.0, 43.0, 0, ws.doctorB);
    auto save = [&](int od, int os, const QString& co) {
        ComposedReport c;
        c.right.examCode = od;
        c.left.examCode = os;
        c.boxes = {conditionsTemplate(),
                   od == -1 ? QString() : eyeText(Fill::Complete) + QStringLiteral(" construção Tangencial"),
                   os == -1 ? QString() : eyeText(Fill::Complete), co, QStringLiteral("livre")};
        ReportSession s;
        s.startNew(c, {});
        EXPECT_TRUE(s.save(*ws.dm, ws.reportsDir, ws.patient, kT2));
        return s.reportCode();
    };
    const int r1 = save(odA, osB, QStringLiteral("um"));
    const int r2 = save(-1, osB, QStringLiteral("dois"));
    const int r3 = save(odA, -1, QStringLiteral("três"));

    auto codes = [](const QList<ReportEntry>& list) {
        QList<int> out;
        for (const ReportEntry& e : list)
            out << e.codigo;
        return out;
    };
    // Right-eye doctor first, then the left-eye doctor; 0 lists every report.
    EXPECT_EQ(codes(listReports(*ws.dm, ws.patient, ws.doctorA)), (QList<int>{r1, r3}));
    EXPECT_EQ(codes(listReports(*ws.dm, ws.patient, ws.doctorB)), (QList<int>{r1, r2}));
    EXPECT_EQ(codes(listReports(*ws.dm, ws.patient, 0)), (QList<int>{r1, r2, r3}));
    EXPECT_EQ(listReports(*ws.dm, ws.patient, 0).first().text(),
              QStringLiteral("Laudo %1 - 10/03/2025 09:16:30").arg(r1));

    // Reopened: its own doctor (the right-eye exam's, else the left-eye exam's) and map type.
    OpenedReport o = openReport(*ws.dm, ws.reportsDir, ws.patient, r2);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.doctorName, QStringLiteral("Dr. Bruno Reis"));
    EXPECT_EQ(o.rightCaption, QString());
    EXPECT_EQ(o.leftCaption, QStringLiteral("OS - 10/03/2025 09:16:30"));
    EXPECT_EQ(o.boxes[3], QStringLiteral(" dois"));
    EXPECT_EQ(o.map, MapKind::Axial);
    ReportSession opened;
    opened.startOpened(o);
    EXPECT_FALSE(opened.editable());
    EXPECT_FALSE(opened.save(*ws.dm, ws.reportsDir, ws.patient, kT2));
    const ReportPageData page = opened.pageData(QStringLiteral("Maria"), QDateTime::currentDateTime());
    EXPECT_EQ(page.examsLine, QStringLiteral("  OS - 10/03/2025 09:16:30"));
    EXPECT_EQ(page.emission, QStringLiteral("10/03/2025 09:16:30"));
    EXPECT_EQ(openReport(*ws.dm, ws.reportsDir, ws.patient, r1).map, MapKind::Tangential);

    // An exam deleted since: the report still opens, with the message.
    TDExames(*ws.dm).DeleteExamesByCodigo(odA);
    messages.shown.clear();
    o = openReport(*ws.dm, ws.reportsDir, ws.patient, r3);
    EXPECT_TRUE(o.ok);
    EXPECT_TRUE(o.examMissing);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Este laudo possui dados de exames já excluídos!")});

    // A missing file.
    QFile::remove(reportFilePath(ws.reportsDir, ws.patient, r3));
    messages.shown.clear();
    EXPECT_FALSE(openReport(*ws.dm, ws.reportsDir, ws.patient, r3).ok);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Arquivo de laudo não encontrado.")});

    // Deleting: the row, then the file; a missing file is said so.
    const QList<ReportEntry> all = listReports(*ws.dm, ws.patient, 0);
    messages.shown.clear();
    EXPECT_TRUE(deleteReport(*ws.dm, ws.reportsDir, ws.patient, all.at(1)));
    EXPECT_EQ(messages.texts().last(), all.at(1).text() + QStringLiteral(" excluído com sucesso."));
    EXPECT_FALSE(QFile::exists(reportFilePath(ws.reportsDir, ws.patient, r2)));
    EXPECT_TRUE(deleteReport(*ws.dm, ws.reportsDir, ws.patient, all.at(2)));
    EXPECT_EQ(messages.texts().last(), all.at(2).text() + QStringLiteral(" não encontrado."));
    EXPECT_EQ(codes(listReports(*ws.dm, ws.patient, 0)), (QList<int>{r1}));
}

// The save as one unit on the clinic's server as well: a refused file leaves no row there.
TEST(ReportStoreServer, SaveIsOneUnit)
{
    const ServerInfo info = serverInfo();
    LUMETRA_REQUIRE_SERVER(info);
    ReportWorkstation server(Backend::Server);
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    ComposedReport c;
    c.right.examCode = 7;
    c.boxes = {conditionsTemplate(), eyeText(Fill::Complete), {}, conclusionText(Fill::Complete), {}};
    ReportSession s;
    s.startNew(c, {});
    QDir().mkpath(server.reportsDir + QStringLiteral("/") + QString::number(server.patient));
    QFile taken(reportFilePath(server.reportsDir, server.patient, 1));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_FALSE(s.save(*server.dm, server.reportsDir, server.patient, kT1));
    EXPECT_EQ(server.reportRows(), 0);
    QFile::remove(taken.fileName());
    EXPECT_TRUE(s.save(*server.dm, server.reportsDir, server.patient, kT1));
    EXPECT_EQ(server.reportRows(), 1);
    EXPECT_TRUE(QFile::exists(reportFilePath(server.reportsDir, server.patient, s.reportCode())));
}

} // namespace
