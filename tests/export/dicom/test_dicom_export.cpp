// Export of an exam measured by the simulated instrument: the DICOM objects read back with DCMTK
// (class, patient, laterality, dates, pixels and every required attribute of the object's
// modules), the same through lumetra-cli, the CSV grid, and a C-STORE round trip to storescp.
#include "InstrumentTestSupport.h"

#include "ConeLibrary.h"
#include "DatabaseSetup.h"
#include "ExamExport.h"
#include "UBExamFiles.h"
#include "UBIniSettings.h"
#include "UBJpeg.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"
#include "dicom/DicomSend.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QThread>


#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

using namespace lumetra;
using namespace lumetra::sim;
using namespace lumetra::sim::testing;

namespace {

const QString kPatientName = QString::fromUtf8("José da Conceição Araújo");

class DicomExportTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        ASSERT_TRUE(m_ws.isValid());
        m_root = qEnvironmentVariable("LUMETRA_EXPORT_WORKSTATION", m_ws.path());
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

        // A doctor, a patient with accents, and one measured exam of the left eye with its images.
        MedicoDados doctor;
        doctor.Nome = QStringLiteral("Dra. Ana Lúcia");
        const int doctorCode = TDMedicos(m_dm).InsertMedicos(doctor);
        PacienteDados patient;
        patient.Nome = kPatientName;
        patient.Sexo = QStringLiteral("M");
        patient.DataNascimento = QStringLiteral("05/03/1970");
        m_patient = TDPacientes(m_dm).InsertPacientes(patient, QDate(2026, 12, 1), 0);

        ModelEye eye = InstrumentTest::eye(7.6, 7.95, 60);
        ASSERT_TRUE(run().setEye(eye));
        const QByteArray central = run().capture(LUMETRA_EYE_LEFT);
        const ProcessedExam exam = run().process(central);
        ASSERT_EQ(exam.result, 1);
        m_exam = TDExames(m_dm).InsertExames(m_patient, doctorCode, QDate(2026, 12, 20), QTime(9, 41, 7), QStringLiteral("OS"),
                                             exam.indConf, QStringLiteral("T"), QString(), QString(), QString(), 32,
                                             QStringLiteral("4"));
        ExamFileContext ctx;
        ctx.examsDir = m_settings.examsDir();
        GravaArquivoD(ctx, m_patient, m_exam, exam.d);
        GravaArquivoM(ctx, m_patient, m_exam, exam.m);
        GravaArquivoA(ctx, m_patient, m_exam, exam.aneis, exam.centroX, exam.centroY, exam.aux);
        TDArquivos(m_dm).InsertArquivos(m_exam, TBJpeg::BitmapToJpeg(central, 90).data, QByteArray());
        m_truthK1 = 337.5 / 7.6;
        ASSERT_TRUE(m_cone.bind(QStringLiteral(LUMETRA_STAGE_DIR "/ViruZere.so")));
    }

    static QString text(DcmItem& item, const DcmTagKey& tag)
    {
        OFString value;
        item.findAndGetOFStringArray(tag, value);
        return QString::fromUtf8(value.c_str());
    }

    QTemporaryDir m_ws;
    QString m_root; ///< the workstation directory: a temporary one, or the parent test's
    QString m_ini;
    TBIniSettings m_settings;
    TDMPrincipal m_dm;
    ConeLibrary m_cone;
    int m_patient = 0, m_exam = 0;
    double m_truthK1 = 0;
};

/// Attributes the object's modules require (type 1 present and not empty, type 2 present).
struct Required
{
    const char* module;
    DcmTagKey tag;
    int type;
};

