#include "report/ReportContext.h"

#include "DisplayFormat.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"

namespace lumetra::report {

namespace {

ReportExam examOfRow(const QVariantMap& row)
{
    ReportExam e;
    e.codigo = row.value(QStringLiteral("CODIGO")).toInt();
    e.olho = row.value(QStringLiteral("OLHO")).toString().trimmed();
    e.data = row.value(QStringLiteral("DATA")).toDate();
    e.hora = row.value(QStringLiteral("HORA")).toTime();
    e.tipo = row.value(QStringLiteral("TIPOEXAME")).toString().trimmed();
    e.codResp = row.value(QStringLiteral("CODRESP")).toInt();
    e.numAneis = row.value(QStringLiteral("NUMANEL")).toInt();
    e.tipoCone = row.value(QStringLiteral("TIPOCONE")).toString().trimmed();
    return e;
}

const QString kExamColumns =
    QStringLiteral("SELECT CODIGO, OLHO, DATA, HORA, TIPOEXAME, CODRESP, NUMANEL, TIPOCONE FROM EXAMES ");

} // namespace

QString ReportExam::caption() const
{
    return display::examCaption(olho, data, hora);
}

QList<ReportExam> readPatientExams(TDMPrincipal& dm, int patientCode)
{
    QList<ReportExam> out;
    const auto rows = dm.selectRecords(kExamColumns + QStringLiteral("WHERE CODPACIENTE = :CodPaciente "
                                                                     "ORDER BY DATA, HORA, OLHO"),
                                       {{QStringLiteral("CodPaciente"), patientCode}});
    for (const QVariantMap& row : rows)
        out << examOfRow(row);
    return out;
}

ReportExam readExam(TDMPrincipal& dm, int examCode)
{
    const QVariantMap row = dm.selectRecord(kExamColumns + QStringLiteral("WHERE CODIGO = :Codigo"),
                                            {{QStringLiteral("Codigo"), examCode}});
    return row.isEmpty() ? ReportExam{} : examOfRow(row);
}

QString readDoctorCrm(TDMPrincipal& dm, int doctorCode)
{
    if (doctorCode <= 0)
        return {};
    return dm
        .selectValue(QStringLiteral("SELECT CRM FROM MEDICOS WHERE CODIGO = :Codigo"),
                     {{QStringLiteral("Codigo"), doctorCode}}, QStringLiteral("CRM"))
        .toString()
        .trimmed();
}

QString readPatientBirthDate(TDMPrincipal& dm, int patientCode)
{
    return dm
        .selectValue(QStringLiteral("SELECT DATANASCIMENTO FROM PACIENTES WHERE CODIGO = :Codigo"),
                     {{QStringLiteral("Codigo"), patientCode}}, QStringLiteral("DATANASCIMENTO"))
        .toString()
        .trimmed();
}

int ageAt(const QString& birthDate, const QDate& day)
{
    const QDate birth = QDate::fromString(birthDate, QStringLiteral("dd/MM/yyyy"));
    if (!birth.isValid() || !day.isValid() || birth > day)
        return -1;
    int years = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --years;
    return years;
}

DatabaseReportContext::DatabaseReportContext(TDMPrincipal& dm, int patientCode, int doctorCode)
    : m_dm(dm), m_patient(patientCode), m_doctor(doctorCode)
{
    m_name = TDPacientes(dm).SelectNomePacienteByCodigo(patientCode);
    m_exams = readPatientExams(dm, patientCode);
    if (doctorCode > 0) {
        m_doctorName = TDMedicos(dm).SelectNomeMedicoByCodigo(doctorCode);
        m_crm = readDoctorCrm(dm, doctorCode);
    }
    m_birth = readPatientBirthDate(dm, patientCode);
}

FileCheck DatabaseReportContext::checkExamFiles(int examCode, const QString& prefix)
{
    return lumetra::checkExamFiles(m_dm, examCode, prefix);
}

bool DatabaseReportContext::selectExam(int examCode)
{
    const ReportExam e = readExam(m_dm, examCode);
    if (e.codigo == 0)
        return false;
    m_selected = examCode;
    return true;
}

} // namespace lumetra::report
