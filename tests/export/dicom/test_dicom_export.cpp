// Export of exams measured by the simulated instrument: the objects of both eyes, an accented
// name and a keratoconic eye checked against the standard's tables and by dciodvfy, their
// identifiers (stable, per database, one study per wizard run or worklist entry), the person
// names, the command line's JSON, and the CSV grid in both layouts.
#include "DicomTestSupport.h"
#include "RequiredAttributes.h"

#include "ColourScale.h"
#include "ConeLibrary.h"
#include "ExamExport.h"
#include "UfrmDataModule.h"
#include "dicom/DicomPersonName.h"
#include "dicom/DicomSend.h"
#include "worklist/ExamStudy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;
using namespace lumetra::testing;

namespace {

const QString kAccented = QString::fromUtf8("José da Conceição Araújo");
const QString kKeratoconic = QString::fromUtf8("João Pereira Filho");

QString text(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    return QString::fromUtf8(value.c_str());
}

QString codeOf(DcmItem& item, const DcmTagKey& sequence)
{
    DcmItem* code = nullptr;
    return item.findAndGetSequenceItem(sequence, code).good() && code ? text(*code, DCM_CodeValue)
                                                                      : QString();
}

/// dciodvfy's errors and warnings for the file, minus the one this edition gives for an IOD
/// it has no table of.
QStringList validatorComplaints(const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("dciodvfy"), {file});
    if (!p.waitForFinished(60000))
        return {QStringLiteral("dciodvfy did not finish")};
    QStringList out;
    for (const QString& line : QString::fromUtf8(p.readAll()).split(u'\n')) {
        if (!line.startsWith(QLatin1String("Error")) && !line.startsWith(QLatin1String("Warning")))
            continue;
        if (line.contains(QLatin1String("Information Object Not found")))
            continue;
        // Without the IOD's table the validator applies the Image Pixel module's rule (Pixel
        // Aspect Ratio only when not 1:1); the Corneal Topography Map Image module makes it
        // type 1 (Table C.8.30.2-1), and that module holds.
        if (line.contains(QLatin1String("PixelAspectRatio may not be present when it has a ratio of 1:1")) &&
            file.endsWith(QLatin1String("-mapa.dcm")))
            continue;
        out << line;
    }
    return out;
}

class DicomExportTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_ws = std::make_unique<DicomWorkstation>(
            qEnvironmentVariable("LUMETRA_EXPORT_WORKSTATION", m_dir.path()));
        ASSERT_TRUE(m_cone.bind(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so")));
        m_accented = m_ws->addPatient(kAccented, QStringLiteral("M"), QStringLiteral("05/03/1970"));
        m_unknownSex = m_ws->addPatient(kKeratoconic, QString(), QString());
    }

    TopographyExportInput load(int exam)
    {
        return loadExamForExport(m_ws->dm, exam, m_ws->settings, &m_cone);
    }
    DicomIdentity identity() { return dicomIdentityFromSettings(m_ws->settings, m_ws->dm); }

    static ModelEye keratoconic()
    {
        ModelEye e = eye(7.5, 7.7, 20);
        e.keratoconus.present = true;
        e.keratoconus.x_mm = 0.3;
        e.keratoconus.y_mm = -1.0;
        e.keratoconus.height_um = 25;
        e.keratoconus.width_mm = 0.9;
        return e;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DicomWorkstation> m_ws;
    ConeLibrary m_cone;
    int m_accented = 0, m_unknownSex = 0;
};

TEST_F(DicomExportTest, BothEyesAnAccentedNameAndAKeratoconicEyeMeetTheTablesAndTheValidator)
{
    struct Case
    {
        const char* name;
        int patient;
        ModelEye eye;
        bool right;
        QString laterality, lateralityCode, patientName, sex;
    } cases[] = {
        {"right eye, accented name", m_accented, eye(7.6, 7.9, 80), true, QStringLiteral("R"),
         QStringLiteral("24028007"), QString::fromUtf8("Araújo^José da Conceição"), QStringLiteral("M")},
        {"left eye, accented name", m_accented, eye(7.6, 7.95, 60), false, QStringLiteral("L"),
         QStringLiteral("7771000"), QString::fromUtf8("Araújo^José da Conceição"), QStringLiteral("M")},
        {"keratoconic right eye, sex unknown", m_unknownSex, keratoconic(), true, QStringLiteral("R"),
         QStringLiteral("24028007"), QString::fromUtf8("Pereira^João^^^Filho"), QString()},
    };
    const DicomIdentity id = identity();
    QTemporaryDir out;
    out.setAutoRemove(qEnvironmentVariableIsEmpty("KEEPDCM"));
    int minute = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int exam = m_ws->addExam(run(), c.patient, c.eye, c.right, QTime(9, 40 + minute++, 7));
        const TopographyExportInput input = load(exam);
        const DicomExportFiles files = writeDicomExam(input, id, out.path());
        ASSERT_FALSE(files.photograph.isEmpty());

        DcmFileFormat mapFile, photoFile;
        ASSERT_TRUE(mapFile.loadFile(QFile::encodeName(files.topography).constData()).good());
        ASSERT_TRUE(photoFile.loadFile(QFile::encodeName(files.photograph).constData()).good());
        DcmDataset& map = *mapFile.getDataset();
        DcmDataset& photo = *photoFile.getDataset();

        for (const std::string& v :
             requiredViolations(map, kCornealTopographyMapRows, std::size(kCornealTopographyMapRows)))
            ADD_FAILURE() << v;
        for (const QString& complaint : validatorComplaints(files.topography))
            ADD_FAILURE() << "topography map: " << complaint.toStdString();
        for (const QString& complaint : validatorComplaints(files.photograph))
            ADD_FAILURE() << "photograph: " << complaint.toStdString();

        EXPECT_EQ(text(map, DCM_SOPClassUID), QLatin1String(UID_CornealTopographyMapStorage));
        EXPECT_EQ(text(photo, DCM_SOPClassUID), QLatin1String(UID_OphthalmicPhotography8BitImageStorage));
        EXPECT_EQ(text(map, DCM_ImageType).section(u'\\', 2, 2), QStringLiteral("CORNEAL_TOPO"));
        EXPECT_EQ(text(map, DCM_OphthalmicMappingDeviceType), QStringLiteral("REFLECTION"));
        for (DcmDataset* ds : {&map, &photo}) {
            EXPECT_EQ(text(*ds, DCM_ImageLaterality), c.laterality);
            DcmItem* region = nullptr;
            ASSERT_TRUE(ds->findAndGetSequenceItem(DCM_AnatomicRegionSequence, region).good());
            EXPECT_EQ(text(*region, DCM_CodeValue), QStringLiteral("81745001")) << "Eye";
            EXPECT_EQ(codeOf(*region, DCM_AnatomicRegionModifierSequence), c.lateralityCode);
            EXPECT_FALSE(ds->tagExists(DCM_Laterality)) << "series laterality beside Image Laterality";
            EXPECT_EQ(text(*ds, DCM_PatientName), c.patientName);
            EXPECT_EQ(text(*ds, DCM_PatientSex), c.sex) << "an unknown sex stays empty";
            EXPECT_EQ(text(*ds, DCM_ReferringPhysicianName), QString::fromUtf8("Prado^Ana Lúcia^^Dra."));
        }
        // The map names its source image: the capture object written beside it.
        DcmItem* source = nullptr;
        ASSERT_TRUE(map.findAndGetSequenceItem(DCM_SourceImageSequence, source).good());
        EXPECT_EQ(text(*source, DCM_ReferencedSOPInstanceUID), text(photo, DCM_SOPInstanceUID));
        EXPECT_EQ(text(*source, DCM_ReferencedSOPClassUID), text(photo, DCM_SOPClassUID));
        // One study, two series with their own numbers.
        EXPECT_EQ(text(map, DCM_StudyInstanceUID), text(photo, DCM_StudyInstanceUID));
        EXPECT_NE(text(map, DCM_SeriesNumber), text(photo, DCM_SeriesNumber));

        // The radius of each principal meridian agrees with its power (keratometric index).
        DcmItem* steep = nullptr;
        ASSERT_TRUE(map.findAndGetSequenceItem(DCM_SteepKeratometricAxisSequence, steep).good());
        Float64 power = 0, radius = 0;
        steep->findAndGetFloat64(DCM_KeratometricPower, power);
        steep->findAndGetFloat64(DCM_RadiusOfCurvature, radius);
        EXPECT_NEAR(radius, 337.5 / power, 1e-9);
        if (!c.eye.keratoconus.present) {
            EXPECT_NEAR(power, 337.5 / c.eye.r1_mm, 0.05);
        }

        // What the palette index at the vertex means, by the real-world value mapping, is the
        // axial power there within one band.
        DcmItem* rwvm = nullptr;
        ASSERT_TRUE(map.findAndGetSequenceItem(DCM_RealWorldValueMappingSequence, rwvm).good());
        Float64 intercept = 0, slope = 0;
        rwvm->findAndGetFloat64(DCM_RealWorldValueIntercept, intercept);
        rwvm->findAndGetFloat64(DCM_RealWorldValueSlope, slope);
        EXPECT_EQ(codeOf(*rwvm, DCM_MeasurementUnitsCodeSequence), QStringLiteral("[diop]"));
        const Uint8* pixels = nullptr;
        ASSERT_TRUE(map.findAndGetUint8Array(DCM_PixelData, pixels).good());
        Float32 vertex[2] = {0, 0};
        map.findAndGetFloat32(DCM_CornealVertexLocation, vertex[0], 0);
        map.findAndGetFloat32(DCM_CornealVertexLocation, vertex[1], 1);
        const Uint8 index = pixels[size_t(vertex[1]) * kDicomMapSize_px + size_t(vertex[0])];
        ASSERT_GT(index, 0);
        double sum = 0;
        int count = 0;
        for (int i = 0; i < kMeridians; ++i)
            if (const double v = input.axial[size_t(i)][1]; v > 0) {
                sum += v;
                ++count;
            }
        ASSERT_GT(count, 0);
        EXPECT_NEAR(intercept + slope * index, sum / count, slope) << "index " << int(index);
        EXPECT_EQ(pixels[0], 0) << "the corner has no value: the padding index";
    }
}

