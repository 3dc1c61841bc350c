#include "browser/BrowserData.h"

#include "DisplayFormat.h"
#include "MessageService.h"
#include "SaveRetry.h"
#include "UBExamFiles.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UnitOfWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumetra {

namespace {

// A file that is not there is already gone; one that stays is reported.
void removeFile(const QString& path, QStringList& notRemoved)
{
    if (!QFileInfo::exists(path))
        return;
    if (!QFile::remove(path))
        notRemoved << QDir::toNativeSeparators(path);
}

void removeDirIfEmpty(const QString& path)
{
    QDir dir(path);
    if (dir.exists() && dir.isEmpty())
        QDir().rmdir(path);
}

} // namespace

bool showAllExamsVisible(int n, int t, bool filterTodos, bool checked, int byDoctor)
{
    if (filterTodos)
        return false;
    if (n > 0 && n < t)
        return true;
    if (!checked)
        return false;
    return t != byDoctor;
}

BrowserData::BrowserData(TDMPrincipal& dm, const QString& examsDir, const QString& reportsDir)
    : m_dm(dm), m_examsDir(examsDir), m_reportsDir(reportsDir)
{
}

QList<DoctorFilter> BrowserData::doctorFilterEntries()
{
    QList<DoctorFilter> entries;
    for (const CodeName& d : TDMedicos(m_dm).SelectMedicosOrderByNome())
        entries << DoctorFilter::doctor(d.Codigo, d.Nome);
    if (TDPacientes(m_dm).CountPacientesSemExames() > 0)
        entries << DoctorFilter::semExames();
    if (!entries.isEmpty())
        entries << DoctorFilter::todos();
    return entries;
}

void BrowserData::openPatients(const DoctorFilter& filter, PatientOrder order)
{
    openBrowserQuery(m_dm.IBQueryPacientes, patientListQuery(filter, order));
}

QList<ExamItem> BrowserData::exams(int patientCode, const DoctorFilter& filter, bool showAll)
{
    DataSet& q = m_dm.IBQueryExames;
    if (filter.kind == DoctorFilter::Todos || showAll)
        TDExames(m_dm).OpenExamesDoPaciente(patientCode);
    else
        openBrowserQuery(q, examListQuery(patientCode, filter, showAll));
    QList<ExamItem> items;
    for (; !q.isEmpty() && !q.eof(); q.next()) {
        ExamItem e;
        e.code = q.asInteger(QStringLiteral("CODIGO"));
        e.patientCode = q.asInteger(QStringLiteral("CODPACIENTE"));
        e.doctorCode = q.asInteger(QStringLiteral("CODRESP"));
        e.eye = q.asString(QStringLiteral("OLHO"));
        e.date = q.value(QStringLiteral("DATA")).toDate();
        e.time = q.value(QStringLiteral("HORA")).toTime();
        e.type = q.asString(QStringLiteral("TIPOEXAME"));
        e.caption = display::examCaption(e.eye, e.date, e.time);
        e.imageIndex = e.type == QLatin1String("O") ? 3 : 1;
        items << e;
    }
    q.close();
    return items;
}

int BrowserData::countExamsByDoctor(int patientCode, int doctorCode)
{
    return TDExames(m_dm).CountExamesByMedicoPaciente(doctorCode, patientCode);
}

PatientSummary BrowserData::patientSummary(int patientCode)
{
    PatientSummary s;
    const QVariantMap row = m_dm.selectRecord(
        QStringLiteral("SELECT CODIGO, NOME, CONVENIO, DTCADASTRO FROM PACIENTES WHERE CODIGO = :CODIGO"),
        {{QStringLiteral("CODIGO"), patientCode}});
    if (row.isEmpty())
        return s;
    s.code = patientCode;
    s.nome = row.value(QStringLiteral("NOME")).toString();
    s.convenio = row.value(QStringLiteral("CONVENIO")).toString();
    s.dtCadastro = row.value(QStringLiteral("DTCADASTRO")).toDate();
    TDExames exames(m_dm);
    s.totalExames = exames.CountExamesByPaciente(patientCode);
    const ExamStamp last = exames.LastExameOfPaciente(patientCode);
    s.ultimoExame =
        last.Codigo == 0 ? QStringLiteral("  ") : ultimoExameText(last.Olho, last.Data, last.Hora);
    return s;
}

