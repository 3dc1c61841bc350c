#pragma once
// A small clinic on a real database (embedded, or the loopback server), with exam and report
// directories in a temporary workstation, for the browser's data and window tests.

#include "DbTestSupport.h"
#include "FileDigests.h"

#include "Globals.h"
#include "UBExamFiles.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace lumetra::test {

class Clinic
{
public:
    explicit Clinic(Backend backend = Backend::Embedded) : m_db(backend), m_dm(m_db.connect())
    {
        examsDir = m_dir.filePath(QStringLiteral("Exames"));
        reportsDir = m_dir.filePath(QStringLiteral("Laudos"));
        QDir().mkpath(examsDir);
        QDir().mkpath(reportsDir);
        setDeviceText(Paths.ExamsDir, examsDir);
        setDeviceText(Paths.ReportsDir, reportsDir);
    }

    TDMPrincipal& dm() { return *m_dm; }
    const TestDatabase& db() const { return m_db; }

    int doctor(const QString& name)
    {
        MedicoDados m;
        m.Nome = name;
        return TDMedicos(*m_dm).InsertMedicos(m);
    }
    int patient(const QString& name, const QString& rg = {})
    {
        PacienteDados p;
        p.Nome = name;
        p.Rg = rg;
        p.Convenio = QStringLiteral("Particular");
        return TDPacientes(*m_dm).InsertPacientes(p, QDate(2023, 1, 10), 0);
    }
    /// An exam with its three files; the patient's totals counted again.
    int exam(int patient, int doctor, const QDate& date, const QTime& time, const QString& eye,
             const QString& type = QStringLiteral("T"), const QString& diag = {}, const QString& obs = {})
    {
        TDExames exames(*m_dm);
        const int code = exames.InsertExames(patient, doctor, date, time, eye, 87.5, type, QString(), diag,
                                             obs, 32, QStringLiteral("4"));
        if (type == QLatin1String("O"))
            exames.InsertExamesOrto(code, 1.25, 0.5, 7.8, 0.65);
        const QString prefix = examFilePrefix(examsDir, patient, code);
        QDir().mkpath(QFileInfo(prefix).path());
        for (const char* name : {"a.txt", "d.txt", "m.txt"}) {
            QFile f(prefix + QLatin1String(name));
            f.open(QIODevice::WriteOnly);
            f.write("1\r\n");
        }
        // As the save records them.
        recordExamDigest(*m_dm, code, examFilesDigest(prefix));
        m_dm->PCommitDataBase();
        refreshTotals(patient);
        return code;
    }
    int report(int patient, int od, int os)
    {
        const int code =
            TDLaudos(*m_dm).InsertLaudos(patient, od, os, QString(), QDate(2024, 5, 1), QTime(10, 0, 0));
        const QString path = reportFilePath(reportsDir, patient, code);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("laudo\r\n");
        return code;
    }
    void refreshTotals(int patient)
    {
        TDExames exames(*m_dm);
        const ExamStamp last = exames.LastExameOfPaciente(patient);
        const QString text = last.Codigo == 0
                                 ? QStringLiteral("  ")
                                 : last.Olho + QLatin1Char(' ') +
                                       last.Data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                                       last.Hora.toString(QStringLiteral("HH:mm"));
        TDPacientes(*m_dm).UpdateExamesPacientesByCodigo(patient, text,
                                                         exames.CountExamesByPaciente(patient));
    }
    bool examFilesExist(int patient, int exam) const
    {
        const QString prefix = examFilePrefix(examsDir, patient, exam);
        return QFile::exists(prefix + QStringLiteral("a.txt")) ||
               QFile::exists(prefix + QStringLiteral("d.txt")) ||
               QFile::exists(prefix + QStringLiteral("m.txt"));
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return m_dm->selectValue(sql, params, QStringLiteral("N")).toInt();
    }
    QString dir() const { return m_dir.path(); }

    QString examsDir;
    QString reportsDir;

private:
    TestDatabase m_db;
    QTemporaryDir m_dir;
    std::unique_ptr<TDMPrincipal> m_dm;
};

} // namespace lumetra::test