TEST_F(DicomExportTest, IdentifiersComeFromTheDatabaseAndTheExamAndStudiesFromTheSession)
{
    const int first = m_ws->addExam(run(), m_accented, eye(7.7, 7.8, 10), true, QTime(10, 0, 0));
    const int second = m_ws->addExam(run(), m_accented, eye(7.7, 7.8, 10), false, QTime(10, 0, 1));
    const int alone = m_ws->addExam(run(), m_accented, eye(7.7, 7.8, 10), false, QTime(10, 5, 0));
    // The wizard's run stores its study with each exam (a worklist entry's, or its own).
    ExamStudy run1;
    storeExamStudy(m_ws->dm, first, run1);
    storeExamStudy(m_ws->dm, second, run1);
    m_ws->dm.PCommitDataBase();
    DicomIdentity id = identity();
    EXPECT_EQ(run1.studyUid, ownStudyUid(id, first)) << "a run's study is the one of its first exam";

    auto uids = [&](int exam, const DicomIdentity& identity) {
        QTemporaryDir out;
        const DicomExportFiles f = writeDicomExam(load(exam), identity, out.path());
        DcmFileFormat file;
        EXPECT_TRUE(file.loadFile(QFile::encodeName(f.topography).constData()).good());
        DcmDataset& ds = *file.getDataset();
        return QStringList{text(ds, DCM_StudyInstanceUID), text(ds, DCM_SeriesInstanceUID),
                           text(ds, DCM_SOPInstanceUID), text(ds, DCM_StudyID), text(ds, DCM_SeriesNumber)};
    };
    const QStringList a = uids(first, id), b = uids(second, id), c = uids(alone, id);
    EXPECT_EQ(a[0], b[0]) << "both eyes of one run: one study";
    EXPECT_EQ(a[3], b[3]) << "one Study ID";
    EXPECT_EQ(a[3], QString::number(first));
    EXPECT_NE(a[0], c[0]) << "an exam saved before studies were kept is a study of its own";
    EXPECT_NE(a[1], b[1]);
    EXPECT_EQ(uids(first, id), a) << "exported again: the same identifiers and numbers";

    // Another workstation of the clinic (its own serial) gives the same UIDs; another clinic's
    // database gives others.
    DicomIdentity otherStation = id;
    otherStation.deviceSerial = QStringLiteral("11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(uids(first, otherStation), a);
    DicomIdentity otherClinic = id;
    otherClinic.databaseId = QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    EXPECT_NE(uids(alone, otherClinic)[2], c[2]);
    DicomIdentity registered = id;
    registered.uidRoot = QStringLiteral("1.2.826.0.1.3680043.10.999");
    for (const QString& key : {QStringLiteral("map/1"), QStringLiteral("study/123456789")}) {
        const QString uid = dicomUid(registered, key);
        EXPECT_TRUE(uid.startsWith(registered.uidRoot + u'.'));
        EXPECT_LE(uid.size(), 64);
        static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*$"));
        EXPECT_TRUE(form.match(uid).hasMatch()) << uid.toStdString();
        DicomIdentity otherRegistered = registered;
        otherRegistered.databaseId = otherClinic.databaseId;
        EXPECT_NE(dicomUid(otherRegistered, key), uid) << "same root, another clinic";
    }
}

TEST(DicomPersonName, TheRegistryNameSplitsByTheLastNameRule)
{
    struct Row
    {
        const char* registry;
        const char* dicom;
    } rows[] = {
        {"José da Conceição Araújo", "Araújo^José da Conceição"},
        {"João Pereira Filho", "Pereira^João^^^Filho"},
        {"Dra. Ana Lúcia Prado", "Prado^Ana Lúcia^^Dra."},
        {"Xuxa", "Xuxa"},
        {"  Maria   Souza ", "Souza^Maria"},
        {"Ana^Maria\\Silva", "Silva^Ana Maria"},
        {"", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.registry);
        EXPECT_EQ(dicomPersonName(QString::fromUtf8(r.registry)), QString::fromUtf8(r.dicom));
    }
    EXPECT_EQ(registryNameFromDicom(QString::fromUtf8("Araújo^José da Conceição")),
              QString::fromUtf8("José da Conceição Araújo"));
    EXPECT_EQ(registryNameFromDicom(QStringLiteral("Pereira^Joao^^Dr.^Filho=ideographic")),
              QStringLiteral("Dr. Joao Pereira Filho"));
}

TEST_F(DicomExportTest, RefusalsNameWhatIsWrong)
{
    struct Row
    {
        const char* name;
        std::function<void()> action;
        const char* expected;
    } rows[] = {
        {"missing exam", [&] { load(9999); }, "não existe"},
        {"bad uid root",
         [&] {
             m_ws->setDicom(QStringLiteral("RAIZUID"), QStringLiteral("1.2.03"));
             identity();
         },
         "Raiz de UID inválida"},
        {"no database identity", [&] { dicomUid(DicomIdentity{}, QStringLiteral("map/1")); },
         "não tem identidade"},
        {"unconfigured PACS", [&] { sendToPacs(PacsPeer{}, {}); }, "não está configurado"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        try {
            r.action();
            ADD_FAILURE() << "accepted";
        } catch (const DicomExportError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(r.expected))) << e.text().toStdString();
        }
    }
}

