#pragma once
/// \file
/// What the report windows need of the exam browser, and nothing more: the patient (a snapshot
/// taken when the wizard opens), the patient's exams in date order, the doctor chosen in the
/// browser and the selected exam. The browser implements it; DatabaseReportContext reads the
/// same from the database for the command-line tool and the tests.

#include "FileDigests.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

namespace lumetra {
class TDMPrincipal;
}

namespace lumetra::report {

struct ReportExam
{
    int codigo = 0;
    QString olho; ///< "OD" or "OS"
    QDate data;
    QTime hora;
    QString tipo;     ///< TIPOEXAME: "T" or "O"
    int codResp = 0;  ///< responsible doctor
    int numAneis = 0; ///< NUMANEL, the exam's own ring count (0: not recorded)
    QString tipoCone; ///< TIPOCONE, the exam's own cone type (empty: not recorded)
    /// "OD - dd/MM/yyyy HH:mm:ss", as the browser's exam list shows it.
    QString caption() const;
};

class ReportContext
{
public:
    virtual ~ReportContext() = default;
    virtual int patientCode() const = 0;
    virtual QString patientName() const = 0;
    /// The patient's exams ordered by date, time and eye.
    virtual QList<ReportExam> exams() const = 0;
    /// The doctor chosen in the browser: code (0 for "*** Todos": every report is listed)
    /// and name (printed as the responsible doctor of a new report).
    virtual int doctorCode() const = 0;
    virtual QString doctorName() const = 0;
    /// The exam selected in the browser (0 for none).
    virtual int selectedExam() const = 0;
    /// Selects the exam in the browser, as the composition does before it loads each exam.
    /// False when the browser no longer lists it.
    virtual bool selectExam(int examCode) = 0;
    /// The patient's birth date as registered ("dd/MM/yyyy"; empty when not given).
    virtual QString patientBirthDate() const { return {}; }
    /// The registration (CRM) of the doctor printed under the signature; empty when none.
    virtual QString doctorCrm() const { return {}; }
    /// The exam's files against the digests of its save (FileDigests); a context without a
    /// database has nothing to check them by.
    virtual FileCheck checkExamFiles(int examCode, const QString& prefix)
    {
        (void)examCode;
        (void)prefix;
        return {};
    }
};

/// The context read from the database: the patient's row, its exams and a doctor by code.
/// selectExam answers whether the exam still exists.
class DatabaseReportContext : public ReportContext
{
public:
    /// doctorCode 0: "*** Todos". Throws fb::DbError on a database error.
    DatabaseReportContext(TDMPrincipal& dm, int patientCode, int doctorCode);
    int patientCode() const override { return m_patient; }
    QString patientName() const override { return m_name; }
    QList<ReportExam> exams() const override { return m_exams; }
    int doctorCode() const override { return m_doctor; }
    QString doctorName() const override { return m_doctorName; }
    int selectedExam() const override { return m_selected; }
    bool selectExam(int examCode) override;
    QString patientBirthDate() const override { return m_birth; }
    QString doctorCrm() const override { return m_crm; }
    FileCheck checkExamFiles(int examCode, const QString& prefix) override;

private:
    TDMPrincipal& m_dm;
    int m_patient = 0;
    QString m_name;
    QList<ReportExam> m_exams;
    int m_doctor = 0;
    QString m_doctorName;
    QString m_birth, m_crm;
    int m_selected = 0;
};

/// The exams of the patient from the database, by date, time and eye.
QList<ReportExam> readPatientExams(TDMPrincipal& dm, int patientCode);
/// One exam by code; codigo 0 when it does not exist.
ReportExam readExam(TDMPrincipal& dm, int examCode);
/// The doctor's CRM as registered, trimmed; empty when none (or no such doctor).
QString readDoctorCrm(TDMPrincipal& dm, int doctorCode);
/// The patient's DATANASCIMENTO as registered, trimmed; empty when none.
QString readPatientBirthDate(TDMPrincipal& dm, int patientCode);
/// Whole years between the birth date ("dd/MM/yyyy") and the day; -1 when the date does not
/// read or lies after the day.
int ageAt(const QString& birthDate, const QDate& day);

} // namespace lumetra::report
