#include "dicom/DicomTopography.h"

#include "ColourScale.h"
#include "KeratoconusIndices.h"
#include "MapRenderer.h"
#include "PolarGrid.h"
#include "dicom/DicomPersonName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointF>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrfl.h>
#include <dcmtk/dcmdata/dcvrus.h>

#include <cmath>
#include <cstdio>
#include <cstring>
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
    if (status.good())
        return;
    qWarning("DICOM object, %s: %s", what, status.text());
    throw DicomExportError(
        QStringLiteral("Não foi possível montar o objeto DICOM (%1). Exporte novamente; se persistir, "
                       "entre em contato com a assistência técnica.")
            .arg(QLatin1String(what)));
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

void putCode(DcmItem& parent, const DcmTagKey& sequence, const char* value, const char* scheme,
             const char* meaning)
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

QString laterality(const TopographyExportInput& exam)
{
    return exam.eye == QLatin1String("OD") ? QStringLiteral("R") : QStringLiteral("L");
}

/// Anatomic Region "Eye" with the eye's laterality as its modifier.
void putEyeRegion(DcmItem& ds, const TopographyExportInput& exam)
{
    DcmItem& region = newItem(ds, DCM_AnatomicRegionSequence);
    put(region, DCM_CodeValue, QStringLiteral("81745001"));
    put(region, DCM_CodingSchemeDesignator, QStringLiteral("SCT"));
    put(region, DCM_CodeMeaning, QStringLiteral("Eye"));
    if (exam.eye == QLatin1String("OD"))
        putCode(region, DCM_AnatomicRegionModifierSequence, "24028007", "SCT", "Right");
    else
        putCode(region, DCM_AnatomicRegionModifierSequence, "7771000", "SCT", "Left");
}

/// The ophthalmic acquisition parameters: the instrument measures none of them, so each is
/// present and empty, as its type 2 allows.
void putAcquisitionParameters(DcmItem& ds)
{
    for (const DcmTagKey& tag : {DCM_PatientEyeMovementCommanded, DCM_HorizontalFieldOfView,
                                 DCM_EmmetropicMagnification, DCM_IntraOcularPressure, DCM_PupilDilated})
        putEmpty(ds, tag);
    check(ds.insertEmptyElement(DCM_RefractiveStateSequence), "RefractiveStateSequence");
    check(ds.insertEmptyElement(DCM_AcquisitionContextSequence), "AcquisitionContextSequence");
}

/// Patient, study, series and equipment: what both objects share.
void putCommon(DcmItem& ds, const TopographyExportInput& exam, const DicomIdentity& id,
               const QString& modality, const QString& seriesKey, int seriesNumber)
{
    put(ds, DCM_SpecificCharacterSet, QStringLiteral("ISO_IR 192"));
    put(ds, DCM_PatientName, dicomPersonName(exam.patientName));
    put(ds, DCM_PatientID,
        exam.worklistPatientId.trimmed().isEmpty() ? QString::number(exam.patientCode)
                                                   : exam.worklistPatientId.trimmed().left(64));
    put(ds, DCM_PatientBirthDate, dicomDate(exam.birthDate));
    put(ds, DCM_PatientSex,
        exam.sex == QLatin1String("M") || exam.sex == QLatin1String("F") ? exam.sex : QString());

    put(ds, DCM_StudyInstanceUID, exam.studyUid.isEmpty() ? ownStudyUid(id, exam.examCode) : exam.studyUid);
    put(ds, DCM_StudyDate, dicomDate(exam.date));
    put(ds, DCM_StudyTime, dicomTime(exam.time));
    put(ds, DCM_ReferringPhysicianName, dicomPersonName(exam.doctorName));
    put(ds, DCM_StudyID,
        QString::number(exam.studyFirstExam > 0 ? exam.studyFirstExam : exam.examCode).right(16));
    put(ds, DCM_AccessionNumber, exam.accession.left(16));
    put(ds, DCM_StudyDescription,
        exam.procedure.isEmpty() ? QStringLiteral("Topografia corneana") : exam.procedure.left(64));
    if (!exam.accession.isEmpty() || !exam.procedure.isEmpty()) {
        DcmItem& request = newItem(ds, DCM_RequestAttributesSequence);
        if (!exam.accession.isEmpty())
            put(request, DCM_AccessionNumber, exam.accession.left(16));
        if (!exam.procedure.isEmpty())
            put(request, DCM_RequestedProcedureDescription, exam.procedure.left(64));
    }

    // Image Laterality says the eye; the series-level Laterality is left out beside it.
    put(ds, DCM_Modality, modality);
    put(ds, DCM_SeriesInstanceUID, dicomUid(id, seriesKey));
    put(ds, DCM_SeriesNumber, QString::number(seriesNumber));
    put(ds, DCM_SeriesDate, dicomDate(exam.date));
    put(ds, DCM_SeriesTime, dicomTime(exam.time));

    put(ds, DCM_Manufacturer, QStringLiteral("Lumetra"));
    put(ds, DCM_ManufacturerModelName, QStringLiteral("Topógrafo de Placido"));
    put(ds, DCM_DeviceSerialNumber,
        id.deviceSerial.isEmpty() ? QStringLiteral("0") : id.deviceSerial.left(64));
    put(ds, DCM_SoftwareVersions,
        id.softwareVersion.isEmpty() ? QStringLiteral("1") : id.softwareVersion.left(64));
    put(ds, DCM_StationName, id.stationName.left(16));
    if (!id.institution.isEmpty())
        put(ds, DCM_InstitutionName, id.institution.left(64));

    put(ds, DCM_ContentDate, dicomDate(exam.date));
    put(ds, DCM_ContentTime, dicomTime(exam.time));
    put(ds, DCM_AcquisitionDateTime, dicomDate(exam.date) + dicomTime(exam.time));
    put(ds, DCM_InstanceNumber, QStringLiteral("1"));
    putEmpty(ds, DCM_PatientOrientation);
    put(ds, DCM_ImageLaterality, laterality(exam));
    putEyeRegion(ds, exam);
    put(ds, DCM_BurnedInAnnotation, QStringLiteral("NO"));
    putAcquisitionParameters(ds);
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
        qWarning("DICOM file %s: %s", qPrintable(path), status.text());
        throw DicomExportError(
            QStringLiteral("Não foi possível gravar %1: verifique se a pasta existe, se há espaço e "
                           "permissão de escrita.")
                .arg(path));
    }
    // rename(2) replaces the old file in one step: a reader sees the old object or the new.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw DicomExportError(QStringLiteral("Não foi possível gravar %1.").arg(path));
    }
}

