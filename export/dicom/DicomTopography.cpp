#include "dicom/DicomTopography.h"

#include "ColourScale.h"
#include "KeratoconusIndices.h"
#include "MapRenderer.h"
#include "PolarGrid.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QUuid>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrfl.h>
#include <dcmtk/dcmdata/dcvrus.h>

#include <cmath>
#include <vector>

namespace lumetra {

namespace {

/// A 128-bit number as decimal digits (for the "2.25" UUID form).
QString decimalOf(const QByteArray& bytes16)
{
    // Long division of the big-endian 128-bit value by 10.
    std::vector<unsigned> digits(bytes16.begin(), bytes16.end());
    for (unsigned& d : digits)
        d &= 0xff;
    QString out;
    bool nonZero = true;
    while (nonZero) {
        unsigned remainder = 0;
        nonZero = false;
        for (unsigned& d : digits) {
            const unsigned value = (remainder << 8) | d;
            d = value / 10;
            remainder = value % 10;
            nonZero = nonZero || d != 0;
        }
        out.prepend(QChar(u'0' + remainder));
    }
    return out;
}

void check(const OFCondition& status, const char* what)
{
    if (status.bad())
        throw DicomExportError(QStringLiteral("Não foi possível montar o objeto DICOM (%1): %2")
                                   .arg(QLatin1String(what), QString::fromLatin1(status.text())));
}

void put(DcmItem& item, const DcmTagKey& tag, const QString& text)
{
    check(item.putAndInsertString(tag, text.toUtf8().constData()), DcmTag(tag).getTagName());
}

void putEmpty(DcmItem& item, const DcmTagKey& tag)
{
    check(item.insertEmptyElement(tag), DcmTag(tag).getTagName());
}

/// An FL attribute (single precision), one or more values.
void putFloat(DcmItem& item, const DcmTagKey& tag, std::initializer_list<double> values)
{
    auto* element = new DcmFloatingPointSingle(DcmTag(tag, EVR_FL));
    std::vector<Float32> v;
    for (double d : values)
        v.push_back(static_cast<Float32>(d));
    check(element->putFloat32Array(v.data(), unsigned(v.size())), DcmTag(tag).getTagName());
    check(item.insert(element, true), DcmTag(tag).getTagName());
}

/// An FD attribute (double precision).
void putDouble(DcmItem& item, const DcmTagKey& tag, double value)
{
    check(item.putAndInsertFloat64(tag, value), DcmTag(tag).getTagName());
}

DcmItem& newItem(DcmItem& parent, const DcmTagKey& sequence)
{
    DcmItem* item = nullptr;
    check(parent.findOrCreateSequenceItem(sequence, item, -2), DcmTag(sequence).getTagName());
    return *item;
}

void putCode(DcmItem& parent, const DcmTagKey& sequence, const char* value, const char* scheme, const char* meaning)
{
    DcmItem& code = newItem(parent, sequence);
    put(code, DCM_CodeValue, QString::fromLatin1(value));
    put(code, DCM_CodingSchemeDesignator, QString::fromLatin1(scheme));
    put(code, DCM_CodeMeaning, QString::fromLatin1(meaning));
}

QString dicomDate(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString dicomTime(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("HHmmss")) : QString();
}

/// Patient, study, series and equipment: what both objects share.
void putCommon(DcmItem& ds, const TopographyExportInput& exam, const DicomIdentity& id, const QString& modality,
               const QString& seriesKey, int seriesNumber)
{
    put(ds, DCM_SpecificCharacterSet, QStringLiteral("ISO_IR 192"));
    // One name field: the whole name is the family-name component (the registry keeps no parts).
    put(ds, DCM_PatientName, exam.patientName.trimmed().replace(u'^', u' '));
    put(ds, DCM_PatientID, QString::number(exam.patientCode));
    put(ds, DCM_PatientBirthDate, dicomDate(exam.birthDate));
    put(ds, DCM_PatientSex, exam.sex == QLatin1String("M") || exam.sex == QLatin1String("F") ? exam.sex : QString());

    put(ds, DCM_StudyInstanceUID,
        dicomUid(id, QStringLiteral("study/%1/%2").arg(exam.patientCode).arg(dicomDate(exam.date))));
    put(ds, DCM_StudyDate, dicomDate(exam.date));
    put(ds, DCM_StudyTime, dicomTime(exam.time));
    put(ds, DCM_ReferringPhysicianName, exam.doctorName.trimmed().replace(u'^', u' '));
    put(ds, DCM_StudyID, QString::number(exam.examCode).right(16));
    putEmpty(ds, DCM_AccessionNumber);
    put(ds, DCM_StudyDescription, QStringLiteral("Topografia corneana"));

    put(ds, DCM_Modality, modality);
    put(ds, DCM_SeriesInstanceUID, dicomUid(id, seriesKey));
    put(ds, DCM_SeriesNumber, QString::number(seriesNumber));
    put(ds, DCM_Laterality, exam.eye == QLatin1String("OD") ? QStringLiteral("R") : QStringLiteral("L"));

    put(ds, DCM_Manufacturer, QStringLiteral("Lumetra"));
    put(ds, DCM_ManufacturerModelName, QStringLiteral("Topógrafo de Placido"));
    put(ds, DCM_DeviceSerialNumber, id.installationId.isEmpty() ? QStringLiteral("0") : id.installationId.left(64));
    put(ds, DCM_SoftwareVersions, id.softwareVersion.isEmpty() ? QStringLiteral("1") : id.softwareVersion);
    put(ds, DCM_StationName, id.stationName.left(16));
    if (!id.institution.isEmpty())
        put(ds, DCM_InstitutionName, id.institution.left(64));

    put(ds, DCM_ContentDate, dicomDate(exam.date));
    put(ds, DCM_ContentTime, dicomTime(exam.time));
    put(ds, DCM_AcquisitionDateTime, dicomDate(exam.date) + dicomTime(exam.time));
    put(ds, DCM_InstanceNumber, QStringLiteral("1"));
    putEmpty(ds, DCM_PatientOrientation);
    put(ds, DCM_ImageLaterality, exam.eye == QLatin1String("OD") ? QStringLiteral("R") : QStringLiteral("L"));
    putCode(ds, DCM_AnatomicRegionSequence, "28726007", "SCT", "Cornea");
}

void save(DcmFileFormat& file, const QString& path)
{
    const QString temporary = path + QStringLiteral(".tmp");
    QFile::remove(temporary);
    const OFCondition status =
        file.saveFile(QFile::encodeName(temporary).constData(), EXS_LittleEndianExplicit, EET_ExplicitLength,
                      EGL_recalcGL, EPD_noChange, 0, 0, EWM_fileformat);
    if (status.bad()) {
        QFile::remove(temporary);
        throw DicomExportError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, QString::fromLatin1(status.text())));
    }
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw DicomExportError(QStringLiteral("Não foi possível gravar %1.").arg(path));
    }
}

} // namespace

