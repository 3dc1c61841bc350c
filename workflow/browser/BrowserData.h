#pragma once
/// \file
/// What the exam browser reads and writes, without widgets: the doctor filter entries, the
/// patient list on the data module's patient query, a patient's exam items, one exam's detail
/// (always found again by its code), the diagnosis and observation saves and the two
/// deletions, each deletion one unit of work with the files removed after its commit.

#include "browser/BrowserQueries.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTime>

#include <optional>

namespace lumetra {

/// One item of the exam list; the caption is what the list shows, the code what the browser
/// works with.
struct ExamItem
{
    int code = 0;
    int patientCode = 0;
    int doctorCode = 0;
    QString eye;
    QDate date;
    QTime time;
    QString type;       ///< "T" topography, "O" orthokeratology
    QString caption;    ///< "OD - dd/MM/yyyy HH:mm:ss"
    int imageIndex = 1; ///< 3 for an orthokeratology exam, 1 otherwise
};

/// The selected exam as the map and mini-map buttons need it.
struct SelectedExam
{
    int code = 0;
    int patientCode = 0;
    QString patientName;
    QString prefix; ///< exam file prefix: ExamsDir/patient/exam (d.txt, m.txt, a.txt follow)
    QString eye;    ///< "OD" or "OS"
    QString type;   ///< "T" or "O"
    QString caption;
};

/// An orthokeratology exam's values (EXAMESORTO), read in one place for the detail panel and
/// the map modules.
struct OrtoValues
{
    double sag = 0, div = 0, raio = 0;
};
OrtoValues readOrtoValues(TDMPrincipal& dm, int examCode);

struct ExamDetail
{
    ExamItem item;
    double indConf = 0;
    QString diag;
    QString observacao;
    QString doctorName;
    bool orto = false;
    double sag = 0, div = 0, raio = 0; ///< ValoresOrto
};

/// The patient panel's values; the total and the last exam are counted from the exams.
struct PatientSummary
{
    int code = 0;
    QString nome;
    QString convenio;
    QDate dtCadastro;
    QString ultimoExame;
    int totalExames = 0;
};

/// "Exibir todos os exames": n items listed of the patient's t exams; byDoctor the count of
/// the patient's exams by the filter's doctor (read only when checked matters).
bool showAllExamsVisible(int n, int t, bool filterTodos, bool checked, int byDoctor);

class BrowserData
{
public:
    BrowserData(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir);

    TDMPrincipal& dataModule() const { return m_dm; }

    /// Every doctor by name, then "*** Sem Exames" when a patient has no exam, then
    /// "*** Todos" when the list is not empty.
    QList<DoctorFilter> doctorFilterEntries();
    /// Opens the data module's patient query on the patients of the filter.
    void openPatients(const DoctorFilter& filter, PatientOrder order);
    /// The patient's exam items (the exam query is closed again).
    QList<ExamItem> exams(int patientCode, const DoctorFilter& filter, bool showAll);
    int countExamsByDoctor(int patientCode, int doctorCode);
    PatientSummary patientSummary(int patientCode);
    /// The exam by its code, with its doctor and orthokeratology values; none when it is gone.
    std::optional<ExamDetail> locateExam(int examCode);
    SelectedExam selectedExam(const ExamDetail& detail, const QString& patientName) const;

    void saveDiagnosis(int examCode, const QString& text);
    void saveObservation(int examCode, const QString& text);

    enum class DeleteResult { Deleted, Cancelled, NotFound, Failed };
    struct ExamDeletion
    {
        DeleteResult result = DeleteResult::Cancelled;
        int patientCode = 0;
        int examsLeft = 0;
        QStringList filesNotRemoved;
    };
    /// Algorithm of "Excluir Exame" after the user confirmed the exam: asks about its reports,
    /// then deletes the reports, orthokeratology values, images and the exam, and sets the
    /// patient's totals, in one unit of work; then the files. Messages go through the
    /// message service; a database error is reported and deletes nothing.
    ExamDeletion deleteExam(int examCode);

    /// "Excluir Paciente": refuses a patient with exams, asks, deletes. True when deleted.
    bool deletePatient(int patientCode, const QString& name);

private:
    TDMPrincipal& m_dm;
    QString m_examsDir;
    QString m_reportsDir;
};

} // namespace lumetra