const Required kTopographyRequired[] = {
    {"SOP Common", DCM_SOPClassUID, 1},
    {"SOP Common", DCM_SOPInstanceUID, 1},
    {"SOP Common", DCM_SpecificCharacterSet, 1},
    {"Patient", DCM_PatientName, 2},
    {"Patient", DCM_PatientID, 2},
    {"Patient", DCM_PatientBirthDate, 2},
    {"Patient", DCM_PatientSex, 2},
    {"General Study", DCM_StudyInstanceUID, 1},
    {"General Study", DCM_StudyDate, 2},
    {"General Study", DCM_StudyTime, 2},
    {"General Study", DCM_ReferringPhysicianName, 2},
    {"General Study", DCM_StudyID, 2},
    {"General Study", DCM_AccessionNumber, 2},
    {"General Series", DCM_Modality, 1},
    {"General Series", DCM_SeriesInstanceUID, 1},
    {"General Series", DCM_SeriesNumber, 2},
    {"Frame of Reference", DCM_FrameOfReferenceUID, 1},
    {"Frame of Reference", DCM_PositionReferenceIndicator, 2},
    {"General Equipment", DCM_Manufacturer, 2},
    {"Enhanced General Equipment", DCM_ManufacturerModelName, 1},
    {"Enhanced General Equipment", DCM_DeviceSerialNumber, 1},
    {"Enhanced General Equipment", DCM_SoftwareVersions, 1},
    {"General Image", DCM_InstanceNumber, 2},
    {"General Image", DCM_ContentDate, 1},
    {"General Image", DCM_ContentTime, 1},
    {"Image Pixel", DCM_SamplesPerPixel, 1},
    {"Image Pixel", DCM_PhotometricInterpretation, 1},
    {"Image Pixel", DCM_Rows, 1},
    {"Image Pixel", DCM_Columns, 1},
    {"Image Pixel", DCM_BitsAllocated, 1},
    {"Image Pixel", DCM_BitsStored, 1},
    {"Image Pixel", DCM_HighBit, 1},
    {"Image Pixel", DCM_PixelRepresentation, 1},
    {"Image Pixel", DCM_PixelData, 1},
    {"Palette Color Lookup Table", DCM_RedPaletteColorLookupTableDescriptor, 1},
    {"Palette Color Lookup Table", DCM_GreenPaletteColorLookupTableDescriptor, 1},
    {"Palette Color Lookup Table", DCM_BluePaletteColorLookupTableDescriptor, 1},
    {"Palette Color Lookup Table", DCM_RedPaletteColorLookupTableData, 1},
    {"Palette Color Lookup Table", DCM_GreenPaletteColorLookupTableData, 1},
    {"Palette Color Lookup Table", DCM_BluePaletteColorLookupTableData, 1},
    {"Ocular Region Imaged", DCM_ImageLaterality, 1},
    {"Ocular Region Imaged", DCM_AnatomicRegionSequence, 1},
    {"Corneal Topography Map Image", DCM_ImageType, 1},
    {"Corneal Topography Map Image", DCM_AcquisitionDateTime, 1},
    {"Corneal Topography Map Image", DCM_PixelSpacing, 1},
    {"Corneal Topography Map Image", DCM_CornealTopographySurface, 1},
    {"Corneal Topography Map Image", DCM_CornealVertexLocation, 1},
    {"Corneal Topography Map Image", DCM_PupilCentroidXCoordinate, 2},
    {"Corneal Topography Map Image", DCM_PupilCentroidYCoordinate, 2},
    {"Corneal Topography Map Image", DCM_EquivalentPupilRadius, 2},
    {"Corneal Topography Map Image", DCM_CornealTopographyMapTypeCodeSequence, 1},
    {"Corneal Topography Map Image", DCM_BurnedInAnnotation, 1},
    {"Corneal Topography Map Image", DCM_LossyImageCompression, 1},
    {"Corneal Topography Map Analysis", DCM_SteepKeratometricAxisSequence, 1},
    {"Corneal Topography Map Analysis", DCM_FlatKeratometricAxisSequence, 1},
    {"Corneal Topography Map Analysis", DCM_AverageCornealPower, 2},
};

const Required kPhotographRequired[] = {
    {"SOP Common", DCM_SOPClassUID, 1},     {"SOP Common", DCM_SOPInstanceUID, 1},
    {"Patient", DCM_PatientName, 2},        {"Patient", DCM_PatientID, 2},
    {"General Study", DCM_StudyInstanceUID, 1}, {"General Series", DCM_SeriesInstanceUID, 1},
    {"General Series", DCM_Modality, 1},    {"SC Equipment", DCM_ConversionType, 1},
    {"Image Pixel", DCM_Rows, 1},           {"Image Pixel", DCM_Columns, 1},
    {"Image Pixel", DCM_PhotometricInterpretation, 1}, {"Image Pixel", DCM_PixelData, 1},
};

void expectRequired(DcmDataset& ds, const Required* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const Required& r = rows[i];
        SCOPED_TRACE(std::string(r.module) + " " + DcmTag(r.tag).getTagName());
        DcmElement* element = nullptr;
        ASSERT_TRUE(ds.findAndGetElement(r.tag, element).good()) << "missing";
        if (r.type == 1) {
            EXPECT_GT(element->getLength(), 0u) << "type 1 attribute is empty";
        }
    }
}

