#include "SettingsFixture.h"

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
    p.start(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"), {QStringLiteral("settings"), QStringLiteral("--ini"), ini});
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

TEST_F(CliSettingsTest, EmptyFileReportsTheConeTypeAndStopsAtBrightness)
{
    ASSERT_TRUE(writeBytes(iniPath, QByteArray()));
    const CliRun r = settingsOf(iniPath);
    ASSERT_EQ(r.exitCode, 1);
    const QJsonArray messages = r.json.value("messages").toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].toString().startsWith(QStringLiteral("Erro ao carregar o tipo do cone!")));
    EXPECT_TRUE(r.json.value("error").toString().contains(QStringLiteral("BRILHO")));
    const QJsonObject d = r.json.value("DeviceInfo").toObject();
    EXPECT_EQ(d.value("ConeType").toString(), QStringLiteral("4"));
    EXPECT_EQ(d.value("ClinicName").toString(), QStringLiteral("Erro no parâmetro: CLINICA ->  NOME"));
}

} // namespace
