#include "ConvertError.h"
#include "Globals.h"
#include "MessageService.h"
#include "SettingsFixture.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace lumetra;
using lumetra::test::WorkstationTest;

namespace {

class PublishTest : public WorkstationTest
{
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        DeviceInfo = TInfosVK{};
        Paths = TPathsVK{};
        settings.setProgramDir(stage);
    }
    void load()
    {
        RecordingMessageService quiet;
        ScopedMessageService scope(&quiet);
        settings.LoadAll(1);
        ASSERT_TRUE(quiet.shown.isEmpty());
    }
    TBIniSettings settings;
};

QByteArray bytes(const char* text)
{
    return text ? QByteArray(text) : QByteArray("<null>");
}

TEST_F(PublishTest, RecordsCarryEveryCachedValue)
{
    set(QStringLiteral("CLINICA"), QStringLiteral("MEDICOATIVO"), QStringLiteral("Dr. João"));
    load();
    DeviceInfo.ModelType = 1;
    DeviceInfo.RingCount = 32;
    PublishSettings(settings);

    const TInfosVK& d = DeviceInfo;
    EXPECT_EQ(d.ModelType, 1);
    EXPECT_EQ(d.RingCount, 32);
    EXPECT_EQ(bytes(d.ConeType), "4");
    EXPECT_DOUBLE_EQ(d.CorrectionFactor, 0.02);
    EXPECT_DOUBLE_EQ(d.Z0, 60.0);
    EXPECT_DOUBLE_EQ(d.MapIncrement, 0.5);
    EXPECT_DOUBLE_EQ(d.ConfidenceIndex, 70.0);
    EXPECT_EQ(d.AutoRings + d.AutoMapIncrement + d.AutoMiniMap + d.AutoExam, 4);
    EXPECT_EQ(d.PrintClinicData + d.PrintDoctorName + d.PrintClinicLogo, 3);
    EXPECT_EQ(d.BackupMode, 0);
    EXPECT_EQ(d.BackupInterval, 7);
    EXPECT_EQ(d.BackupIntervalUnit, 0);
    EXPECT_EQ(d.BackupPendingLimit, 20);
    EXPECT_EQ(d.CentralCamera, 0);
    EXPECT_EQ(d.LateralCamera, 1);
    EXPECT_EQ(d.Brightness, 128);
    EXPECT_EQ(d.Contrast, 128);
    // Modules get Windows-1252 bytes; an empty text is a null reference.
    EXPECT_EQ(bytes(d.ActiveDoctor), "Dr. Jo\xe3o");
    EXPECT_EQ(d.ActivePatient, nullptr);
    EXPECT_EQ(bytes(d.ClinicName), "Cl\xednica de Olhos S\xe3o Lucas");
    EXPECT_EQ(bytes(d.ClinicCityState), "Campinas - SP");
    EXPECT_EQ(bytes(d.CentralConnector), "Central");
    EXPECT_EQ(bytes(d.LeftConnector), "LateralEsquerda");
    EXPECT_EQ(bytes(d.RightConnector), "LateralDireita");
    EXPECT_EQ(bytes(d.SerialPort), "/dev/ttyS0");
    EXPECT_EQ(d.SaveCaptureImage + d.SaveCentralImage + d.SaveLateralImage, 3);
    EXPECT_EQ(bytes(d.DefaultNewExamMap), "Axial");
    EXPECT_EQ(bytes(d.KeratometryType), "SimK");
    EXPECT_EQ(d.ImageQuality, 85);
    EXPECT_EQ(bytes(d.Language), "Portugu\xeas");
    EXPECT_EQ(d.ScanToleranceCentral, 8);
    EXPECT_EQ(d.ScanToleranceStep, 2);
    EXPECT_EQ(d.AutoCapture, 1);
    EXPECT_EQ(d.AutoCaptureDelay, 500);
    EXPECT_EQ(bytes(d.MotorStepX), "10");
    EXPECT_EQ(bytes(d.MotorStepY), "10");
    EXPECT_EQ(d.CalibratorType, 1);
    EXPECT_EQ(d.ShiftedElevation, 0);
    EXPECT_EQ(d.ShowGrid, 1);
    EXPECT_EQ(d.ShowPointKeratometry, 0);
    EXPECT_EQ(bytes(d.PointKeratometryColour), "Preta");

    const QByteArray s = stage.toUtf8();
    const TPathsVK& p = Paths;
    EXPECT_EQ(bytes(p.RootDir), s + "/Dados");
    EXPECT_EQ(bytes(p.DatabaseDir), s + "/BancoDados");
    EXPECT_EQ(bytes(p.ExamsDir), s + "/Dados/Exames");
    EXPECT_EQ(bytes(p.ExamplesDir), s + "/Exemplos");
    EXPECT_EQ(bytes(p.ReportsDir), s + "/Dados/Laudos");
    EXPECT_EQ(bytes(p.CaptureModule), s + "/Modulos/Captura.so");
    EXPECT_EQ(bytes(p.ProcessingModule), s + "/Modulos/Processamento.so");
    EXPECT_EQ(bytes(p.BackupModule), s + "/Modulos/Backup.so");
    EXPECT_EQ(bytes(p.MapModulesDir), s + "/Mapas");
    EXPECT_EQ(bytes(p.OrthoCaptureModule), s + "/Modulos/CapturaOrto.so");
    EXPECT_EQ(bytes(p.OrthoProcessingModule), s + "/Modulos/ProcessamentoOrto.so");
    EXPECT_EQ(bytes(p.CalibrationDir), s + "/Dados/Calibra\xe7\xe3o/");
}