TEST_F(DicomExportTest, TopographyAndPhotographReadBackWithEveryRequiredAttribute)
{
    const DicomIdentity identity = dicomIdentityFromSettings(m_settings);
    EXPECT_FALSE(identity.installationId.isEmpty());
    QTemporaryDir out;
    const DicomExportFiles files =
        writeDicomExam(loadExamForExport(m_dm, m_exam, m_settings, &m_cone), identity, out.path());

    DcmFileFormat map;
    ASSERT_TRUE(map.loadFile(QFile::encodeName(files.topography).constData()).good());
    DcmDataset& ds = *map.getDataset();
    expectRequired(ds, kTopographyRequired, std::size(kTopographyRequired));
    EXPECT_EQ(text(ds, DCM_SOPClassUID), QLatin1String(UID_CornealTopographyMapStorage));
    EXPECT_EQ(text(ds, DCM_SpecificCharacterSet), QStringLiteral("ISO_IR 192"));
    EXPECT_EQ(text(ds, DCM_PatientName), kPatientName) << "accents round-trip in UTF-8";
    EXPECT_EQ(text(ds, DCM_PatientID), QString::number(m_patient));
    EXPECT_EQ(text(ds, DCM_PatientBirthDate), QStringLiteral("19700305"));
    EXPECT_EQ(text(ds, DCM_PatientSex), QStringLiteral("M"));
    EXPECT_EQ(text(ds, DCM_ImageLaterality), QStringLiteral("L"));
    EXPECT_EQ(text(ds, DCM_StudyDate), QStringLiteral("20261220"));
    EXPECT_EQ(text(ds, DCM_AcquisitionDateTime), QStringLiteral("20261220094107"));
    EXPECT_EQ(text(ds, DCM_Modality), QStringLiteral("OPM"));
    EXPECT_EQ(text(ds, DCM_PhotometricInterpretation), QStringLiteral("PALETTE COLOR"));
    EXPECT_EQ(text(ds, DCM_Rows), QString::number(kDicomMapSize_px));
    EXPECT_EQ(text(ds, DCM_Columns), QString::number(kDicomMapSize_px));
    EXPECT_EQ(text(ds, DCM_ReferringPhysicianName), QString::fromUtf8("Dra. Ana Lúcia"));

    // The steep keratometry is the exam's own, within the instrument's accuracy.
    DcmItem* steep = nullptr;
    ASSERT_TRUE(ds.findAndGetSequenceItem(DCM_SteepKeratometricAxisSequence, steep).good());
    Float64 k1 = 0, axis = 0;
    steep->findAndGetFloat64(DCM_KeratometricPower, k1);
    steep->findAndGetFloat64(DCM_KeratometricAxis, axis);
    EXPECT_NEAR(k1, m_truthK1, 0.05);
    EXPECT_NEAR(axis, 60, 1);

    // The pixels are palette indices: most of the disc has a value, the corners none.
    const Uint8* pixels = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(ds.findAndGetUint8Array(DCM_PixelData, pixels, &count).good());
    ASSERT_EQ(count, unsigned(kDicomMapSize_px * kDicomMapSize_px));
    EXPECT_EQ(pixels[0], 0);
    EXPECT_GT(pixels[(kDicomMapSize_px / 2) * kDicomMapSize_px + kDicomMapSize_px / 2], 0);

    ASSERT_FALSE(files.photograph.isEmpty());
    DcmFileFormat photo;
    ASSERT_TRUE(photo.loadFile(QFile::encodeName(files.photograph).constData()).good());
    expectRequired(*photo.getDataset(), kPhotographRequired, std::size(kPhotographRequired));
    EXPECT_EQ(text(*photo.getDataset(), DCM_StudyInstanceUID), text(ds, DCM_StudyInstanceUID)) << "same study";
    EXPECT_NE(text(*photo.getDataset(), DCM_SeriesInstanceUID), text(ds, DCM_SeriesInstanceUID));

    // Exporting again gives the same identifiers: a PACS keeps one copy.
    QTemporaryDir again;
    const DicomExportFiles second = writeDicomExam(loadExamForExport(m_dm, m_exam, m_settings, &m_cone),
                                                   dicomIdentityFromSettings(m_settings), again.path());
    DcmFileFormat map2;
    ASSERT_TRUE(map2.loadFile(QFile::encodeName(second.topography).constData()).good());
    EXPECT_EQ(text(*map2.getDataset(), DCM_SOPInstanceUID), text(ds, DCM_SOPInstanceUID));

    // DCMTK's own dump reads the file whole.
    QProcess dump;
    dump.start(QStringLiteral("dcmdump"), {QStringLiteral("-q"), files.topography});
    ASSERT_TRUE(dump.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    EXPECT_TRUE(dump.readAllStandardOutput().contains("CornealTopographyMapStorage"));
}

TEST_F(DicomExportTest, RefusalsNameWhatIsWrong)
{
    struct Row
    {
        const char* name;
        std::function<void()> action;
        const char* expected;
    } rows[] = {
        {"missing exam", [&] { loadExamForExport(m_dm, 9999, m_settings, &m_cone); }, "não existe"},
        {"bad uid root",
         [&] {
             m_settings.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), QStringLiteral("RAIZUID"),
                                   QStringLiteral("1.2.03"));
             dicomIdentityFromSettings(m_settings);
         },
         "Raiz de UID inválida"},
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
    EXPECT_TRUE(isValidUidRoot(QStringLiteral("2.25")));
    EXPECT_TRUE(isValidUidRoot(QStringLiteral("1.2.840.10008")));
    EXPECT_FALSE(isValidUidRoot(QStringLiteral("1..2")));
    EXPECT_FALSE(isValidUidRoot(QStringLiteral("1.2.")));
}

