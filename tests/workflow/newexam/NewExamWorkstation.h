#pragma once
// A temporary workstation for the wizard's end-to-end tests: the settings of the provisioned
// template with the staged reference modules and map modules, its own database and exam
// directory, automatic capture on, the map window closed by a timer, and a model eye file the
// capture module renders.
#include "SettingsFixture.h"

#include "DbTestSupport.h"
#include "Globals.h"
#include "ModelEyeFile.h"
#include "UBIniSettings.h"
#include "UDMedicos.h"
#include "UDPacientes.h"
#include "UfrmDataModule.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace lumetra::test {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_newexam";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

class NewExamWorkstation
{
public:
    explicit NewExamWorkstation(const sim::ModelEye& eye = sim::ModelEye::sphere(7.8))
    {
        ensureApplication();
        const QString ws = m_dir.path();
        QString text = QString::fromLatin1(provisionedSettings(QStringLiteral(LUMETRA_STAGE_DIR)));
        text.replace(QRegularExpression(QStringLiteral("(?m)^EXAMES=.*$")),
                     QStringLiteral("EXAMES=") + ws + QStringLiteral("/Exames"));
        text.replace(QRegularExpression(QStringLiteral("(?m)^BANCODADOS=.*$")),
                     QStringLiteral("BANCODADOS=") + ws + QStringLiteral("/BancoDados"));
        text.replace(QRegularExpression(QStringLiteral("(?m)^DELAYAUTOPCAPTURA=.*$")),
                     QStringLiteral("DELAYAUTOPCAPTURA=100"));
        iniPath = ws + QStringLiteral("/VK1200.ini");
        writeBytes(iniPath, text.toLatin1());
        QDir(ws).mkpath(QStringLiteral("BancoDados"));
        QDir(ws).mkpath(QStringLiteral("Exames"));
        examsDir = ws + QStringLiteral("/Exames");
        dbPath = ws + QStringLiteral("/BancoDados/DATABASE.GDB");
        createClinicalDatabase(dbPath);
        setEye(eye);
        qputenv("LUMETRA_AUTOCLOSE_MS", "300");

        m_settings.setProgramDir(ws);
        m_settings.setFileNameOverride(iniPath);
        m_settings.LoadAll();
        DeviceInfo.RingCount = 32;
        PublishSettings(m_settings);
        DeviceInfo.ModelType = LUMETRA_MODEL_VK1200PX;
        DeviceInfo.AutoCapture = 1;
        DeviceInfo.AutoCaptureDelay = 100;
        m_dm = std::make_unique<TDMPrincipal>();
        m_dm->PSetDataBaseName(dbPath);
    }
    ~NewExamWorkstation()
    {
        if (m_dm)
            m_dm->PDesconectionDataBase();
        qunsetenv("LUMETRA_OLHO_MODELO");
    }

    void setEye(const sim::ModelEye& eye)
    {
        const QString file = m_dir.filePath(QStringLiteral("OlhoModelo.ini"));
        QFile::remove(file);
        sim::saveModelEye(file, QStringLiteral("INSTRUMENTO"), eye);
        sim::saveModelEye(file, QStringLiteral("OD"), eye);
        sim::saveModelEye(file, QStringLiteral("OS"), eye);
        modelPath = file;
        qputenv("LUMETRA_OLHO_MODELO", file.toLocal8Bit());
    }

    TDMPrincipal& dm() { return *m_dm; }
    /// Lets another process (lumetra-cli) open the database, then takes it back.
    void disconnect() { m_dm->PDesconectionDataBase(); }
    void reconnect() { m_dm->PSetDataBaseName(dbPath); }
    int doctor(const QString& name)
    {
        MedicoDados m;
        m.Nome = name;
        return TDMedicos(*m_dm).InsertMedicos(m);
    }
    int patient(const QString& name)
    {
        PacienteDados p;
        p.Nome = name;
        p.Rg = QStringLiteral("12.345");
        return TDPacientes(*m_dm).InsertPacientes(p, QDate(2024, 1, 1), 0);
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return m_dm->selectValue(sql, params, QStringLiteral("N")).toInt();
    }
    QString dir() const { return m_dir.path(); }

    QString iniPath, examsDir, dbPath, modelPath;

private:
    QTemporaryDir m_dir;
    TBIniSettings m_settings;
    std::unique_ptr<TDMPrincipal> m_dm;
};

} // namespace lumetra::test
