#pragma once
/// \file
/// The study an exam belongs to, kept with the exam (EXAMES.ESTUDOUID, ACESSO, PROCEDIMENTO)
/// so that its DICOM export carries it: a worklist entry's Study Instance UID, accession number
/// and requested procedure, or, without a worklist, one study for one run of the new exam
/// wizard (both eyes, every capture), identified from the run's first exam.
///
///     ExamStudy study = entry.study();       // or ExamStudy{} without a worklist
///     ... in the save's transaction, after each exam's insert:
///     storeExamStudy(dm, code, study);       // the first exam fixes a run's own study

#include <QString>

namespace lumetra {

class TDMPrincipal;
class TBIniSettings;

struct ExamStudy
{
    QString studyUid;  ///< empty: the run's own study, fixed by its first exam
    QString accession; ///< at most 16 characters
    QString procedure; ///< at most 64 characters
};

/// BANCO.IDENTIDADE, the clinic database's own identity. Throws DicomExportError when the
/// database has none (not yet upgraded).
QString requireDatabaseIdentity(TDMPrincipal& dm);

/// [DICOM] RAIZUID, "2.25" when unset. Throws DicomExportError when it is not a valid root.
QString uidRootFromSettings(const TBIniSettings& settings);

/// Stores the study with the exam (an UPDATE in the caller's transaction). A study without a
/// UID takes the one derived from this exam, and keeps it for the run's later exams. Throws
/// fb::DbError.
void storeExamStudy(TDMPrincipal& dm, int examCode, ExamStudy& study);

} // namespace lumetra