/// Where the highest power of the grid lies, in mm from the vertex (x right, y up).
QPointF maximumLocation_mm(const TopographyExportInput& exam, double& maximum)
{
    maximum = 0;
    QPointF at;
    for (int i = 0; i < kMeridians; ++i)
        for (int k = 0; k < kGridSamples; ++k)
            if (exam.axial[size_t(i)][size_t(k)] > maximum) {
                maximum = exam.axial[size_t(i)][size_t(k)];
                const double a = mapdraw::meridianAngle_deg(i) * M_PI / 180.0;
                const double r = k * exam.mmPerUnit;
                at = QPointF(r * std::cos(a), r * std::sin(a));
            }
    return at;
}

} // namespace

QString dicomUid(const DicomIdentity& identity, const QString& key)
{
    if (identity.databaseId.trimmed().isEmpty())
        throw DicomExportError(
            QStringLiteral("O banco de dados não tem identidade (tabela BANCO): atualize o banco de "
                           "dados antes de exportar."));
    const QByteArray name = (identity.databaseId.trimmed().toLower() + u'/' + key).toUtf8();
    QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).left(16);
    const QString root = identity.uidRoot.trimmed();
    if (root.isEmpty() || root == QLatin1String("2.25")) {
        // A name-based UUID (SHA-1, version 5 layout) of the database and the key.
        hash[6] = char((hash[6] & 0x0f) | 0x50);
        hash[8] = char((hash[8] & 0x3f) | 0x80);
        return QStringLiteral("2.25.") + decimalOf(hash);
    }
    // A registered root (at most 40 characters): the hash as one decimal component, as many
    // of its digits as the 64 characters leave room for (at least 20, 64 bits).
    QString digits = decimalOf(hash);
    digits = digits.left(qMax(1, 64 - int(root.size()) - 1));
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    return root + u'.' + digits;
}

QString ownStudyUid(const DicomIdentity& identity, int examCode)
{
    return dicomUid(identity, QStringLiteral("study/%1").arg(examCode));
}

