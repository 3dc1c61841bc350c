#pragma once
/// \file
/// The clinic's modality worklist, queried by C-FIND (Modality Worklist Information Model -
/// FIND) for the day's entries scheduled for this workstation's modality and AE title. The
/// patient picker's "Lista de trabalho" and `lumetra-cli worklist` ask it through this one
/// object.
///
/// Settings, section DICOM: LISTAAE, LISTAHOST, LISTAPORTA (the worklist provider), MODALIDADE
/// (the scheduled modality, default "OPM"), AETITLE (this workstation, default "LUMETRA": the
/// scheduled station AE title the query matches), TEMPOLIMITE (seconds, default 30).
///
/// Text comes in the worklist's own character set (Specific Character Set of each response:
/// ISO_IR 100, ISO_IR 192, ...) and is converted to Unicode.

#include "dicom/DicomAssociation.h"
#include "worklist/ExamStudy.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace lumetra {

class TBIniSettings;

struct WorklistEntry
{
    QString patientId; ///< the scheduling system's Patient ID
    QString dicomName; ///< Patient's Name as the worklist gives it (family^given...)
    QString name;      ///< the same as the registry writes a name ("José da Silva")
    QDate birthDate;   ///< invalid when not given
    QString sex;       ///< "M", "F", "O" or empty
    QString accession;
    QString procedure; ///< Requested Procedure Description (else the step's description)
    QString studyUid;  ///< Study Instance UID the exam is to carry
    QDate scheduledDate;
    QString scheduledTime; ///< HHMM[SS] as given

    ExamStudy study() const { return ExamStudy{studyUid, accession.left(16), procedure.left(64)}; }
    /// patientId, name, birthDate (yyyy-MM-dd or empty), sex, accession, procedure.
    QJsonObject toJson() const;
};

struct WorklistQuery
{
    DicomPeer peer; ///< called: the worklist provider; calling: this workstation
    QString modality = QStringLiteral("OPM");
    QDate date; ///< the day of the scheduled steps
    bool configured() const;
};

/// The query of the settings for the date (today when invalid).
WorklistQuery worklistQueryFromSettings(const TBIniSettings& settings, const QDate& date = QDate());

struct WorklistResult
{
    bool ok = false; ///< the provider answered (maybe with no entry)
    QList<WorklistEntry> entries;
    DicomFailure failure = DicomFailure::None;
    QString message; ///< for the user: why it failed, or that there is nothing scheduled
};

/// Asks the provider. Never throws.
WorklistResult queryWorklist(const WorklistQuery& query);

} // namespace lumetra