std::optional<ExamDetail> BrowserData::locateExam(int examCode)
{
    const QVariantMap row = m_dm.selectRecord(QStringLiteral("SELECT * FROM EXAMES WHERE CODIGO = :CODIGO"),
                                              {{QStringLiteral("CODIGO"), examCode}});
    if (row.isEmpty())
        return std::nullopt;
    ExamDetail d;
    ExamItem& e = d.item;
    e.code = examCode;
    e.patientCode = row.value(QStringLiteral("CODPACIENTE")).toInt();
    e.doctorCode = row.value(QStringLiteral("CODRESP")).toInt();
    e.eye = row.value(QStringLiteral("OLHO")).toString();
    e.date = row.value(QStringLiteral("DATA")).toDate();
    e.time = row.value(QStringLiteral("HORA")).toTime();
    e.type = row.value(QStringLiteral("TIPOEXAME")).toString();
    e.caption = display::examCaption(e.eye, e.date, e.time);
    e.imageIndex = e.type == QLatin1String("O") ? 3 : 1;
    d.indConf = row.value(QStringLiteral("INDCONF")).toDouble();
    d.diag = row.value(QStringLiteral("DIAG")).toString();
    d.observacao = row.value(QStringLiteral("OBSERVACAO")).toString();
    d.doctorName = TDMedicos(m_dm).SelectNomeMedicoByCodigo(e.doctorCode);
    if (e.type == QLatin1String("O")) {
        const OrtoValues orto = readOrtoValues(m_dm, examCode);
        d.orto = true;
        d.sag = orto.sag;
        d.div = orto.div;
        d.raio = orto.raio;
    }
    return d;
}

OrtoValues readOrtoValues(TDMPrincipal& dm, int examCode)
{
    const QVariantMap orto =
        dm.selectRecord(QStringLiteral("SELECT SAG, DIV, RAIO FROM EXAMESORTO WHERE CODEXAME = :CODEXAME"),
                        {{QStringLiteral("CODEXAME"), examCode}});
    return {orto.value(QStringLiteral("SAG")).toDouble(), orto.value(QStringLiteral("DIV")).toDouble(),
            orto.value(QStringLiteral("RAIO")).toDouble()};
}

SelectedExam BrowserData::selectedExam(const ExamDetail& d, const QString& patientName) const
{
    SelectedExam s;
    s.code = d.item.code;
    s.patientCode = d.item.patientCode;
    s.patientName = patientName;
    s.prefix = examFilePrefix(m_examsDir, d.item.patientCode, d.item.code);
    s.eye = d.item.eye;
    s.type = d.item.type;
    s.caption = d.item.caption;
    return s;
}

void BrowserData::saveDiagnosis(int examCode, const QString& text)
{
    TDExames(m_dm).UpdateDiagExameByCodigo(examCode, text);
}

void BrowserData::saveObservation(int examCode, const QString& text)
{
    TDExames(m_dm).UpdateObsExameByCodigo(examCode, text);
}