// Run by the next test in a process of its own: this process's embedded database engine keeps
// the file it opened, so the command line could not open it beside the test.
TEST_F(DicomExportTest, DISABLED_WorkstationForTheCommandLine)
{
    const int exam = m_ws->addExam(run(), m_accented, eye(7.6, 7.95, 60), false, QTime(9, 41, 7));
    QFile code(qEnvironmentVariable("LUMETRA_EXPORT_WORKSTATION") + QStringLiteral("/exame.txt"));
    ASSERT_TRUE(code.open(QIODevice::WriteOnly));
    code.write(QByteArray::number(exam));
}

/// A workstation with one exam, made in a child process; its exam code.
QString commandLineWorkstation(const QString& dir)
{
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMETRA_EXPORT_WORKSTATION"), dir);
    setup.setProcessEnvironment(env);
    setup.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DicomExportTest.DISABLED_WorkstationForTheCommandLine")});
    EXPECT_TRUE(setup.waitForFinished(120000));
    EXPECT_EQ(setup.exitCode(), 0) << setup.readAllStandardOutput().toStdString();
    QFile codeFile(QDir(dir).filePath(QStringLiteral("exame.txt")));
    EXPECT_TRUE(codeFile.open(QIODevice::ReadOnly));
    return QString::fromLatin1(codeFile.readAll());
}

