#include "SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

using lumetra::test::WorkstationTest;
using lumetra::test::writeBytes;

namespace {

struct CliRun
{
    int exitCode = -1;
    QJsonObject json;
};

CliRun settingsOf(const QString& ini)
{
    QProcess p;
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
            {QStringLiteral("settings"), QStringLiteral("--ini"), ini});
    CliRun r;
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitCode();
    r.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return r;
}

using CliSettingsTest = WorkstationTest;

TEST_F(CliSettingsTest, ProvisionedWorkstationLoadsCleanly)
{
    const CliRun r = settingsOf(iniPath);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.json.value("error").isNull());
    EXPECT_EQ(r.json.value("messages").toArray().size(), 0);
    const QJsonObject d = r.json.value("DeviceInfo").toObject();
    EXPECT_EQ(d.value("ModelType").toInt(), 1);
    EXPECT_EQ(d.value("RingCount").toInt(), 32);
    EXPECT_EQ(d.value("ConeType").toString(), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(d.value("CorrectionFactor").toDouble(), 0.02);
    EXPECT_DOUBLE_EQ(d.value("Z0").toDouble(), 60.0);
    EXPECT_EQ(d.value("ClinicName").toString(), QStringLiteral("Clínica de Olhos São Lucas"));
    EXPECT_EQ(d.value("ActiveDoctor").toString(), QString());
    EXPECT_EQ(d.value("ShowGrid").toBool(), true);
    EXPECT_EQ(d.value("ShiftedElevation").toBool(), false);
    EXPECT_EQ(d.value("ImageQuality").toInt(), 85);
    EXPECT_EQ(d.size(), 50);
    const QJsonObject p = r.json.value("Paths").toObject();
    EXPECT_EQ(p.size(), 12);
    EXPECT_EQ(p.value("CalibrationDir").toString(), stage + QStringLiteral("/Dados/Calibração/"));
    EXPECT_EQ(p.value("CaptureModule").toString(), stage + QStringLiteral("/Modulos/Captura.so"));
}

TEST_F(CliSettingsTest, EmptyFileIsSaidToBeEmptyAndTheRecordsStillShown)
{
    ASSERT_TRUE(writeBytes(iniPath, QByteArray()));
    const CliRun r = settingsOf(iniPath);
    ASSERT_EQ(r.exitCode, 1);
    const QJsonArray messages = r.json.value("messages").toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].toString().startsWith(QStringLiteral("Erro ao carregar o tipo do cone!")));
    EXPECT_TRUE(r.json.value("error").toString().contains(QStringLiteral("está vazio")))
        << r.json.value("error").toString().toStdString();
    const QJsonObject d = r.json.value("DeviceInfo").toObject();
    EXPECT_EQ(d.value("ConeType").toString(), QStringLiteral("4"));
    EXPECT_EQ(d.value("ClinicName").toString(), QStringLiteral("Erro no parâmetro: CLINICA ->  NOME"));
}

TEST_F(CliSettingsTest, DamagedSettingsFilesEndEveryCommandWithTheirReason)
{
    const QByteArray provisioned = lumetra::test::readBytes(iniPath);
    QByteArray utf16;
    for (const QChar c : QString::fromLatin1(provisioned))
        utf16 += char(c.unicode() & 0xff), utf16 += char(c.unicode() >> 8);
    QByteArray random;
    for (int i = 0; i < 4096; ++i)
        random += char((i * 7919 + 13) % 256);
    QByteArray noCamera = provisioned;
    noCamera.replace("[CAMERA]", "[CAMERAS]");
    QByteArray relative = provisioned;
    relative.replace(QByteArray("EXAMES=") + stage.toLocal8Bit() + "/Dados/Exames", "EXAMES=Dados/Exames");
    QByteArray missing = provisioned;
    missing.replace(QByteArray("LAUDOS=") + stage.toLocal8Bit() + "/Dados/Laudos", "");
    struct Case
    {
        const char* what;
        QByteArray content; ///< empty with folder: the file is a folder
        bool folder;
        const char* says;
    };
    const Case cases[] = {
        {"empty", QByteArray(), false, "está vazio"},
        {"UTF-16", utf16, false, "não é um arquivo de texto"},
        {"random bytes", random, false, "não é um arquivo de texto"},
        {"a folder", QByteArray(), true, "é uma pasta"},
        {"no [CAMERA]", noCamera, false, "BRILHO"},
        {"a relative exams folder", relative, false, "chave EXAMES da seção [DIRETORIOS]"},
        {"no reports folder", missing, false, "Falta a pasta de dados (chave LAUDOS da seção [DIRETORIOS]"},
    };
    const QStringList commands[] = {{QStringLiteral("patients"), QStringLiteral("list")},
                                    {QStringLiteral("doctors"), QStringLiteral("list")},
                                    {QStringLiteral("backup"), QStringLiteral("--to"), stage},
                                    {QStringLiteral("settings")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(iniPath);
        QDir(iniPath).removeRecursively();
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(iniPath));
        else
            ASSERT_TRUE(writeBytes(iniPath, c.content));
        for (const QStringList& command : commands) {
            SCOPED_TRACE(command.join(u' ').toStdString());
            QProcess p;
            p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"),
                    command + QStringList{QStringLiteral("--ini"), iniPath});
            ASSERT_TRUE(p.waitForFinished(30000));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "the command aborted";
            EXPECT_EQ(p.exitCode(), 1);
            const QString said = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
            // Nothing was written into a folder named after the missing key (settings shows the
            // records as they were read, that text included).
            if (command.first() != QLatin1String("settings")) {
                EXPECT_FALSE(said.contains(QStringLiteral("Erro no parâmetro: DIRETORIOS")))
                    << said.toStdString();
            }
        }
    }
    QDir(iniPath).removeRecursively();
    writeBytes(iniPath, provisioned);
}

} // namespace