TEST_F(PublishTest, TextsStayValidWhileTheSettingsObjectChanges)
{
    load();
    PublishSettings(settings);
    const char* name = DeviceInfo.ClinicName;
    set(QStringLiteral("CLINICA"), QStringLiteral("NOME"), QStringLiteral("Outra"));
    settings.LoadPreferences(1);
    EXPECT_EQ(bytes(name), "Cl\xednica de Olhos S\xe3o Lucas");
    PublishSettings(settings);
    EXPECT_EQ(bytes(DeviceInfo.ClinicName), "Outra");
}

TEST_F(PublishTest, AFailedConversionLeavesTheRecordsAsTheyWere)
{
    load();
    PublishSettings(settings);
    const TInfosVK before = DeviceInfo;
    const TPathsVK pathsBefore = Paths;
    set(QStringLiteral("OPCOES"), QStringLiteral("INCMAP"), QStringLiteral("0,25"));
    set(QStringLiteral("CLINICA"), QStringLiteral("NOME"), QStringLiteral("Outra"));
    settings.LoadAll(1);
    EXPECT_THROW(PublishSettings(settings), EConvertError);
    EXPECT_EQ(std::memcmp(&before, &DeviceInfo, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&pathsBefore, &Paths, sizeof pathsBefore), 0);
    EXPECT_EQ(bytes(DeviceInfo.ClinicName), "Cl\xednica de Olhos S\xe3o Lucas");

    const QStringList errors = PublishSettingsBestEffort(settings);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("'0,25' não é um valor de ponto flutuante válido (chave INCMAP da "
                       "seção [OPCOES]")))
        << errors[0].toStdString();
    EXPECT_EQ(DeviceInfo.MapIncrement, 0.0);
    EXPECT_EQ(bytes(DeviceInfo.ClinicName), "Outra");
}

TEST_F(PublishTest, OneFieldCanBeChangedWithoutAPublish)
{
    load();
    PublishSettings(settings);
    const char* before = DeviceInfo.ClinicName;
    setDeviceText(DeviceInfo.ActiveDoctor, QStringLiteral("Dra. Conceição"));
    setDeviceText(DeviceInfo.ActiveDoctor, QStringLiteral("Dr. André"));
    EXPECT_EQ(bytes(DeviceInfo.ActiveDoctor), "Dr. Andr\xe9");
    EXPECT_EQ(DeviceInfo.ClinicName, before);
    setDeviceText(DeviceInfo.ActiveDoctor, QString());
    EXPECT_EQ(DeviceInfo.ActiveDoctor, nullptr);
}

TEST_F(PublishTest, TheGlobalObjectIsPublishedWhenItExists)
{
    load();
    Settings = nullptr;
    PublishSettings();
    EXPECT_EQ(DeviceInfo.ConeType, nullptr);
    Settings = &settings;
    PublishSettings();
    Settings = nullptr;
    EXPECT_EQ(bytes(DeviceInfo.ConeType), "4");
}

} // namespace

TEST_F(PublishTest, PreferencesRepublishTheirOwnFieldsOnlyAndAllOrNothing)
{
    load();
    DeviceInfo.RingCount = 32;
    PublishSettings(settings);
    // Fields that are not preferences keep what a window set since the publish.
    DeviceInfo.BackupMode = 2;
    setDeviceText(DeviceInfo.ActiveDoctor, QStringLiteral("Dra. Ana"));

    set(QStringLiteral("OPCOES"), QStringLiteral("INCMAP"), QStringLiteral("2.5"));
    set(QStringLiteral("CLINICA"), QStringLiteral("NOME"), QStringLiteral("Clínica Nova"));
    settings.LoadPreferences();
    PublishPreferences(settings);
    EXPECT_EQ(DeviceInfo.MapIncrement, 2.5);
    EXPECT_EQ(bytes(DeviceInfo.ClinicName), QByteArray("Cl\xEDnica Nova"));
    EXPECT_EQ(DeviceInfo.BackupMode, 2);
    EXPECT_EQ(bytes(DeviceInfo.ActiveDoctor), "Dra. Ana");

    // One preference that does not convert: nothing of the others changes either.
    set(QStringLiteral("OPCOES"), QStringLiteral("INCMAP"), QStringLiteral("abc"));
    set(QStringLiteral("CLINICA"), QStringLiteral("NOME"), QStringLiteral("Outra"));
    settings.LoadPreferences();
    EXPECT_THROW(PublishPreferences(settings), EConvertError);
    EXPECT_EQ(DeviceInfo.MapIncrement, 2.5);
    EXPECT_EQ(bytes(DeviceInfo.ClinicName), QByteArray("Cl\xEDnica Nova"));
}