int cli(const QStringList& arguments, const QString& ini, QByteArray* json, QByteArray* err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
            arguments + QStringList{QStringLiteral("--ini"), ini});
    EXPECT_TRUE(p.waitForFinished(120000));
    *json = p.readAllStandardOutput();
    const QByteArray e = p.readAllStandardError();
    if (err)
        *err = e;
    return p.exitCode();
}

TEST(DicomCommandLine, ExportPrintsTheFilesWhateverTheSendingAndWritesBothCsvLayouts)
{
    ensureApplication();
    QTemporaryDir ws;
    const QString exam = commandLineWorkstation(ws.path());
    const QString ini = ws.filePath(QStringLiteral("VK1200.ini"));
    TBIniSettings settings;
    settings.setFileNameOverride(ini);
    const ClosedPort closedPort;
    const int closed = closedPort.port;
    for (const auto& [key, value] : {std::pair{"PACSAE", QStringLiteral("PACS_TESTE")},
                                     std::pair{"PACSHOST", QStringLiteral("127.0.0.1")},
                                     std::pair{"PACSPORTA", QString::number(closed)}})
        settings.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), QLatin1String(key), value);

    // A PACS that is not there: the command fails with the reason, and its JSON still names
    // the files it wrote and that none went.
    QByteArray json, err;
    EXPECT_EQ(cli({QStringLiteral("export"), QStringLiteral("dicom"), QStringLiteral("--exam"), exam,
                   QStringLiteral("--out"), ws.filePath(QStringLiteral("dicom")), QStringLiteral("--send")},
                  ini, &json, &err),
              1);
    const QJsonObject result = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(result.value(QStringLiteral("files")).toArray().size(), 2) << json.toStdString();
    EXPECT_EQ(result.value(QStringLiteral("sent")).toArray().size(), 0);
    EXPECT_EQ(result.value(QStringLiteral("notSent")).toArray().size(), 2);
    EXPECT_EQ(result.value(QStringLiteral("failure")).toString(), QStringLiteral("unreachable"));
    EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("não pode ser alcançado")))
        << err.toStdString();
    for (const QJsonValue& f : result.value(QStringLiteral("files")).toArray())
        EXPECT_TRUE(QFile::exists(f.toString()));

    // CSV: the spreadsheet layouts from export, the plain one from grid unless asked.
    struct Layout
    {
        const char* name;
        QStringList arguments;
        bool header;
        char separator;
    } layouts[] = {
        {"export csv (international)",
         {QStringLiteral("export"), QStringLiteral("csv"), QStringLiteral("--exam"), exam,
          QStringLiteral("--map"), QStringLiteral("3")},
         true,
         ','},
        {"export csv (Brazilian)",
         {QStringLiteral("export"), QStringLiteral("csv"), QStringLiteral("--exam"), exam,
          QStringLiteral("--map"), QStringLiteral("3"), QStringLiteral("--separador"), QStringLiteral(";")},
         true,
         ';'},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const QString csv = ws.filePath(QStringLiteral("grade.csv"));
        ASSERT_EQ(cli(l.arguments + QStringList{QStringLiteral("--out"), csv}, ini, &json, &err), 0)
            << err.toStdString();
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_EQ(lines.size(), 363); // header, titles, 360 meridians and the final line end
        const QString header = QString::fromLatin1(lines[0]);
        EXPECT_TRUE(header.startsWith(QStringLiteral("Mapa%1Eleva").arg(QChar::fromLatin1(l.separator))))
            << header.toStdString();
        EXPECT_TRUE(header.contains(QStringLiteral("Passo radial (mm)")));
        EXPECT_TRUE(header.contains(QStringLiteral("anti-hor"))) << "the meridian direction";
        const QList<QByteArray> fields = lines[2].trimmed().split(l.separator);
        EXPECT_EQ(fields.size(), 2 + 301);
        // The outermost samples have no value: empty fields, never "0.00".
        EXPECT_TRUE(fields.back().isEmpty()) << lines[2].right(40).toStdString();
        EXPECT_TRUE(fields[2].contains(l.separator == ';' ? ',' : '.'))
            << "decimal mark of " << fields[2].toStdString();
    }
}

} // namespace
