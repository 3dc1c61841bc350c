#pragma once
/// \file
/// An exam as DICOM objects for the clinic's PACS: the axial map as a Corneal Topography Map
/// Storage instance (palette-colour pixels, the simulated keratometry where the object has
/// attributes for it) and the central capture as a Secondary Capture instance beside it.
///
/// Identifiers: every UID is derived from a root and a stable key (study: patient and exam date;
/// series and instances: the exam code), so exporting an exam twice gives the same identifiers
/// and a PACS keeps one copy. The default root "2.25" forms UUID-derived UIDs (ISO/IEC 9834-8),
/// unique without registration, from the workstation's installation identifier; a clinic with
/// its own registered root sets it instead.
///
/// Text is written as UTF-8 (Specific Character Set "ISO_IR 192").

#include "UBFuncoesMapas.h"

#include <QDate>
#include <QImage>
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
    QString patientName;
    QDate birthDate;        ///< invalid when unknown
    QString sex;            ///< "M", "F" or empty when unknown
    int examCode = 0;
    QString eye;            ///< "OD" or "OS"
    QDate date;
    QTime time;
    QString doctorName;
    double mmPerUnit = 0.02;
    TGradePotencia axial{}; ///< axial power grid, 0 = no value
    bool keratometryValid = false;
    TDadosCeratometria keratometry;
    double maxCurvature_D = 0;
    QImage central;         ///< the central capture; null when the exam has none
};

/// Identity of the exporting workstation.
struct DicomIdentity
{
    QString uidRoot = QStringLiteral("2.25");
    QString installationId; ///< a UUID, kept in the settings; needed by the "2.25" root
    QString institution;
    QString stationName = QStringLiteral("LUMETRA");
    QString softwareVersion;
};

struct DicomExportFiles
{
    QString topography; ///< the Corneal Topography Map instance
    QString photograph; ///< the Secondary Capture of the central image; empty when there was none
};

/// The UID of \p key under the identity's root; at most 64 characters.
QString dicomUid(const DicomIdentity& identity, const QString& key);

/// Writes the objects into outDir (created when missing), named "<exam>-mapa.dcm" and
/// "<exam>-imagem.dcm", each through a temporary file renamed into place. Throws
/// DicomExportError with a message for the user.
DicomExportFiles writeDicomExam(const TopographyExportInput& exam, const DicomIdentity& identity,
                                const QString& outDir);

/// Width and height of the map image of the topography object, in pixels.
constexpr int kDicomMapSize_px = 512;

} // namespace lumetra
