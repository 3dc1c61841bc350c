#pragma once
/// \file
/// An exam as DICOM objects for the clinic's PACS: the axial map as a Corneal Topography Map
/// Storage instance (palette-colour pixels, a real-world value mapping in dioptres, the
/// simulated keratometry) and the central capture, its source image, as an Ophthalmic
/// Photography 8 Bit instance beside it. What each attribute holds and where its value comes
/// from: export/dicom/CONFORMANCE.md.
///
/// Identifiers: every UID is derived from the clinic database's own identity (BANCO.IDENTIDADE,
/// one per database, the same for every workstation of the clinic) and a stable key of the exam,
/// so exporting an exam twice, from any workstation, gives the same identifiers and a PACS keeps
/// one copy, while two clinics' databases never give one UID to different exams. The default
/// root "2.25" forms UUID-derived UIDs (ISO/IEC 9834-8); a clinic with a registered root sets it.
///
/// Text is written as UTF-8 (Specific Character Set "ISO_IR 192").

#include "UBFuncoesMapas.h"

#include <QDate>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QTime>
#include <stdexcept>

namespace lumetra {

class DicomExportError : public std::runtime_error
{
public:
    explicit DicomExportError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

/// What an export needs of one exam, already read from the database and the exam files.
struct TopographyExportInput
{
    int patientCode = 0;
    QString worklistPatientId; ///< PACIENTES.IDLISTATRABALHO; the Patient ID when present
    QString patientName;
    QDate birthDate; ///< invalid when unknown
    QString sex;     ///< "M", "F" or empty when unknown
    int examCode = 0;
    QString eye; ///< "OD" or "OS"
    QDate date;
    QTime time;
    QString doctorName;
    /// The exam's study: EXAMES.ESTUDOUID (a worklist entry's, or the wizard run's); empty for
    /// exams saved before studies were kept, which are each a study of their own.
    QString studyUid;
    int studyFirstExam = 0; ///< the lowest exam code of the study: its Study ID
    QString accession;      ///< EXAMES.ACESSO
    QString procedure;      ///< EXAMES.PROCEDIMENTO (requested procedure description)
    double mmPerUnit = 0.02;
    TGradePotencia axial{}; ///< axial power grid, 0 = no value
    bool keratometryValid = false;
    TDadosCeratometria keratometry;
    /// The exam's steepest point, the one its map windows and report show (0: none found), and
    /// where it lies, in mm from the vertex (x right, y up).
    double maxCurvature_D = 0;
    QPointF maxCurvatureAt_mm;
    bool maxCurvatureAtKnown = false; ///< false: the place is the grid's highest value
    QImage central;                   ///< the central capture; null when the exam has none
    qint64 centralJpegBytes = 0;      ///< size of the stored (lossy) JPEG the capture was decoded from
};

/// Identity of the exporting clinic and workstation.
struct DicomIdentity
{
    QString uidRoot = QStringLiteral("2.25");
    QString databaseId;   ///< BANCO.IDENTIDADE (a UUID): the only source of the UIDs' uniqueness
    QString deviceSerial; ///< [DICOM] INSTALACAO: this workstation, for Device Serial Number only
    QString institution;
    QString stationName = QStringLiteral("LUMETRA");
    QString softwareVersion;
};

struct DicomExportFiles
{
    QString topography; ///< the Corneal Topography Map instance
    QString photograph; ///< the Ophthalmic Photography instance of the central image; empty when none
};

/// The UID of \p key under the identity's root and database; at most 64 characters.
QString dicomUid(const DicomIdentity& identity, const QString& key);

/// The study UID of an exam saved without one: its own study.
QString ownStudyUid(const DicomIdentity& identity, int examCode);

/// Writes the objects into outDir (created when missing), named "<exam>-mapa.dcm" and
/// "<exam>-imagem.dcm", each through a temporary file renamed into place. Throws
/// DicomExportError with a message for the user.
DicomExportFiles writeDicomExam(const TopographyExportInput& exam, const DicomIdentity& identity,
                                const QString& outDir);

/// Width and height of the map image of the topography object, in pixels.
constexpr int kDicomMapSize_px = 512;

} // namespace lumetra
