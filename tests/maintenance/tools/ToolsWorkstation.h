#pragma once
// A temporary workstation for the tools window: the settings file made from the shipped
// template, the data root with its backup state file, and a clinical database (embedded in
// BancoDados/, or on the loopback server) with a doctor, two patients, exams and reports.

#include "DbTestSupport.h"

#include "ConvertError.h"
#include "Globals.h"
#include "IniFile.h"
#include "TextCodec.h"
#include "UBIniSettings.h"
#include "UDExames.h"
#include "UDLaudos.h"
#include "UDMedicos.h"
#include "UDPacientes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumetra::test {

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class ToolsWorkstation
{
public:
    explicit ToolsWorkstation(Backend backend = Backend::Embedded)
    {
        ws = m_dir.path();
        for (const char* d : {"Dados", "BancoDados"})
            QDir().mkpath(QDir(ws).filePath(QString::fromLatin1(d)));
        rootDir = ws + QStringLiteral("/Dados");
        databaseDir = ws + QStringLiteral("/BancoDados");
        iniFile = ws + QStringLiteral("/VK1200.ini");
        backupState = rootDir + QStringLiteral("/BackUp.ini");
        QString text = QString::fromUtf8(
            fileBytes(QStringLiteral(LUMETRA_SOURCE_DIR "/tools/workstation/VK1200.ini.in")));
        text.replace(QStringLiteral("@STAGE@"), ws);
        putFile(iniFile, toWin1252(text));
        putFile(backupState,
                "[BACKUP]\r\nTipoBkp=DIR\r\nDiscoAtual=3\r\nArquivoAtual=7\r\nNumExamGeral=12\r\n"
                "UltBkp=02/03/2026 10:11:12\r\nBackupZerado=2\r\n");
        reload();

        dm = std::make_unique<TDMPrincipal>();
        if (backend == Backend::Embedded) {
            createClinicalDatabase(databaseFile());
            EXPECT_TRUE(dm->PSetDataBaseName(databaseFile()));
        } else {
            m_server = std::make_unique<TestDatabase>(Backend::Server);
            dm->setConnectionSettings(m_server->settings());
            EXPECT_TRUE(dm->PSetDataBaseName(m_server->name()));
        }
    }

    /// A new settings object over the file, loaded and published as the start-up does.
    void reload()
    {
        settings = std::make_unique<TBIniSettings>();
        settings->setFileNameOverride(iniFile);
        settings->LoadAll();
        try {
            PublishSettings(*settings);
        } catch (const EConvertError&) {
            // A file mended by hand may not convert; the tests that write one say so.
        }
    }

    QString databaseFile() const { return databaseDir + QStringLiteral("/DATABASE.GDB"); }
    QString ini(const QString& section, const QString& key) const
    {
        return IniFile(iniFile).readString(section, key);
    }

    /// A doctor, two patients, three exams and two reports; backed (the backup mark set) as asked.
    void populate(int backedExams, int backedReports)
    {
        MedicoDados m;
        m.Nome = QStringLiteral("Dra. Ana Sá");
        const int doctor = TDMedicos(*dm).InsertMedicos(m);
        QList<int> patients;
        for (const char* name : {"João da Silva", "Maria Conceição"}) {
            PacienteDados p;
            p.Nome = QString::fromUtf8(name);
            patients << TDPacientes(*dm).InsertPacientes(p, QDate(2026, 1, 2), 0);
        }
        QList<int> exams;
        for (int i = 0; i < 3; ++i)
            exams << TDExames(*dm).InsertExames(patients[i % 2], doctor, QDate(2026, 3, 4), QTime(9, 10, i),
                                                i % 2 ? QStringLiteral("OS") : QStringLiteral("OD"), 91.5,
                                                QStringLiteral("T"),
                                                i < backedExams ? QStringLiteral("1") : QString(), QString(),
                                                QString(), 32, QStringLiteral("4"));
        for (int i = 0; i < 2; ++i)
            TDLaudos(*dm).InsertLaudos(patients[i], exams[i], -1,
                                       i < backedReports ? QStringLiteral("1") : QString(), QDate(2026, 3, 5),
                                       QTime(10, 0, i));
    }

    QString ws, rootDir, databaseDir, iniFile, backupState;
    std::unique_ptr<TBIniSettings> settings;
    std::unique_ptr<TDMPrincipal> dm;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_server;
};

} // namespace lumetra::test