/// A free port on loopback (closed again for the peer to take).
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Run by the next test in a process of its own: this process's embedded database engine keeps
// the file it opened, so the command line could not open it beside the test.
TEST_F(DicomExportTest, DISABLED_WorkstationForTheCommandLine)
{
    QFile code(m_root + QStringLiteral("/exame.txt"));
    ASSERT_TRUE(code.open(QIODevice::WriteOnly));
    code.write(QByteArray::number(m_exam));
}

TEST_F(DicomExportTest, CommandLineExportsSendsToStorescpOnLoopbackAndWritesCsv)
{
    QTemporaryDir ws;
    QProcess setup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMETRA_EXPORT_WORKSTATION"), ws.path());
    setup.setProcessEnvironment(env);
    setup.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DicomExportTest.DISABLED_WorkstationForTheCommandLine")});
    ASSERT_TRUE(setup.waitForFinished(120000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardOutput().toStdString();
    QFile codeFile(ws.filePath(QStringLiteral("exame.txt")));
    ASSERT_TRUE(codeFile.open(QIODevice::ReadOnly));
    const QString exam = QString::fromLatin1(codeFile.readAll());
    const QString ini = ws.filePath(QStringLiteral("VK1200.ini"));

    QTemporaryDir received;
    const int port = freePort();
    QProcess peer;
    peer.start(QStringLiteral("storescp"),
               {QStringLiteral("-aet"), QStringLiteral("PACS_TESTE"), QStringLiteral("-od"), received.path(),
                QString::number(port)});
    if (!peer.waitForStarted(10000))
        GTEST_SKIP() << "storescp (dcmtk) not installed";
    QThread::msleep(500);
    TBIniSettings settings;
    settings.setFileNameOverride(ini);
    for (const auto& [key, value] : {std::pair{"PACSAE", "PACS_TESTE"}, std::pair{"PACSHOST", "127.0.0.1"}})
        settings.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), QLatin1String(key), QLatin1String(value));
    settings.WriteValue(QStringLiteral("Str"), QStringLiteral("DICOM"), QStringLiteral("PACSPORTA"), QString::number(port));

    auto cli = [&](const QStringList& arguments, QByteArray* output) {
        QProcess p;
        p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), arguments + QStringList{QStringLiteral("--ini"), ini});
        EXPECT_TRUE(p.waitForFinished(120000));
        // Standard output first (the JSON), then what the command said on standard error.
        const QByteArray json = p.readAllStandardOutput();
        *output = json + '\n' + p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out;
    EXPECT_EQ(cli({QStringLiteral("export"), QStringLiteral("dicom"), QStringLiteral("--exam"), exam, QStringLiteral("--out"),
                   ws.filePath(QStringLiteral("dicom")), QStringLiteral("--send")},
                  &out),
              0)
        << out.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(out.left(out.indexOf('\n'))).object();
    EXPECT_EQ(result.value(QStringLiteral("files")).toArray().size(), 2);
    EXPECT_TRUE(result.value(QStringLiteral("sent")).toBool());
    QThread::msleep(300);
    EXPECT_EQ(QDir(received.path()).entryList(QDir::Files).size(), 2) << "storescp received both objects";
    peer.kill();
    peer.waitForFinished(5000);

    // A PACS that is not there: the export fails with the reason, the files are still written.
    EXPECT_EQ(cli({QStringLiteral("export"), QStringLiteral("dicom"), QStringLiteral("--exam"), exam, QStringLiteral("--out"),
                   ws.filePath(QStringLiteral("dicom2")), QStringLiteral("--send")},
                  &out),
              1);
    EXPECT_TRUE(out.contains("Envio ao PACS")) << out.toStdString();
    EXPECT_EQ(cli({QStringLiteral("export"), QStringLiteral("dicom"), QStringLiteral("--exam"), QStringLiteral("999"),
                   QStringLiteral("--out"), ws.filePath(QStringLiteral("dicom3"))},
                  &out),
              1);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("não existe"))) << out.toStdString();

    const QString csv = ws.filePath(QStringLiteral("grade.csv"));
    EXPECT_EQ(cli({QStringLiteral("export"), QStringLiteral("csv"), QStringLiteral("--exam"), exam, QStringLiteral("--map"),
                   QStringLiteral("1"), QStringLiteral("--out"), csv},
                  &out),
              0)
        << out.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines.size(), 361); // 360 lines and the final line end
    EXPECT_EQ(lines.front().split(',').size(), 301);
}

} // namespace
