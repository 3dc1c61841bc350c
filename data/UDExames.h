#pragma once
/// \file
/// Exam records (EXAMES, EXAMESORTO) and the exam cursor over `IBQueryExames`.
/// Statement errors reach the caller as fb::DbError, except the backup reset.

#include "RecordCursor.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <QTime>

namespace lumetra {

/// When and for which eye a patient was last examined; Codigo 0 when never.
struct ExamStamp
{
    int Codigo = 0;
    QDate Data;
    QTime Hora;
    QString Olho;
};

class TDExames
{
public:
    /// The cursor is enabled on construction.
    explicit TDExames(TDMPrincipal& dm);

    /// The new exam's code, from the insert itself. The time is stored to the whole second
    /// (milliseconds dropped), so that the exam's caption finds it again.
    int InsertExames(int CodPaciente, int CodResp, const QDate& Data, const QTime& Hora, const QString& Olho,
                     double IndConf, const QString& TipoExame, const QString& Backup, const QString& Diag,
                     const QString& Observacao, int NumAneis, const QString& TipoCone);
    void InsertExamesOrto(int CodExame, double Div, double Exc, double Raio, double Sag);
    /// No commit: the backup run commits once at its end.
    void UpdateBackupExameByCodigo(int Codigo, const QString& Backup);
    /// Every exam not backed up. False when the statement fails; no commit.
    bool ZeraBackupExames();
    void UpdateDiagExameByCodigo(int Codigo, const QString& Diag);
    void UpdateObsExameByCodigo(int Codigo, const QString& Obs);
    /// The cone type is stored as its decimal text.
    void UpdateTipoConeByCodigo(int Codigo, int TipoCone);
    /// Also removes the exam's images and orthokeratology values.
    void DeleteExamesByCodigo(int Codigo);
    void DeleteExamesOrtoByCodigoExame(int CodExame);
    int SelectCodRespByCodigo(int Codigo);
    int CountExames();
    int CountExamesByMedico(int CodMed);
    int CountExamesByMedicoPaciente(int CodMed, int CodPac);
    /// The patient's exams, counted (never a cached total).
    int CountExamesByPaciente(int CodPaciente);
    /// The patient's latest exam by date and time (of two eyes saved in one second, the one
    /// inserted last).
    ExamStamp LastExameOfPaciente(int CodPaciente);
    /// Opens `IBQueryExames` on the patient's exams ordered by date, time and eye.
    void OpenExamesDoPaciente(int CodPaciente);
    int LastCodigoExames();
    int CountExamesSemBackup();

    void CursorExames(const QString& column, const QString& content, const QString& action);
    int CursorCodPaciente() const { return m_cursor.codPaciente(); }
    int CursorCodigo() const { return m_cursor.codigo(); }
    bool CursorEof() const { return m_cursor.eof(); }
    bool CursorEnabled() const { return m_cursor.enabled(); }
    void CloseCursor() { m_cursor.close(); }

private:
    TDMPrincipal& m_dm;
    RecordCursor m_cursor;
};

} // namespace lumetra
