// The DICOM peers of a clinic, started by the test on loopback: the send failures told apart
// (storescp refusing or accepting classes, a port nobody listens on, a peer that never
// answers), Orthanc receiving both objects (read back through its REST API) and rejecting a
// wrong AE title, and the modality worklist road with dcmtk's wlmscpfs and Orthanc's worklist
// plugin: the query, its character sets, the failures, the patient found or registered, and
// the exam taken for the entry carrying its study into the export.
#include "DicomTestSupport.h"
#include "WorklistFiles.h"

#include "ConeLibrary.h"
#include "ExamExport.h"
#include "MessageService.h"
#include "browser/WorklistPick.h"
#include "dicom/DicomSend.h"
#include "newexam/ExamSave.h"
#include "worklist/Worklist.h"
#include "worklist/WorklistPatients.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;
using namespace lumetra::testing;

namespace {

QString text(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    return QString::fromUtf8(value.c_str());
}

/// A storescp accepting only the given SOP classes (association negotiation profile).
QString storescpProfile(const QString& dir, const QStringList& classes)
{
    const QString path = QDir(dir).filePath(QStringLiteral("storescp.cfg"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray cfg = "[[TransferSyntaxes]]\n[Uncompressed]\nTransferSyntax1 = LittleEndianExplicit\n"
                     "TransferSyntax2 = LittleEndianImplicit\n[[PresentationContexts]]\n[Accepted]\n";
    int i = 1;
    for (const QString& c : classes)
        cfg += "PresentationContext" + QByteArray::number(i++) + " = " + c.toLatin1() + "\\Uncompressed\n";
    cfg += "[[Profiles]]\n[Somente]\nPresentationContexts = Accepted\n";
    f.write(cfg);
    return path;
}

/// Orthanc in a directory of its own: storage, the worklist plugin and its worklist folder.
class OrthancPeer
{
public:
    bool start(const QString& dir, const QString& worklists)
    {
        QDir().mkpath(dir);
        dicomPort = freeDicomPort();
        httpPort = freeDicomPort();
        if (httpPort == dicomPort)
            httpPort = dicomPort == 41099 ? 41000 : dicomPort + 1;
        const QJsonObject config{
            {QStringLiteral("Name"), QStringLiteral("lumetra-test")},
            {QStringLiteral("StorageDirectory"), dir + QStringLiteral("/db")},
            {QStringLiteral("IndexDirectory"), dir + QStringLiteral("/db")},
            {QStringLiteral("HttpPort"), httpPort},
            {QStringLiteral("DicomPort"), dicomPort},
            {QStringLiteral("DicomAet"), QStringLiteral("ORTHANC_TESTE")},
            {QStringLiteral("DicomCheckCalledAet"), true},
            // The workstation is a known modality: Orthanc answers only those.
            {QStringLiteral("DicomModalities"),
             QJsonObject{{QStringLiteral("lumetra"),
                          QJsonArray{QStringLiteral("LUMETRA"), QStringLiteral("127.0.0.1"), 104}}}},
            {QStringLiteral("RemoteAccessAllowed"), false},
            {QStringLiteral("AuthenticationEnabled"), false},
            {QStringLiteral("HttpServerEnabled"), true},
            {QStringLiteral("Plugins"),
             QJsonArray{QStringLiteral("/usr/share/orthanc/plugins/libModalityWorklists.so")}},
            {QStringLiteral("Worklists"),
             QJsonObject{{QStringLiteral("Enable"), true}, {QStringLiteral("Database"), worklists}}},
        };
        const QString path = dir + QStringLiteral("/orthanc.json");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QJsonDocument(config).toJson());
        f.close();
        return QFile::exists(QStringLiteral("/usr/sbin/Orthanc")) &&
               m_process.start(QStringLiteral("/usr/sbin/Orthanc"), {path}, dicomPort) &&
               waitForPort(httpPort);
    }
    /// GET on the REST API, as JSON.
    QJsonDocument get(const QString& path)
    {
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(httpPort).arg(path))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        reply->deleteLater();
        return doc;
    }
    int dicomPort = 0, httpPort = 0;

private:
    PeerProcess m_process;
};

WorklistQuery queryFor(const QString& calledAe, int port, const QDate& day = kDay)
{
    WorklistQuery q;
    q.peer = DicomPeer{QStringLiteral("servidor da lista de trabalho"),
                       QStringLiteral("LUMETRA"),
                       calledAe,
                       QStringLiteral("127.0.0.1"),
                       port,
                       5};
    q.date = day;
    return q;
}

/// Answers every question with the given button and keeps the texts.
class ScriptedMessages : public MessageService
{
public:
    explicit ScriptedMessages(MsgAnswer answer) : m_answer(answer) { setMessageService(this); }
    ~ScriptedMessages() override { setMessageService(nullptr); }
    MsgAnswer show(const Message& m) override
    {
        texts << m.text;
        return m_answer;
    }
    QStringList texts;

private:
    MsgAnswer m_answer;
};

/// The registration form as the program opens it, headless: it stores what the request says.
class RegisteringLinks : public BrowserLinks
{
public:
    explicit RegisteringLinks(TDMPrincipal& dm) : m_dm(dm) {}
    int openPatientForm(const PatientFormRequest& request, QWidget*) override
    {
        last = request;
        PacienteDados p;
        p.Nome = request.name;
        p.DataNascimento = request.values.value(QStringLiteral("DATANASCIMENTO"));
        p.Sexo = request.values.value(QStringLiteral("SEXO"));
        return TDPacientes(m_dm).InsertPacientes(p, QDate(2026, 12, 20), 0);
    }
    PatientFormRequest last;

private:
    TDMPrincipal& m_dm;
};

class DicomPeersTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_ws = std::make_unique<DicomWorkstation>(m_dir.path());
        ASSERT_TRUE(m_cone.bind(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so")));
    }

    /// Both objects of one exam of a new patient.
    QStringList exportedExam()
    {
        const int patient = m_ws->addPatient(QString::fromUtf8("Lúcia Helena Brandão"), QStringLiteral("F"),
                                             QStringLiteral("01/02/1965"));
        const int exam = m_ws->addExam(run(), patient, eye(7.7, 7.9, 30), true, QTime(11, 0, 0));
        const DicomExportFiles f = writeDicomExam(loadExamForExport(m_ws->dm, exam, m_ws->settings, &m_cone),
                                                  dicomIdentityFromSettings(m_ws->settings, m_ws->dm),
                                                  m_dir.filePath(QStringLiteral("saida")));
        return {f.topography, f.photograph};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DicomWorkstation> m_ws;
    ConeLibrary m_cone;
};

TEST_F(DicomPeersTest, SendFailuresAreToldApartAndAPartialDeliveryIsPartial)
{
    const QStringList files = exportedExam();
    ASSERT_EQ(files.size(), 2);
    const QString map = files[0], photo = files[1];
    const ClosedPort closed;
    QTcpServer silent; // accepts the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, quint16(freeDicomPort())));

    struct Row
    {
        const char* name;
        QStringList storescp; ///< its options; empty: no storescp
        int port = 0;         ///< when not a storescp's
        DicomFailure failure;
        bool partial;
        QStringList sent;
        const char* says;
    } rows[] = {
        {"stored",
         {QStringLiteral("-aet"), QStringLiteral("PACS_TESTE")},
         0,
         DicomFailure::None,
         false,
         {map, photo},
         ""},
        {"unreachable", {}, closed.port, DicomFailure::Unreachable, false, {}, "não pode ser alcançado"},
        {"timed out", {}, silent.serverPort(), DicomFailure::TimedOut, false, {}, "tempo esgotado"},
        {"association rejected",
         {QStringLiteral("--refuse")},
         0,
         DicomFailure::Rejected,
         false,
         {},
         "recusou a associação: sem motivo informado"},
        {"map class not accepted: partial",
         {QStringLiteral("-xf"),
          storescpProfile(m_dir.path(), {QStringLiteral("OphthalmicPhotography8BitImageStorage")}),
          QStringLiteral("Somente")},
         0,
         DicomFailure::ClassNotAccepted,
         true,
         {photo},
         "Envio parcial ao PACS PACS_TESTE: enviado"},
        {"no class accepted",
         {QStringLiteral("-xf"),
          storescpProfile(m_dir.path() + QStringLiteral("/.."), {QStringLiteral("CTImageStorage")}),
          QStringLiteral("Somente")},
         0,
         DicomFailure::ClassNotAccepted,
         false,
         {},
         "não aceita objetos da classe mapa de topografia corneana"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PeerProcess peer;
        QTemporaryDir received;
        int port = r.port;
        if (!r.storescp.isEmpty()) {
            port = freeDicomPort();
            ASSERT_TRUE(peer.start(
                QStringLiteral("storescp"),
                r.storescp + QStringList{QStringLiteral("-od"), received.path(), QString::number(port)},
                port));
        }
        PacsPeer pacs;
        pacs.calledAeTitle = QStringLiteral("PACS_TESTE");
        pacs.host = QStringLiteral("127.0.0.1");
        pacs.port = port;
        pacs.timeout_s = 2;
        const SendReport report = sendToPacs(pacs, files);
        EXPECT_EQ(report.failure, r.failure) << report.message.toStdString();
        EXPECT_EQ(report.partial(), r.partial);
        EXPECT_EQ(report.sent, r.sent);
        EXPECT_EQ(report.sent.size() + report.notSent.size(), 2);
        EXPECT_TRUE(report.message.contains(QString::fromUtf8(r.says))) << report.message.toStdString();
        if (!r.storescp.isEmpty()) {
            peer.stop();
            EXPECT_EQ(QDir(received.path()).entryList(QDir::Files).size(), r.sent.size())
                << "what storescp kept";
        }
    }
}

TEST_F(DicomPeersTest, OrthancStoresBothObjectsAndRejectsAWrongAeTitle)
{
    const QStringList files = exportedExam();
    OrthancPeer orthanc;
    if (!orthanc.start(m_dir.path(), m_dir.filePath(QStringLiteral("listas"))))
        GTEST_SKIP() << "Orthanc (Debian package orthanc) is not installed";
    PacsPeer pacs;
    pacs.host = QStringLiteral("127.0.0.1");
    pacs.port = orthanc.dicomPort;
    pacs.timeout_s = 10;
    pacs.calledAeTitle = QStringLiteral("OUTRO_AE");
    const SendReport refused = sendToPacs(pacs, files);
    EXPECT_EQ(refused.failure, DicomFailure::Rejected);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("\"OUTRO_AE\" não é reconhecido")))
        << refused.message.toStdString();

    pacs.calledAeTitle = QStringLiteral("ORTHANC_TESTE");
    const SendReport report = sendToPacs(pacs, files);
    ASSERT_TRUE(report.complete()) << report.message.toStdString();

    QStringList classes;
    QString patient, laterality;
    for (const QJsonValue& id : orthanc.get(QStringLiteral("/instances")).array()) {
        const QJsonObject tags =
            orthanc.get(QStringLiteral("/instances/%1/simplified-tags").arg(id.toString())).object();
        classes << tags.value(QStringLiteral("SOPClassUID")).toString();
        patient = tags.value(QStringLiteral("PatientName")).toString();
        laterality = tags.value(QStringLiteral("ImageLaterality")).toString();
    }
    classes.sort();
    QStringList expected{QLatin1String(UID_CornealTopographyMapStorage),
                         QLatin1String(UID_OphthalmicPhotography8BitImageStorage)};
    expected.sort();
    EXPECT_EQ(classes, expected);
    EXPECT_EQ(patient, QString::fromUtf8("Brandão^Lúcia Helena"));
    EXPECT_EQ(laterality, QStringLiteral("R"));
    EXPECT_EQ(orthanc.get(QStringLiteral("/studies")).array().size(), 1) << "one study";
}

TEST_F(DicomPeersTest, WorklistOfWlmscpfsAndOrthancInTheirCharacterSetsAndItsFailures)
{
    const QString base = m_dir.filePath(QStringLiteral("wlm"));
    writeWorklist(base + QStringLiteral("/LISTA_TESTE"));
    const int port = freeDicomPort();
    PeerProcess wlm;
    // -csk: each response in its file's own character set, as a scheduling system sends them.
    ASSERT_TRUE(wlm.start(QStringLiteral("wlmscpfs"),
                          {QStringLiteral("-csk"), QStringLiteral("-dfp"), base, QString::number(port)},
                          port));
    OrthancPeer orthanc;
    const bool haveOrthanc =
        orthanc.start(m_dir.filePath(QStringLiteral("orthanc")), base + QStringLiteral("/LISTA_TESTE"));

    struct Provider
    {
        const char* name;
        QString ae;
        int port;
    };
    QList<Provider> providers{{"wlmscpfs", QStringLiteral("LISTA_TESTE"), port}};
    if (haveOrthanc)
        providers.append({"Orthanc", QStringLiteral("ORTHANC_TESTE"), orthanc.dicomPort});
    else
        ADD_FAILURE() << "Orthanc (Debian package orthanc, with its worklist plugin) is not installed";
    for (const Provider& p : providers) {
        SCOPED_TRACE(p.name);
        const WorklistResult r = queryWorklist(queryFor(p.ae, p.port));
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        ASSERT_EQ(r.entries.size(), 2) << "this station's entries of the day only";
        QMap<QString, WorklistEntry> byId;
        for (const WorklistEntry& e : r.entries)
            byId.insert(e.patientId, e);
        EXPECT_EQ(byId[QStringLiteral("HSP-001")].name, QString::fromUtf8("Maria Inês Gonçalves"))
            << "ISO_IR 100";
        EXPECT_EQ(byId[QStringLiteral("HSP-002")].name, QString::fromUtf8("José da Conceição Araújo"))
            << "ISO_IR 192";
        EXPECT_EQ(byId[QStringLiteral("HSP-001")].procedure, QString::fromUtf8("Topografia de córnea"));
        EXPECT_EQ(byId[QStringLiteral("HSP-001")].birthDate, QDate(1980, 2, 14));
        EXPECT_EQ(byId[QStringLiteral("HSP-001")].sex, QStringLiteral("F"));
        EXPECT_EQ(byId[QStringLiteral("HSP-001")].accession, QStringLiteral("AC1001"));
        EXPECT_EQ(byId[QStringLiteral("HSP-001")].studyUid, QStringLiteral("1.2.826.0.1.3680043.10.999.1"));

        const WorklistResult none = queryWorklist(queryFor(p.ae, p.port, kDay.addDays(2)));
        EXPECT_TRUE(none.ok);
        EXPECT_TRUE(none.entries.isEmpty());
        EXPECT_TRUE(none.message.contains(QStringLiteral("não tem exames agendados para 22/12/2026")))
            << none.message.toStdString();
        const WorklistResult refused = queryWorklist(queryFor(QStringLiteral("NINGUEM"), p.port));
        EXPECT_EQ(refused.failure, DicomFailure::Rejected) << refused.message.toStdString();
        EXPECT_TRUE(refused.message.contains(QStringLiteral("\"NINGUEM\" não é reconhecido")))
            << refused.message.toStdString();
    }
    if (haveOrthanc) {
        // Orthanc answers only the modalities it knows: another station is refused, and told so.
        WorklistQuery stranger = queryFor(QStringLiteral("ORTHANC_TESTE"), orthanc.dicomPort);
        stranger.peer.callingAeTitle = QStringLiteral("OUTRA_ESTACAO");
        const WorklistResult refused = queryWorklist(stranger);
        EXPECT_EQ(refused.failure, DicomFailure::Rejected) << refused.message.toStdString();
        EXPECT_TRUE(refused.message.contains(
            QStringLiteral("não aceita consultas do título de AE desta estação, \"OUTRA_ESTACAO\"")))
            << refused.message.toStdString();
    }
    const ClosedPort closed;
    const WorklistResult down = queryWorklist(queryFor(QStringLiteral("LISTA_TESTE"), closed.port));
    EXPECT_EQ(down.failure, DicomFailure::Unreachable);
    EXPECT_TRUE(down.message.contains(QStringLiteral("servidor da lista de trabalho LISTA_TESTE")))
        << down.message.toStdString();
    EXPECT_TRUE(down.message.contains(QStringLiteral("não pode ser alcançado")));

    // The command line: the entries as a JSON array; today's list (nothing scheduled) is [].
    m_ws->setDicom(QStringLiteral("LISTAAE"), QStringLiteral("LISTA_TESTE"));
    m_ws->setDicom(QStringLiteral("LISTAHOST"), QStringLiteral("127.0.0.1"));
    m_ws->setDicom(QStringLiteral("LISTAPORTA"), QString::number(port));
    QProcess cli;
    cli.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
              {QStringLiteral("worklist"), QStringLiteral("--date"), QStringLiteral("20261220"),
               QStringLiteral("--ini"), m_ws->ini});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
    ASSERT_EQ(entries.size(), 2);
    QJsonObject first = entries[0].toObject();
    if (first.value(QStringLiteral("patientId")).toString() != QLatin1String("HSP-001"))
        first = entries[1].toObject();
    EXPECT_EQ(first, (QJsonObject{{QStringLiteral("patientId"), QStringLiteral("HSP-001")},
                                  {QStringLiteral("name"), QString::fromUtf8("Maria Inês Gonçalves")},
                                  {QStringLiteral("birthDate"), QStringLiteral("1980-02-14")},
                                  {QStringLiteral("sex"), QStringLiteral("F")},
                                  {QStringLiteral("accession"), QStringLiteral("AC1001")},
                                  {QStringLiteral("procedure"), QString::fromUtf8("Topografia de córnea")}}));
    // Choosing an entry: the patient is registered only when asked, then found by the worklist's
    // ID. On a workstation made by another process: this one's database engine keeps the files
    // it opened.
    QTemporaryDir other;
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMETRA_EXPORT_WORKSTATION"), other.path());
    setup.setProcessEnvironment(env);
    setup.start(QStringLiteral(LUMETRA_TEST_BINARY_DIR "/test_export_dicom"),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DicomExportTest.DISABLED_WorkstationForTheCommandLine")});
    ASSERT_TRUE(setup.waitForFinished(120000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardOutput().toStdString();
    const QString otherIni = other.filePath(QStringLiteral("VK1200.ini"));
    {
        TBIniSettings s;
        s.setFileNameOverride(otherIni);
        for (const auto& [key, value] : {std::pair{"LISTAAE", QStringLiteral("LISTA_TESTE")},
                                         std::pair{"LISTAHOST", QStringLiteral("127.0.0.1")},
                                         std::pair{"LISTAPORTA", QString::number(port)}})
            s.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), QLatin1String(key), value);
    }
    struct Pick
    {
        QStringList options;
        int status;
        bool registered;
    } picks[] = {{{}, 1, false}, {{QStringLiteral("--register")}, 0, true}, {{}, 0, false}};
    int code = 0;
    for (const Pick& p : picks) {
        cli.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                  QStringList{QStringLiteral("worklist"), QStringLiteral("--date"),
                              QStringLiteral("20261220"), QStringLiteral("--pick"), QStringLiteral("HSP-002"),
                              QStringLiteral("--ini"), otherIni} +
                      p.options);
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QByteArray err = cli.readAllStandardError();
        ASSERT_EQ(cli.exitCode(), p.status) << err.toStdString();
        if (p.status != 0) {
            EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("ainda não está cadastrado")))
                << err.toStdString();
            continue;
        }
        const QJsonObject picked = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
        EXPECT_EQ(picked.value(QStringLiteral("registered")).toBool(), p.registered);
        EXPECT_EQ(picked.value(QStringLiteral("studyUid")).toString(),
                  QStringLiteral("1.2.826.0.1.3680043.10.999.2"));
        if (code) {
            EXPECT_EQ(picked.value(QStringLiteral("patientCode")).toInt(), code);
        }
        code = picked.value(QStringLiteral("patientCode")).toInt();
    }
    EXPECT_GT(code, 0);

    cli.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
              {QStringLiteral("worklist"), QStringLiteral("--ini"), m_ws->ini});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_EQ(cli.readAllStandardOutput().trimmed(), QByteArray("[]"));
    EXPECT_TRUE(
        QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("não tem exames agendados")));
}