BrowserData::ExamDeletion BrowserData::deleteExam(int examCode)
{
    ExamDeletion out;
    const std::optional<ExamDetail> exam = locateExam(examCode);
    if (!exam) {
        showMessage(QStringLiteral("Erro ao selecionar o registro!"), QStringLiteral("Erro"), MsgButtons::Ok,
                    MsgIcon::Error);
        out.result = DeleteResult::NotFound;
        return out;
    }
    const int patient = exam->item.patientCode;
    out.patientCode = patient;

    TDLaudos laudos(m_dm);
    const QList<int> reports = laudos.SelectCodigosLaudosByExame(examCode);
    if (!reports.isEmpty()) {
        const QString question =
            (reports.size() == 1
                 ? QStringLiteral("Existe 1 laudo vinculado a este exame.") + QLatin1Char('\r') +
                       QStringLiteral("Confirma a exclusão do laudo?")
                 : QStringLiteral("Existem %1 laudos vinculados a este exame.").arg(reports.size()) +
                       QLatin1Char('\r') + QStringLiteral("Confirma a exclusão dos laudos?"));
        if (showMessage(question, QStringLiteral("Excluir laudos"), MsgButtons::YesNo, MsgIcon::Question) !=
            MsgAnswer::Yes) {
            showMessage(QStringLiteral("Exclusão cancelada!"), QStringLiteral("Informação"), MsgButtons::Ok,
                        MsgIcon::Warning);
            out.result = DeleteResult::Cancelled;
            return out;
        }
    }

    // Rows first, all or nothing: a failure leaves the exam, its reports and every file.
    try {
        retryOnLockConflict([&] {
            UnitOfWork unit(m_dm);
            lockPatientRow(m_dm, patient);
            for (int report : reports)
                laudos.DeleteLaudosByCodigo(report);
            TDExames exames(m_dm);
            if (exam->orto)
                exames.DeleteExamesOrtoByCodigoExame(examCode);
            exames.DeleteExamesByCodigo(examCode);
            out.examsLeft = exames.CountExamesByPaciente(patient);
            const ExamStamp last = exames.LastExameOfPaciente(patient);
            const QString ultimo =
                last.Codigo == 0 ? QStringLiteral("  ") : ultimoExameText(last.Olho, last.Data, last.Hora);
            TDPacientes(m_dm).UpdateExamesPacientesByCodigo(patient, ultimo, out.examsLeft);
            unit.commit();
        });
    } catch (const WorkstationBusyError& e) {
        showMessage(QStringLiteral("Não foi possível excluir o exame '%1'. Nada foi excluído.\n\n%2")
                        .arg(exam->item.caption, e.text()),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        out.result = DeleteResult::Failed;
        return out;
    } catch (const fb::DbError& e) {
        showMessage(QStringLiteral("Não foi possível excluir o exame '%1'. Nada foi excluído.\n\n%2")
                        .arg(exam->item.caption, plainDatabaseError(e)),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        out.result = DeleteResult::Failed;
        return out;
    }

    for (int report : reports)
        removeFile(reportFilePath(m_reportsDir, patient, report), out.filesNotRemoved);
    if (!reports.isEmpty())
        removeDirIfEmpty(m_reportsDir + QLatin1Char('/') + QString::number(patient));
    const QString prefix = examFilePrefix(m_examsDir, patient, examCode);
    for (const char* name : {"a.txt", "d.txt", "m.txt"})
        removeFile(prefix + QLatin1String(name), out.filesNotRemoved);
    removeDirIfEmpty(m_examsDir + QLatin1Char('/') + QString::number(patient));
    if (!out.filesNotRemoved.isEmpty())
        showMessage(QStringLiteral("O exame foi excluído, mas não foi possível apagar os arquivos:\n") +
                        out.filesNotRemoved.join(QLatin1Char('\n')),
                    QStringLiteral("Atenção"), MsgButtons::Ok, MsgIcon::Warning);
    out.result = DeleteResult::Deleted;
    return out;
}

bool BrowserData::deletePatient(int patientCode, const QString& name)
{
    if (TDExames(m_dm).CountExamesByPaciente(patientCode) > 0) {
        showMessage(QStringLiteral("Não é possível excluir o paciente ") + name + QStringLiteral("! ") +
                        QLatin1Char('\n') + QLatin1Char('\n') +
                        QStringLiteral("Para excluir este paciente é preciso excluir todos os exames."),
                    QStringLiteral("Informação"), MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    if (showMessage(QStringLiteral("Confirma a exclusão do paciente '") + name + QStringLiteral("'?"),
                    QStringLiteral("Excluir paciente"), MsgButtons::YesNo,
                    MsgIcon::Question) != MsgAnswer::Yes)
        return false;
    try {
        UnitOfWork unit(m_dm);
        TDPacientes(m_dm).DeletePacientesByCodigo(patientCode);
        unit.commit();
    } catch (const fb::DbError& e) {
        showMessage(QStringLiteral("Não foi possível excluir o paciente '%1'.\n\n%2")
                        .arg(name, plainDatabaseError(e)),
                    QStringLiteral("Erro"), MsgButtons::Ok, MsgIcon::Error);
        return false;
    }
    return true;
}

} // namespace lumetra