QString dicomUid(const DicomIdentity& identity, const QString& key)
{
    const QString root = identity.uidRoot.trimmed();
    if (root.isEmpty() || root == QLatin1String("2.25")) {
        // A name-based UUID (SHA-1, version 5 layout) of the installation and the key.
        QByteArray hash = QCryptographicHash::hash((identity.installationId + u'/' + key).toUtf8(),
                                                   QCryptographicHash::Sha1)
                              .left(16);
        hash[6] = char((hash[6] & 0x0f) | 0x50);
        hash[8] = char((hash[8] & 0x3f) | 0x80);
        return QStringLiteral("2.25.") + decimalOf(hash);
    }
    // A registered root: the key's hash as one decimal component, kept within 64 characters.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).left(8);
    quint64 n = 0;
    for (char c : hash)
        n = (n << 8) | quint8(c);
    QString uid = root + u'.' + QString::number(n);
    return uid.left(64);
}

DicomExportFiles writeDicomExam(const TopographyExportInput& exam, const DicomIdentity& identity, const QString& outDir)
{
    if (exam.eye != QLatin1String("OD") && exam.eye != QLatin1String("OS"))
        throw DicomExportError(QStringLiteral("O exame %1 não tem olho válido (\"%2\").").arg(exam.examCode).arg(exam.eye));
    if (!(exam.mmPerUnit > 0))
        throw DicomExportError(QStringLiteral("Fator de correção inválido."));
    if (!QDir().mkpath(outDir))
        throw DicomExportError(QStringLiteral("Não foi possível criar o diretório %1.").arg(outDir));

    const mapdraw::PolarGrid grid =
        mapdraw::PolarGrid::fromPowerGrid([&](int i, int k) { return exam.axial[i][k]; });
    if (grid.range().empty)
        throw DicomExportError(QStringLiteral("O exame %1 não tem mapa axial para exportar.").arg(exam.examCode));

    DicomExportFiles files;
    const QString examKey = QString::number(exam.examCode);

    // ---- Corneal Topography Map: the axial map on the absolute scale, one palette index a band.
    {
        const QSize size(kDicomMapSize_px, kDicomMapSize_px);
        const mapdraw::ColourScale scale = mapdraw::ColourScale::absolute(mapdraw::Quantity::Power_D);
        const mapdraw::MapFrame frame =
            mapdraw::MapFrame::fit(QRectF(QPointF(0, 0), QSizeF(size)), mapdraw::displayRadius_units(grid, exam.mmPerUnit));
        const QImage picture = mapdraw::renderColourMap(grid, scale, size, frame, Qt::white)
                                   .convertToFormat(QImage::Format_RGB32);
        // Index 0: no value (white); 1..n: the scale's bands, coldest first.
        QHash<QRgb, Uint8> index;
        std::vector<Uint16> red{0xffff}, green{0xffff}, blue{0xffff};
        for (int b = 0; b < scale.bandCount(); ++b) {
            const QColor c = scale.colour(b);
            index.insert(c.rgb(), Uint8(b + 1));
            red.push_back(Uint16(c.red() * 257));
            green.push_back(Uint16(c.green() * 257));
            blue.push_back(Uint16(c.blue() * 257));
        }
        std::vector<Uint8> pixels(size_t(size.width()) * size_t(size.height()));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                pixels[size_t(y) * size_t(size.width()) + size_t(x)] = index.value(picture.pixel(x, y), 0);

        DcmFileFormat file;
        DcmDataset& ds = *file.getDataset();
        put(ds, DCM_SOPClassUID, QString::fromLatin1(UID_CornealTopographyMapStorage));
        put(ds, DCM_SOPInstanceUID, dicomUid(identity, QStringLiteral("map/") + examKey));
        putCommon(ds, exam, identity, QStringLiteral("OPM"), QStringLiteral("series/map/") + examKey, 1);
        put(ds, DCM_FrameOfReferenceUID, dicomUid(identity, QStringLiteral("frame/") + examKey));
        putEmpty(ds, DCM_PositionReferenceIndicator);
        put(ds, DCM_ImageType, QStringLiteral("DERIVED\\PRIMARY"));
        put(ds, DCM_BurnedInAnnotation, QStringLiteral("NO"));
        put(ds, DCM_LossyImageCompression, QStringLiteral("00"));

        check(ds.putAndInsertUint16(DCM_SamplesPerPixel, 1), "SamplesPerPixel");
        put(ds, DCM_PhotometricInterpretation, QStringLiteral("PALETTE COLOR"));
        check(ds.putAndInsertUint16(DCM_Rows, Uint16(size.height())), "Rows");
        check(ds.putAndInsertUint16(DCM_Columns, Uint16(size.width())), "Columns");
        check(ds.putAndInsertUint16(DCM_BitsAllocated, 8), "BitsAllocated");
        check(ds.putAndInsertUint16(DCM_BitsStored, 8), "BitsStored");
        check(ds.putAndInsertUint16(DCM_HighBit, 7), "HighBit");
        check(ds.putAndInsertUint16(DCM_PixelRepresentation, 0), "PixelRepresentation");
        const double spacing_mm = exam.mmPerUnit / frame.pixelsPerUnit;
        const QString spacing = QString::number(spacing_mm, 'g', 8);
        put(ds, DCM_PixelSpacing, spacing + u'\\' + spacing);
        const Uint16 entries = Uint16(red.size());
        for (const auto& [descriptor, data, values] :
             {std::tuple{DCM_RedPaletteColorLookupTableDescriptor, DCM_RedPaletteColorLookupTableData, &red},
              std::tuple{DCM_GreenPaletteColorLookupTableDescriptor, DCM_GreenPaletteColorLookupTableData, &green},
              std::tuple{DCM_BluePaletteColorLookupTableDescriptor, DCM_BluePaletteColorLookupTableData, &blue}}) {
            // The descriptor's VR is "US or SS" in the dictionary: unsigned here (first entry 0).
            auto* element = new DcmUnsignedShort(DcmTag(descriptor, EVR_US));
            const Uint16 values3[3] = {entries, 0, 16};
            check(element->putUint16Array(values3, 3), "PaletteDescriptor");
            check(ds.insert(element, true), "PaletteDescriptor");
            check(ds.putAndInsertUint16Array(data, values->data(), unsigned(values->size())), "PaletteData");
        }
        check(ds.putAndInsertUint8Array(DCM_PixelData, pixels.data(), unsigned(pixels.size())), "PixelData");

        // What kind of map and instrument this is, where the vertex lies, and the keratometry.
        put(ds, DCM_CornealTopographySurface, QStringLiteral("A"));
        putFloat(ds, DCM_CornealVertexLocation, {frame.centre_px.x(), frame.centre_px.y()});
        putEmpty(ds, DCM_PupilCentroidXCoordinate);
        putEmpty(ds, DCM_PupilCentroidYCoordinate);
        putEmpty(ds, DCM_EquivalentPupilRadius);
        putCode(ds, DCM_CornealTopographyMapTypeCodeSequence, "111940", "DCM", "Corneal axial power map");
        putCode(ds, DCM_AcquisitionDeviceTypeCodeSequence, "111946", "DCM", "Reflection-based corneal topographer");
        if (exam.keratometryValid) {
            const TDadosCeratometria& k = exam.keratometry;
            DcmItem& steep = newItem(ds, DCM_SteepKeratometricAxisSequence);
            putDouble(steep, DCM_KeratometricPower, k.K1);
            putDouble(steep, DCM_KeratometricAxis, k.eixoCurvo);
            DcmItem& flat = newItem(ds, DCM_FlatKeratometricAxisSequence);
            putDouble(flat, DCM_KeratometricPower, k.K2);
            putDouble(flat, DCM_KeratometricAxis, k.eixoPlano % 180);
            DcmItem& cylinder = newItem(ds, DCM_SimulatedKeratometricCylinderSequence);
            putDouble(cylinder, DCM_KeratometricPower, k.deltaK);
            putDouble(cylinder, DCM_KeratometricAxis, k.eixoCurvo);
            putFloat(ds, DCM_AverageCornealPower, {0.5 * (k.K1 + k.K2)});
            const KeratoconusIndices indices = computeKeratoconusIndices(exam.axial, nullptr, k, exam.mmPerUnit);
            if (indices.valid)
                putFloat(ds, DCM_CornealISValue, {indices.IS_D});
        }
        if (exam.maxCurvature_D > 0) {
            DcmItem& max = newItem(ds, DCM_MaximumCornealCurvatureSequence);
            putFloat(max, DCM_MaximumCornealCurvature, {exam.maxCurvature_D});
        }
        files.topography = QDir(outDir).filePath(examKey + QStringLiteral("-mapa.dcm"));
        save(file, files.topography);
    }

    // ---- The central capture, as the camera saw it.
    if (!exam.central.isNull()) {
        const QImage grey = exam.central.convertToFormat(QImage::Format_Grayscale8);
        std::vector<Uint8> pixels(size_t(grey.width()) * size_t(grey.height()));
        for (int y = 0; y < grey.height(); ++y)
            std::memcpy(pixels.data() + size_t(y) * size_t(grey.width()), grey.constScanLine(y), size_t(grey.width()));

        DcmFileFormat file;
        DcmDataset& ds = *file.getDataset();
        put(ds, DCM_SOPClassUID, QString::fromLatin1(UID_SecondaryCaptureImageStorage));
        put(ds, DCM_SOPInstanceUID, dicomUid(identity, QStringLiteral("photo/") + examKey));
        putCommon(ds, exam, identity, QStringLiteral("OP"), QStringLiteral("series/photo/") + examKey, 2);
        put(ds, DCM_ConversionType, QStringLiteral("DV"));
        put(ds, DCM_ImageType, QStringLiteral("ORIGINAL\\PRIMARY"));
        check(ds.putAndInsertUint16(DCM_SamplesPerPixel, 1), "SamplesPerPixel");
        put(ds, DCM_PhotometricInterpretation, QStringLiteral("MONOCHROME2"));
        check(ds.putAndInsertUint16(DCM_Rows, Uint16(grey.height())), "Rows");
        check(ds.putAndInsertUint16(DCM_Columns, Uint16(grey.width())), "Columns");
        check(ds.putAndInsertUint16(DCM_BitsAllocated, 8), "BitsAllocated");
        check(ds.putAndInsertUint16(DCM_BitsStored, 8), "BitsStored");
        check(ds.putAndInsertUint16(DCM_HighBit, 7), "HighBit");
        check(ds.putAndInsertUint16(DCM_PixelRepresentation, 0), "PixelRepresentation");
        check(ds.putAndInsertUint8Array(DCM_PixelData, pixels.data(), unsigned(pixels.size())), "PixelData");
        files.photograph = QDir(outDir).filePath(examKey + QStringLiteral("-imagem.dcm"));
        save(file, files.photograph);
    }
    return files;
}

} // namespace lumetra