TEST_F(DicomPeersTest, AWorklistEntryFindsOrRegistersItsPatientAndItsExamCarriesTheStudy)
{
    WorklistEntry entry;
    entry.patientId = QStringLiteral("HSP-001");
    entry.name = QString::fromUtf8("Maria Inês Gonçalves");
    entry.birthDate = QDate(1980, 2, 14);
    entry.sex = QStringLiteral("F");
    entry.accession = QStringLiteral("AC1001");
    entry.procedure = QString::fromUtf8("Topografia de córnea");
    entry.studyUid = QStringLiteral("1.2.826.0.1.3680043.10.999.1");
    // A registered patient of the same name, not linked: never taken for the entry.
    const int namesake = m_ws->addPatient(entry.name, QStringLiteral("F"), QString());

    RegisteringLinks links(m_ws->dm);
    int registered = 0;
    {
        ScriptedMessages no(MsgAnswer::No);
        EXPECT_EQ(pickWorklistEntry(m_ws->dm, links, entry, QString(), nullptr).kind, PickerResult::None)
            << "declined: nothing registered";
        ScriptedMessages yes(MsgAnswer::Yes);
        const PickerResult r = pickWorklistEntry(m_ws->dm, links, entry, QString(), nullptr);
        ASSERT_EQ(r.kind, PickerResult::Added);
        EXPECT_NE(r.patientCode, namesake);
        EXPECT_TRUE(r.openWizard);
        EXPECT_EQ(links.last.name, entry.name);
        EXPECT_EQ(links.last.values.value(QStringLiteral("DATANASCIMENTO")), QStringLiteral("14/02/1980"));
        EXPECT_EQ(links.last.values.value(QStringLiteral("SEXO")), QStringLiteral("F"));
        registered = r.patientCode;
    }
    // Renamed since: still found, by the worklist's Patient ID only.
    m_ws->dm.executeProcedure(
        QStringLiteral("UPDATE PACIENTES SET NOME = 'Maria I. Goncalves' WHERE CODIGO = :C"),
        {{QStringLiteral("C"), registered}}, true);
    const PickerResult again = pickWorklistEntry(m_ws->dm, links, entry, QString(), nullptr);
    EXPECT_EQ(again.kind, PickerResult::Existing);
    EXPECT_EQ(again.patientCode, registered);

    // The wizard for that patient takes the entry's study (once), and its save stores it.
    ExamStudy study = links.takeWorklistStudy(registered);
    EXPECT_EQ(study.studyUid, entry.studyUid);
    EXPECT_TRUE(links.takeWorklistStudy(registered).studyUid.isEmpty()) << "taken once";
    ASSERT_TRUE(run().setEye(eye(7.8, 7.9, 90)));
    const ProcessedExam measured = run().process(run().capture(LUMETRA_EYE_RIGHT));
    ASSERT_EQ(measured.result, 1);
    NormalExamData exam;
    exam.header.patientCode = registered;
    exam.header.doctorCode = m_ws->doctorCode;
    exam.header.eye = QStringLiteral("OD");
    exam.header.study = &study;
    exam.indConf = measured.indConf;
    exam.centroX = measured.centroX;
    exam.centroY = measured.centroY;
    exam.auxiliares = measured.aux;
    exam.matrizD = measured.d;
    exam.matrizM = measured.m;
    exam.aneis = measured.aneis;
    ExamSaveSettings saveSettings;
    saveSettings.examsDir = m_ws->settings.examsDir();
    SystemExamClock clock;
    const SaveResult saved = ExamSaver(m_ws->dm, saveSettings, clock).saveNormal(exam);
    ASSERT_TRUE(saved.ok) << saved.failure.toStdString();

    QTemporaryDir out;
    const DicomExportFiles files =
        writeDicomExam(loadExamForExport(m_ws->dm, saved.exams.front().code, m_ws->settings, &m_cone),
                       dicomIdentityFromSettings(m_ws->settings, m_ws->dm), out.path());
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(QFile::encodeName(files.topography).constData()).good());
    DcmDataset& ds = *file.getDataset();
    EXPECT_EQ(text(ds, DCM_StudyInstanceUID), entry.studyUid);
    EXPECT_EQ(text(ds, DCM_AccessionNumber), entry.accession);
    EXPECT_EQ(text(ds, DCM_PatientID), entry.patientId);
    EXPECT_EQ(text(ds, DCM_StudyDescription), entry.procedure);
    DcmItem* request = nullptr;
    ASSERT_TRUE(ds.findAndGetSequenceItem(DCM_RequestAttributesSequence, request).good());
    EXPECT_EQ(text(*request, DCM_RequestedProcedureDescription), entry.procedure);
}

} // namespace
