#pragma once
/// \file
/// Report records (LAUDOS) and the report cursor over `IBQueryLaudos`.
/// Statement errors reach the caller as fb::DbError, except the backup reset.

#include "RecordCursor.h"
#include "UfrmDataModule.h"

#include <QDate>
#include <QTime>

namespace lumetra {

class TDLaudos
{
public:
    /// The cursor is enabled on construction.
    explicit TDLaudos(TDMPrincipal& dm);

    /// MedidaOD / MedidaOS: the right- and left-eye exam codes (-1 for an eye not reported).
    /// The new report's code, from the insert itself.
    int InsertLaudos(int CodPaciente, int MedidaOD, int MedidaOS, const QString& Backup, const QDate& Data,
                     const QTime& Hora);
    /// No commit: the backup run commits once at its end.
    void UpdateBackupLaudoByCodigo(int Codigo, const QString& Backup);
    bool ZeraBackupLaudos();
    void DeleteLaudosByCodigo(int Codigo);
    int CountLaudos();
    int LastCodigoLaudos();
    int CountLaudosSemBackup();
    /// Reports using the exam as their `olho` eye ("OD"/"Direito" or "OS"/"Esquerdo"); any
    /// other eye text throws fb::DbError.
    int CountLaudosByExame(int CodigoExame, const QString& olho);
    /// Codes of every report that uses the exam, for either eye, in code order (the caller
    /// deletes each report's file as well as its row).
    QList<int> SelectCodigosLaudosByExame(int CodigoExame);
    /// Deletes every such report, each with its own commit, in the order read.
    void DeleteLaudosByExame(int CodigoExame, const QString& olho);

    void CursorLaudos(const QString& column, const QString& content, const QString& action);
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
