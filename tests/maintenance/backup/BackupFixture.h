#pragma once
// A temporary workstation for the backup tests: data root, exam and report directories, a
// clinical database (embedded in its BancoDados/, or on the loopback server), the backup state
// file, a medium directory beside it, and a few patients with exams, images and reports whose
// files are real. The reference backup module is the staged one, pointed at the medium through
// its environment overrides.

#include "DbTestSupport.h"

#include "BackupMedium.h"
#include "IniFile.h"
#include "MessageService.h"
#include "SafeFile.h"
#include "UDArquivos.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "backup/BackupSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumetra::test {

inline QString stagedBackupModule()
{
    return QStringLiteral(LUMETRA_STAGE_DIR "/Modulos/Backup.so");
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Everything a restore must give back: every file's hash, every table's rows (images as
/// hashes), the generators.
struct Snapshot
{
    QMap<QString, QString> files;
    QStringList rows;
    QMap<QString, qint64> generators;
};

class BackupWorkstation
{
public:
    explicit BackupWorkstation(Backend backend = Backend::Embedded) : m_backend(backend)
    {
        ws = m_dir.filePath(QStringLiteral("estacao"));
        mediumDir = m_dir.filePath(QStringLiteral("midia"));
        for (const char* d : {"Dados/Exames", "Dados/Laudos", "BancoDados"})
            QDir().mkpath(QDir(ws).filePath(QString::fromLatin1(d)));
        QDir().mkpath(mediumDir);
        paths.rootDir = ws + QStringLiteral("/Dados");
        paths.examsDir = ws + QStringLiteral("/Dados/Exames");
        paths.reportsDir = ws + QStringLiteral("/Dados/Laudos");
        paths.databaseDir = ws + QStringLiteral("/BancoDados");
        paths.programDir = ws;
        paths.backupModule = stagedBackupModule();
        writeBytes(paths.rootDir + QStringLiteral("/BackUp.ini"),
                   "[BACKUP]\r\nTipoBkp=DIR\r\nDiscoAtual=1\r\nUltBkp=01/01/2007 00:00:00\r\n");
        dm = std::make_unique<TDMPrincipal>();
        if (backend == Backend::Embedded) {
            createClinicalDatabase(databaseFile());
            EXPECT_TRUE(dm->PSetDataBaseName(databaseFile()));
        } else {
            m_server = std::make_unique<TestDatabase>(Backend::Server);
            dm->setConnectionSettings(m_server->settings());
            EXPECT_TRUE(dm->PSetDataBaseName(m_server->name()));
        }
        pointModule(mediumDir);
    }
    ~BackupWorkstation()
    {
        dm.reset();
        qunsetenv("LUMETRA_BACKUP_MIDIA");
        qunsetenv("LUMETRA_BACKUP_ESTADO");
    }

    QString databaseFile() const { return paths.databaseDir + QStringLiteral("/DATABASE.GDB"); }
    void pointModule(const QString& medium) const
    {
        qputenv("LUMETRA_BACKUP_MIDIA", medium.toLocal8Bit());
        qputenv("LUMETRA_BACKUP_ESTADO", (paths.rootDir + QStringLiteral("/BackUp.ini")).toLocal8Bit());
    }

    int doctor = 0;
    QList<int> patients;
    QList<int> exams; ///< codes, in insert order
    QList<int> reports;
    QMap<int, int> patientOf; ///< exam or report code (keyed separately below) -> patient
    QMap<int, int> reportPatient;

    QString examFile(int exam, char letter) const
    {
        return QStringLiteral("%1/%2/%3%4.txt")
            .arg(paths.examsDir)
            .arg(patientOf.value(exam))
            .arg(exam)
            .arg(QLatin1Char(letter));
    }
    QString reportFile(int report) const
    {
        return QStringLiteral("%1/%2/%3l.txt")
            .arg(paths.reportsDir)
            .arg(reportPatient.value(report))
            .arg(report);
    }

    /// One exam of the patient with its three files (or only those in `letters`) and images.
    int addExam(int patient, const char* letters = "adm")
    {
        const int code = TDExames(*dm).InsertExames(
            patient, doctor, QDate(2026, 3, 4), QTime(9, 10, 11),
            exams.size() % 2 ? QStringLiteral("OS") : QStringLiteral("OD"), 91.5, QStringLiteral("T"),
            QString(), QStringLiteral("Diagnóstico"), QStringLiteral("Observação"), 32, QStringLiteral("4"));
        exams << code;
        patientOf[code] = patient;
        for (const char* l = letters; *l; ++l)
            writeBytes(examFile(code, *l), randomText(4000 + 100 * code));
        TDArquivos(*dm).InsertArquivos(code, randomText(20000), randomText(5000));
        return code;
    }
    int addReport(int patient, int od, int os)
    {
        const int code =
            TDLaudos(*dm).InsertLaudos(patient, od, os, QString(), QDate(2026, 3, 5), QTime(10, 0, 0));
        reports << code;
        reportPatient[code] = patient;
        writeBytes(reportFile(code), randomText(1500));
        return code;
    }

    /// A doctor, two patients, four exams (one with only d.txt), two reports.
    void populate()
    {
        MedicoDados m;
        m.Nome = QStringLiteral("Dra. Ana Sá");
        m.Crm = QStringLiteral("CRM 123");
        doctor = TDMedicos(*dm).InsertMedicos(m);
        for (const char* name : {"João da Silva", "Maria Conceição"}) {
            PacienteDados p;
            p.Nome = QString::fromUtf8(name);
            patients << TDPacientes(*dm).InsertPacientes(p, QDate(2026, 1, 2), 0);
        }
        const int a = addExam(patients[0]);
        const int b = addExam(patients[0]);
        addExam(patients[1]);
        addExam(patients[1], "d");
        addReport(patients[0], a, b);
        addReport(patients[1], exams[2], -1);
    }

    static QByteArray randomText(int size)
    {
        QByteArray bytes(size, '0');
        for (char& c : bytes)
            c = char('0' + QRandomGenerator::global()->bounded(10));
        return bytes;
    }

    QStringList tableRows()
    {
        QStringList out;
        const QList<QPair<QString, QString>> tables = {
            {"MEDICOS", "CODIGO"},      {"PACIENTES", "CODIGO"},       {"EXAMES", "CODIGO"},
            {"EXAMESORTO", "CODEXAME"}, {"ARQUIVOS", "CODIGO_EXAMES"}, {"LAUDOS", "CODIGO"}};
        for (const auto& [table, key] : tables) {
            fb::Statement s(dm->IBTransaction);
            s.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, key));
            s.execute();
            fb::Row row;
            while (s.fetch(row)) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << (v.typeId() == QMetaType::QByteArray
                                  ? QString::fromLatin1(
                                        QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha256)
                                            .toHex())
                                  : v.toString());
                out << table + u':' + cells.join(u'|');
            }
            s.closeCursor();
        }
        return out;
    }
    QMap<QString, qint64> generators()
    {
        QMap<QString, qint64> g;
        for (const char* name : {"Codigo_Medicos", "Codigo_Pacientes", "Codigo_Exames", "Codigo_Laudos"})
            g[QString::fromLatin1(name)] =
                dm->selectValue(
                      QStringLiteral("SELECT GEN_ID(%1, 0) AS V FROM RDB$DATABASE").arg(QLatin1String(name)),
                      {}, QStringLiteral("V"))
                    .toLongLong();
        return g;
    }
    QMap<QString, QString> dataFiles() const
    {
        QMap<QString, QString> files;
        for (const QString& dir : {paths.examsDir, paths.reportsDir}) {
            QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                files[QDir(ws).relativeFilePath(path)] = fileSha256(path);
            }
        }
        return files;
    }
    Snapshot snapshot() { return Snapshot{dataFiles(), tableRows(), generators()}; }

    QString backupLabel(const QString& table, int code)
    {
        return dm
            ->selectValue(QStringLiteral("SELECT BACKUP FROM %1 WHERE CODIGO = :C").arg(table),
                          {{QStringLiteral("C"), code}}, QStringLiteral("BACKUP"))
            .toString();
    }
    int count(const QString& table)
    {
        return dm
            ->selectValue(QStringLiteral("SELECT COUNT(*) AS N FROM %1").arg(table), {}, QStringLiteral("N"))
            .toInt();
    }

    /// A session with the message service answering from `answers`.
    BackupResult backup(RecordingMessageService& messages,
                        const std::function<void(BackupSession&)>& tune = {})
    {
        ScopedMessageService scope(&messages);
        BackupSession session(*dm, paths);
        if (tune)
            tune(session);
        return session.runBackup();
    }
    RestoreResult restore(RecordingMessageService& messages)
    {
        ScopedMessageService scope(&messages);
        BackupSession session(*dm, paths);
        return session.runRestore();
    }

    QString ws;
    QString mediumDir;
    BackupPaths paths;
    std::unique_ptr<TDMPrincipal> dm;

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_server;
};

/// The workstation's settings file as provisioning writes it, with the staged backup module.
inline void writeSettings(const BackupWorkstation& w, const QString& file,
                          const QString& auto2 = QStringLiteral("20"))
{
    QString text =
        QString::fromUtf8(readBytes(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in")));
    text.replace(QStringLiteral("@STAGE@"), w.ws);
    writeBytes(file, text.toLatin1());
    IniFile ini(file);
    ini.writeString("BACKUP", "MODULO", w.paths.backupModule);
    ini.writeString("BACKUP", "AUTO_OP2", auto2);
}

} // namespace lumetra::test