DicomExportFiles writeDicomExam(const TopographyExportInput& exam, const DicomIdentity& identity,
                                const QString& outDir)
{
    if (exam.eye != QLatin1String("OD") && exam.eye != QLatin1String("OS"))
        throw DicomExportError(
            QStringLiteral("O exame %1 não tem olho válido (\"%2\").").arg(exam.examCode).arg(exam.eye));
    if (!(exam.mmPerUnit > 0))
        throw DicomExportError(QStringLiteral("Fator de correção inválido."));
    if (!QDir().mkpath(outDir))
        throw DicomExportError(QStringLiteral("Não foi possível criar o diretório %1.").arg(outDir));

    const mapdraw::PolarGrid grid =
        mapdraw::PolarGrid::fromPowerGrid([&](int i, int k) { return exam.axial[i][k]; });
    if (grid.range().empty)
        throw DicomExportError(
            QStringLiteral("O exame %1 não tem mapa axial para exportar.").arg(exam.examCode));

    DicomExportFiles files;
    const QString examKey = QString::number(exam.examCode);
    // Series numbers come from the exam code: unique within any study and never renumbered.
    const int mapSeries = exam.examCode * 10 + 1;
    const int photoSeries = exam.examCode * 10 + 2;
    const QString photoUid = dicomUid(identity, QStringLiteral("photo/") + examKey);

    // ---- Corneal Topography Map: the axial map on the absolute scale, one palette index a band.
    {
        const QSize size(kDicomMapSize_px, kDicomMapSize_px);
        const mapdraw::ColourScale scale = mapdraw::ColourScale::absolute(mapdraw::Quantity::Power_D);
        const mapdraw::MapFrame frame = mapdraw::MapFrame::fit(
            QRectF(QPointF(0, 0), QSizeF(size)), mapdraw::displayRadius_units(grid, exam.mmPerUnit));
        const QImage picture = mapdraw::renderColourMap(grid, scale, size, frame, Qt::black)
                                   .convertToFormat(QImage::Format_RGB32);
        // Index 0: no value (black, the padding value); 1..n: the scale's bands, coldest first.
        QHash<QRgb, Uint8> index;
        std::vector<Uint16> red{0}, green{0}, blue{0};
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
        putCommon(ds, exam, identity, QStringLiteral("OPM"), QStringLiteral("series/map/") + examKey,
                  mapSeries);
        put(ds, DCM_BodyPartExamined, QStringLiteral("EYE"));
        put(ds, DCM_FrameOfReferenceUID, dicomUid(identity, QStringLiteral("frame/") + examKey));
        putEmpty(ds, DCM_PositionReferenceIndicator);
        put(ds, DCM_ImageType, QStringLiteral("DERIVED\\PRIMARY\\CORNEAL_TOPO"));
        put(ds, DCM_LossyImageCompression, QStringLiteral("00"));

        check(ds.putAndInsertUint16(DCM_SamplesPerPixel, 1), "SamplesPerPixel");
        put(ds, DCM_PhotometricInterpretation, QStringLiteral("PALETTE COLOR"));
        check(ds.putAndInsertUint16(DCM_Rows, Uint16(size.height())), "Rows");
        check(ds.putAndInsertUint16(DCM_Columns, Uint16(size.width())), "Columns");
        check(ds.putAndInsertUint16(DCM_BitsAllocated, 8), "BitsAllocated");
        check(ds.putAndInsertUint16(DCM_BitsStored, 8), "BitsStored");
        check(ds.putAndInsertUint16(DCM_HighBit, 7), "HighBit");
        check(ds.putAndInsertUint16(DCM_PixelRepresentation, 0), "PixelRepresentation");
        check(ds.putAndInsertUint16(DCM_PixelPaddingValue, 0), "PixelPaddingValue");
        const double spacing_mm = exam.mmPerUnit / frame.pixelsPerUnit;
        const QString spacing = QString::number(spacing_mm, 'g', 8);
        put(ds, DCM_PixelSpacing, spacing + u'\\' + spacing);
        put(ds, DCM_PixelAspectRatio, QStringLiteral("1\\1"));
        const Uint16 entries = Uint16(red.size());
        for (const auto& [descriptor, data, values] :
             {std::tuple{DCM_RedPaletteColorLookupTableDescriptor, DCM_RedPaletteColorLookupTableData, &red},
              std::tuple{DCM_GreenPaletteColorLookupTableDescriptor, DCM_GreenPaletteColorLookupTableData,
                         &green},
              std::tuple{DCM_BluePaletteColorLookupTableDescriptor, DCM_BluePaletteColorLookupTableData,
                         &blue}}) {
            // The descriptor's VR is "US or SS" in the dictionary: unsigned here (first entry 0).
            auto* element = new DcmUnsignedShort(DcmTag(descriptor, EVR_US));
            const Uint16 values3[3] = {entries, 0, 16};
            check(element->putUint16Array(values3, 3), "PaletteDescriptor");
            check(ds.insert(element, true), "PaletteDescriptor");
            check(ds.putAndInsertUint16Array(data, values->data(), unsigned(values->size())), "PaletteData");
        }
        check(ds.putAndInsertUint8Array(DCM_PixelData, pixels.data(), unsigned(pixels.size())), "PixelData");

        // Which dioptre each index means: band b (index b + 1) covers origin + b·step up to
        // origin + (b + 1)·step, so its centre is origin − step/2 + step·index. The padding
        // index 0 has no mapping.
        {
            DcmItem& rwvm = newItem(ds, DCM_RealWorldValueMappingSequence);
            check(rwvm.putAndInsertUint16(DCM_RealWorldValueFirstValueMapped, 1),
                  "RealWorldValueFirstValueMapped");
            check(rwvm.putAndInsertUint16(DCM_RealWorldValueLastValueMapped, Uint16(scale.bandCount())),
                  "RealWorldValueLastValueMapped");
            putDouble(rwvm, DCM_RealWorldValueIntercept, scale.origin() - 0.5 * scale.step());
            putDouble(rwvm, DCM_RealWorldValueSlope, scale.step());
            put(rwvm, DCM_LUTExplanation,
                QStringLiteral("Axial power, band centre (first and last bands open-ended)"));
            put(rwvm, DCM_LUTLabel, QStringLiteral("AXIAL_D"));
            DcmItem& units = newItem(rwvm, DCM_MeasurementUnitsCodeSequence);
            put(units, DCM_CodeValue, QStringLiteral("[diop]"));
            put(units, DCM_CodingSchemeDesignator, QStringLiteral("UCUM"));
            put(units, DCM_CodeMeaning, QStringLiteral("diopter"));
        }

        // What kind of map and instrument this is, where the vertex lies, and the keratometry.
        put(ds, DCM_OphthalmicMappingDeviceType, QStringLiteral("REFLECTION"));
        put(ds, DCM_CornealTopographySurface, QStringLiteral("A"));
        putFloat(ds, DCM_CornealVertexLocation, {frame.centre_px.x(), frame.centre_px.y()});
        // The instrument does not find the pupil: no pupil centroid or radius is written (a
        // guessed one would be a confident wrong number).
        putCode(ds, DCM_CornealTopographyMapTypeCodeSequence, "111940", "DCM", "Corneal axial power map");
        {
            DcmItem& source = newItem(ds, DCM_SourceImageSequence);
            put(source, DCM_ReferencedSOPClassUID,
                QString::fromLatin1(UID_OphthalmicPhotography8BitImageStorage));
            put(source, DCM_ReferencedSOPInstanceUID, photoUid);
        }
        if (exam.keratometryValid) {
            const TDadosCeratometria& k = exam.keratometry;
            // Each principal meridian with its radius (type 1 in the keratometry items) beside
            // its power and axis.
            for (const auto& [sequence, power, axis] :
                 {std::tuple{DCM_SteepKeratometricAxisSequence, k.K1, double(k.eixoCurvo % 180)},
                  std::tuple{DCM_FlatKeratometricAxisSequence, k.K2, double(k.eixoPlano % 180)}}) {
                DcmItem& item = newItem(ds, sequence);
                putDouble(item, DCM_RadiusOfCurvature, 337.5 / power);
                putDouble(item, DCM_KeratometricPower, power);
                putDouble(item, DCM_KeratometricAxis, axis);
            }
            check(ds.insertEmptyElement(DCM_KeratometryMeasurementTypeCodeSequence),
                  "KeratometryMeasurementTypeCodeSequence");
            putFloat(ds, DCM_KeratometerIndex, {1.3375});
            DcmItem& cylinder = newItem(ds, DCM_SimulatedKeratometricCylinderSequence);
            putDouble(cylinder, DCM_KeratometricPower, k.deltaK);
            putDouble(cylinder, DCM_KeratometricAxis, k.eixoCurvo % 180);
            putFloat(ds, DCM_AverageCornealPower, {0.5 * (k.K1 + k.K2)});
            const KeratoconusIndices indices =
                computeKeratoconusIndices(exam.axial, nullptr, k, exam.mmPerUnit);
            if (indices.valid)
                putFloat(ds, DCM_CornealISValue, {indices.IS_D});
        }
        // The steepest point the exam's windows and report show; an input without one (a caller
        // of its own) takes the grid's highest value.
        double maximum = exam.maxCurvature_D;
        QPointF at = exam.maxCurvatureAt_mm;
        if (!(maximum > 0) || !exam.maxCurvatureAtKnown) {
            double gridMaximum = 0;
            at = maximumLocation_mm(exam, gridMaximum);
            if (!(maximum > 0))
                maximum = gridMaximum;
        }
        if (maximum > 0) {
            DcmItem& max = newItem(ds, DCM_MaximumCornealCurvatureSequence);
            putFloat(max, DCM_MaximumCornealCurvature, {maximum});
            putFloat(max, DCM_MaximumCornealCurvatureLocation, {at.x(), at.y()});
        }
        files.topography = QDir(outDir).filePath(examKey + QStringLiteral("-mapa.dcm"));
        save(file, files.topography);
    }

    // ---- The central capture, as the camera saw it: the map's source image.
    if (!exam.central.isNull()) {
        const QImage grey = exam.central.convertToFormat(QImage::Format_Grayscale8);
        std::vector<Uint8> pixels(size_t(grey.width()) * size_t(grey.height()));
        for (int y = 0; y < grey.height(); ++y)
            std::memcpy(pixels.data() + size_t(y) * size_t(grey.width()), grey.constScanLine(y),
                        size_t(grey.width()));

        DcmFileFormat file;
        DcmDataset& ds = *file.getDataset();
        put(ds, DCM_SOPClassUID, QString::fromLatin1(UID_OphthalmicPhotography8BitImageStorage));
        put(ds, DCM_SOPInstanceUID, photoUid);
        putCommon(ds, exam, identity, QStringLiteral("OP"), QStringLiteral("series/photo/") + examKey,
                  photoSeries);
        put(ds, DCM_ImageType, QStringLiteral("ORIGINAL\\PRIMARY"));
        put(ds, DCM_NumberOfFrames, QStringLiteral("1"));
        check(ds.putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_FrameTime), "FrameIncrementPointer");
        put(ds, DCM_FrameTime, QStringLiteral("0"));
        check(ds.putAndInsertUint16(DCM_SamplesPerPixel, 1), "SamplesPerPixel");
        put(ds, DCM_PhotometricInterpretation, QStringLiteral("MONOCHROME2"));
        put(ds, DCM_PresentationLUTShape, QStringLiteral("IDENTITY"));
        check(ds.putAndInsertUint16(DCM_Rows, Uint16(grey.height())), "Rows");
        check(ds.putAndInsertUint16(DCM_Columns, Uint16(grey.width())), "Columns");
        check(ds.putAndInsertUint16(DCM_BitsAllocated, 8), "BitsAllocated");
        check(ds.putAndInsertUint16(DCM_BitsStored, 8), "BitsStored");
        check(ds.putAndInsertUint16(DCM_HighBit, 7), "HighBit");
        check(ds.putAndInsertUint16(DCM_PixelRepresentation, 0), "PixelRepresentation");
        // The capture is kept as a JPEG in the database: what the PACS gets has been through it.
        if (exam.centralJpegBytes > 0) {
            put(ds, DCM_LossyImageCompression, QStringLiteral("01"));
            put(ds, DCM_LossyImageCompressionRatio,
                QString::number(double(pixels.size()) / double(exam.centralJpegBytes), 'f', 2));
            put(ds, DCM_LossyImageCompressionMethod, QStringLiteral("ISO_10918_1"));
        } else {
            put(ds, DCM_LossyImageCompression, QStringLiteral("00"));
        }
        // The device is the topographer itself; the rest of the photographic parameters the
        // instrument's camera does not describe.
        putCode(ds, DCM_AcquisitionDeviceTypeCodeSequence, "111946", "DCM",
                "Reflection-based corneal topographer");
        for (const DcmTagKey& tag :
             {DCM_IlluminationTypeCodeSequence, DCM_LightPathFilterTypeStackCodeSequence,
              DCM_ImagePathFilterTypeStackCodeSequence, DCM_LensesCodeSequence})
            check(ds.insertEmptyElement(tag), DcmTag(tag).getTagName());
        putEmpty(ds, DCM_DetectorType);
        // Its time is the workstation's clock, synchronised to nothing else.
        put(ds, DCM_SynchronizationFrameOfReferenceUID,
            dicomUid(identity, QStringLiteral("sync/") + examKey));
        put(ds, DCM_SynchronizationTrigger, QStringLiteral("NO TRIGGER"));
        put(ds, DCM_AcquisitionTimeSynchronized, QStringLiteral("N"));
        check(ds.putAndInsertUint8Array(DCM_PixelData, pixels.data(), unsigned(pixels.size())), "PixelData");
        files.photograph = QDir(outDir).filePath(examKey + QStringLiteral("-imagem.dcm"));
        save(file, files.photograph);
    }
    return files;
}

} // namespace lumetra
