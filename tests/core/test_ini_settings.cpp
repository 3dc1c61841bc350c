#include "ConvertError.h"
#include "MessageService.h"
#include "SettingsFixture.h"
#include "UBIniSettings.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace lumetra;
using lumetra::test::readBytes;
using lumetra::test::WorkstationTest;
using lumetra::test::writeBytes;

namespace {

const QString kMsgCone = QStringLiteral("Erro ao carregar o tipo do cone! O tipo 4 será definido.\n\rFavor "
                                        "entrar em contato com nosso suporte técnico - 0800 555 0199.");
const QString kMsgQuality =
    QStringLiteral("Erro ao carregar padrão de qualidade da imagem! O valor 50% será definido.");
const QString kMsgScanCentral =
    QStringLiteral("Erro ao carregar valor central de tolerância de varredura!\n\rO valor será definido de "
                   "acordo com o tipo de cone utilizado pelo aparelho.");
const QString kMsgScanStep = QStringLiteral(
    "Erro ao carregar valor do incremento da tolerância de varredura! O valor 2 será definido.");
const QString kMsgDelay = QStringLiteral("Erro ao carregar delay de captura! O valor 500 ms será definido.");
const QString kMsgCalibrator =
    QStringLiteral("Erro ao carregar tipo de calibrador! O valor 1 será definido.");
const QString kMsgGrid = QStringLiteral("Erro ao carregar exibição da grade! O valor'True'será definido.");
const QString kMsgPoint =
    QStringLiteral("Erro ao carregar exibição da ceratometria pontual! O valor'False'será definido.");

class IniSettingsTest : public WorkstationTest
{
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        settings.setProgramDir(stage);
    }
    /// Loads and answers the messages shown, checking each is an "ERRO" box with one OK button.
    QStringList load()
    {
        RecordingMessageService recorder;
        ScopedMessageService scope(&recorder);
        settings.LoadAll(1);
        for (const Message& m : recorder.shown) {
            EXPECT_EQ(m.caption, QStringLiteral("ERRO"));
            EXPECT_EQ(m.buttons, MsgButtons::Ok);
            EXPECT_EQ(m.icon, MsgIcon::Error);
        }
        return recorder.texts();
    }
    TBIniSettings settings;
};

TEST_F(IniSettingsTest, FileNameFollowsTheApplicationTitle)
{
    struct Row
    {
        const char* title;
        const char* name;
    };
    const Row rows[] = {
        {"VK1200PXR", "VK1200.ini"}, {"VK1200", "VK1200.ini"}, {"VK1400", "VK1400.ini"}, {"", "VK1400.ini"}};
    for (const Row& r : rows) {
        settings.setApplicationTitle(QString::fromLatin1(r.title));
        EXPECT_EQ(settings.FileName(), stage + u'/' + QString::fromLatin1(r.name)) << r.title;
    }
    TBIniSettings byDefault;
    EXPECT_TRUE(byDefault.FileName().endsWith(QStringLiteral("/VK1200.ini")));
    settings.setFileNameOverride(QStringLiteral("/tmp/outro.ini"));
    EXPECT_EQ(settings.FileName(), QStringLiteral("/tmp/outro.ini"));
}

TEST_F(IniSettingsTest, ProvisionedFileLoadsWithoutMessages)
{
    EXPECT_TRUE(load().isEmpty());
    EXPECT_EQ(settings.modelType(), 1);
    EXPECT_EQ(settings.coneType(), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(settings.correctionFactor(), 0.02);
    EXPECT_DOUBLE_EQ(settings.z0(), 60.0);
    EXPECT_EQ(settings.rootDir(), stage + QStringLiteral("/Dados"));
    EXPECT_EQ(settings.calibrationDir(), stage + QStringLiteral("/Dados/Calibração/"));
    EXPECT_EQ(settings.mapModulesDir(), stage + QStringLiteral("/Mapas"));
    EXPECT_EQ(settings.lastCalibration(), QString());
    EXPECT_EQ(settings.backupMode(), 0);
    EXPECT_EQ(settings.backupInterval(), 7);
    EXPECT_EQ(settings.backupPendingLimit(), 20);
    EXPECT_DOUBLE_EQ(settings.mapIncrement(), 0.5);
    EXPECT_EQ(settings.confidenceIndex(), 70);
    EXPECT_EQ(settings.imageQuality(), 85);
    EXPECT_EQ(settings.language(), QStringLiteral("Português"));
    EXPECT_EQ(settings.clinicName(), QStringLiteral("Clínica de Olhos São Lucas"));
    EXPECT_TRUE(settings.printClinicData() && settings.printDoctorName() && settings.printClinicLogo());
    EXPECT_EQ(settings.brightness(), 128);
    EXPECT_EQ(settings.contrastText(), QStringLiteral("128"));
    EXPECT_EQ(settings.lateralCamera(), 1);
    EXPECT_EQ(settings.serialPort(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(settings.scanToleranceCentral(), 8);
    EXPECT_EQ(settings.autoCaptureDelay_ms(), 500);
    EXPECT_EQ(settings.calibratorType(), 1);
    EXPECT_TRUE(settings.showGrid());
    EXPECT_FALSE(settings.showPointKeratometry());
    EXPECT_EQ(settings.pointKeratometryColour(), QStringLiteral("Preta"));
}

TEST_F(IniSettingsTest, EmptyFileStopsAtBrightnessAndLaterKeysKeepTheirValues)
{
    ASSERT_TRUE(load().isEmpty());
    ASSERT_TRUE(writeBytes(iniPath, QByteArray()));

    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    try {
        settings.LoadAll(1);
        FAIL() << "the load did not stop";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.text().startsWith(
            QStringLiteral("'Erro no parâmetro: CAMERA ->  BRILHO' não é um valor inteiro "
                           "válido (chave BRILHO da seção [CAMERA]")))
            << e.text().toStdString();
    }
    EXPECT_EQ(recorder.texts(), QStringList{kMsgCone});
    EXPECT_EQ(settings.coneType(), QStringLiteral("4"));
    EXPECT_TRUE(settings.showTips() && settings.saveCaptureImage() && settings.saveCentralImage() &&
                settings.saveLateralImage() && settings.autoMiniMap() && settings.autoExam() &&
                settings.autoRings());
    EXPECT_FALSE(settings.autoMapIncrement() || settings.printClinicData() || settings.printDoctorName() ||
                 settings.printClinicLogo());
    EXPECT_EQ(settings.clinicName(), QStringLiteral("Erro no parâmetro: CLINICA ->  NOME"));
    EXPECT_EQ(settings.rootDir(), QStringLiteral("Erro no parâmetro: DIRETORIOS ->  DIRCT"));
    EXPECT_THROW(settings.z0(), EConvertError);
    // After BRILHO nothing was read: the values of the first load are still there.
    EXPECT_EQ(settings.brightness(), 128);
    EXPECT_EQ(settings.serialPort(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(settings.keratometryType(), QStringLiteral("SimK"));
    EXPECT_EQ(settings.imageQuality(), 85);
    EXPECT_EQ(settings.centralConnector(), QStringLiteral("Central"));
    EXPECT_EQ(settings.lateralCamera(), 1);
    EXPECT_TRUE(settings.showGrid());
}

TEST_F(IniSettingsTest, BadContrastStopsTheLoadAfterBrightness)
{
    ASSERT_TRUE(load().isEmpty());
    set(QStringLiteral("CAMERA"), QStringLiteral("BRILHO"), QStringLiteral("100"));
    set(QStringLiteral("CAMERA"), QStringLiteral("CONTRASTE"), QStringLiteral("alto"));
    set(QStringLiteral("SERIAL"), QStringLiteral("COM"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_THROW(load(), EConvertError);
    EXPECT_EQ(settings.brightness(), 100);
    EXPECT_EQ(settings.contrast(), 128);
    EXPECT_EQ(settings.serialPort(), QStringLiteral("/dev/ttyS0"));
}

struct Edit
{
    const char* section;
    const char* key;
    const char* value; ///< nullptr removes the key
};

struct FallbackCase
{
    const char* name;
    std::vector<Edit> edits;
    QStringList messages;
    std::function<void(const TBIniSettings&)> check;
};

TEST_F(IniSettingsTest, BadValuesShowTheirMessageAndTakeTheFallback)
{
    const std::vector<FallbackCase> cases = {
        {"colour missing",
         {{"MAPA", "CORCERATOMETRIAPONTUAL", nullptr}},
         {},
         [](const TBIniSettings& s) { EXPECT_EQ(s.pointKeratometryColour(), QStringLiteral("Preta")); }},
        {"colour of 8 characters",
         {{"MAPA", "CORCERATOMETRIAPONTUAL", "Vermelho"}},
         {},
         [](const TBIniSettings& s) { EXPECT_EQ(s.pointKeratometryColour(), QStringLiteral("Vermelho")); }},
        {"colour of 9 characters",
         {{"MAPA", "CORCERATOMETRIAPONTUAL", "Vermelhos"}},
         {},
         [](const TBIniSettings& s) { EXPECT_EQ(s.pointKeratometryColour(), QStringLiteral("Preta")); }},
        {"quality abc",
         {{"OPCOES", "QualidadeImagem", "abc"}},
         {kMsgQuality},
         [](const TBIniSettings& s) {
             EXPECT_EQ(s.imageQualityText(), QStringLiteral("50"));
             EXPECT_EQ(s.imageQuality(), 50);
         }},
        {"cone type bad",
         {{"VK", "TipoCone", "grande"}},
         {kMsgCone},
         [](const TBIniSettings& s) { EXPECT_EQ(s.coneType(), QStringLiteral("4")); }},
        {"tolerance missing, cone 4",
         {{"OPCOES", "TVLCENTRAL", nullptr}},
         {kMsgScanCentral},
         [](const TBIniSettings& s) { EXPECT_EQ(s.scanToleranceCentral(), 8); }},
        {"tolerance missing, cone 1",
         {{"OPCOES", "TVLCENTRAL", nullptr}, {"VK", "TipoCone", "1"}},
         {kMsgScanCentral},
         [](const TBIniSettings& s) { EXPECT_EQ(s.scanToleranceCentral(), 16); }},
        {"tolerance missing, cone 3",
         {{"OPCOES", "TVLCENTRAL", "x"}, {"VK", "TipoCone", "3"}},
         {kMsgScanCentral},
         [](const TBIniSettings& s) { EXPECT_EQ(s.scanToleranceCentral(), 8); }},
        {"tolerance missing, cone 2",
         {{"OPCOES", "TVLCENTRAL", nullptr}, {"VK", "TipoCone", "2"}},
         {kMsgScanCentral},
         [](const TBIniSettings& s) { EXPECT_EQ(s.scanToleranceCentral(), 16); }},
        {"tolerance step, delay, calibrator bad",
         {{"OPCOES", "TINCREMENTO", "x"},
          {"OPCOES", "DELAYAUTOPCAPTURA", ""},
          {"OPCOES", "TIPOCALIBRADOR", "?"}},
         {kMsgScanStep, kMsgDelay, kMsgCalibrator},
         [](const TBIniSettings& s) {
             EXPECT_EQ(s.scanToleranceStep(), 2);
             EXPECT_EQ(s.autoCaptureDelay_ms(), 500);
             EXPECT_EQ(s.calibratorType(), 1);
         }},
        {"calibrator kept as a byte",
         {{"OPCOES", "TIPOCALIBRADOR", "258"}},
         {},
         [](const TBIniSettings& s) { EXPECT_EQ(s.calibratorType(), 2); }},
        {"grid 0",
         {{"MAPA", "EXIBEGRADE", "0"}},
         {},
         [](const TBIniSettings& s) { EXPECT_FALSE(s.showGrid()); }},
        {"grid 2",
         {{"MAPA", "EXIBEGRADE", "2"}},
         {},
         [](const TBIniSettings& s) { EXPECT_FALSE(s.showGrid()); }},
        {"grid x",
         {{"MAPA", "EXIBEGRADE", "x"}},
         {kMsgGrid},
         [](const TBIniSettings& s) { EXPECT_TRUE(s.showGrid()); }},
        {"point keratometry 1",
         {{"MAPA", "EXIBECERATOMETRIAPONTUAL", "1"}},
         {},
         [](const TBIniSettings& s) { EXPECT_TRUE(s.showPointKeratometry()); }},
        {"point keratometry missing",
         {{"MAPA", "EXIBECERATOMETRIAPONTUAL", nullptr}},
         {kMsgPoint},
         [](const TBIniSettings& s) { EXPECT_FALSE(s.showPointKeratometry()); }},
        {"backup mode as a byte, pending limit whole",
         {{"BACKUP", "AUTO", "257"}, {"BACKUP", "AUTO_OP2", "300"}},
         {},
         [](const TBIniSettings& s) {
             EXPECT_EQ(s.backupMode(), 1);
             EXPECT_EQ(s.backupPendingLimit(), 300);
         }},
        {"text flags",
         {{"OPCOES", "AUTOINCMAP", "2"},
          {"OPCOES", "AUTOEXAME", "nao"},
          {"OPCOES", "AUTOANEIS", "0"},
          {"CLINICA", "OPT2", "True"}},
         {},
         [](const TBIniSettings& s) {
             EXPECT_FALSE(s.autoMapIncrement());
             EXPECT_TRUE(s.autoExam());
             EXPECT_FALSE(s.autoRings());
             EXPECT_FALSE(s.printDoctorName());
         }},
    };
    const QByteArray pristine = readBytes(iniPath);
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(iniPath, pristine));
        for (const Edit& e : c.edits) {
            if (e.value)
                set(QString::fromLatin1(e.section), QString::fromLatin1(e.key), QString::fromLatin1(e.value));
            else
                remove(QString::fromLatin1(e.section), QString::fromLatin1(e.key));
        }
        TBIniSettings fresh;
        settings = fresh;
        settings.setProgramDir(stage);
        EXPECT_EQ(load(), c.messages);
        c.check(settings);
    }
}

TEST_F(IniSettingsTest, ConvertedKeysFailAtTheAccessQuotingTheValue)
{
    set(QStringLiteral("VK"), QStringLiteral("FatorCorrecao"), QStringLiteral("0,02"));
    remove(QStringLiteral("VK"), QStringLiteral("Z0"));
    set(QStringLiteral("OPCOES"), QStringLiteral("INDICECONF"), QStringLiteral("setenta"));
    set(QStringLiteral("BACKUP"), QStringLiteral("AUTO_OP1_1"), QStringLiteral(""));
    EXPECT_TRUE(load().isEmpty()); // the load itself does not convert them

    struct Row
    {
        const char* what;
        std::function<void()> access;
        QString quoted;
    };
    const Row rows[] = {
        {"FatorCorrecao", [&] { settings.correctionFactor(); }, QStringLiteral("'0,02'")},
        {"Z0", [&] { settings.z0(); }, QStringLiteral("'Erro no parâmetro: VK ->  Z0'")},
        {"INDICECONF", [&] { settings.confidenceIndex(); }, QStringLiteral("'setenta'")},
        {"AUTO_OP1_1", [&] { settings.backupInterval(); }, QStringLiteral("''")},
    };
    for (const Row& r : rows) {
        try {
            r.access();
            ADD_FAILURE() << r.what << " converted";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.text().startsWith(r.quoted)) << r.what << ": " << qPrintable(e.text());
        }
    }
}

TEST_F(IniSettingsTest, ReadValueKinds)
{
    ASSERT_TRUE(writeBytes(iniPath, "[S]\r\nhex=0x10\r\nzero=0\r\ntext=abc\r\n"));
    struct Row
    {
        const char* kind;
        const char* key;
        QString expected;
    };
    const Row rows[] = {
        {"Int", "hex", QStringLiteral("16")},
        {"Int", "text", QStringLiteral("1")},
        {"Int", "none", QStringLiteral("1")},
        {"Str", "text", QStringLiteral("abc")},
        {"Str", "none", QStringLiteral("Erro no parâmetro: S ->  none")},
        {"Bool", "zero", QStringLiteral("False")},
        {"Bool", "hex", QStringLiteral("True")},
        {"Bool", "text", QStringLiteral("True")},
        {"Bool", "none", QStringLiteral("True")},
        {"Real", "hex", QString()},
    };
    for (const Row& r : rows)
        EXPECT_EQ(settings.ReadValue(iniPath, QString::fromLatin1(r.kind), QStringLiteral("S"),
                                     QString::fromLatin1(r.key)),
                  r.expected)
            << r.kind << " " << r.key;
}

TEST_F(IniSettingsTest, WritesRefreshOnlyTheTipFlagUntilTheMatchingLoad)
{
    ASSERT_TRUE(load().isEmpty());
    EXPECT_TRUE(settings.WriteValue(QStringLiteral("Bool"), QStringLiteral("OPCOES"), QStringLiteral("DICAS"),
                                    QString(), false));
    EXPECT_EQ(IniFile(iniPath).readString(QStringLiteral("OPCOES"), QStringLiteral("DICAS")),
              QStringLiteral("0"));
    EXPECT_FALSE(settings.showTips());

    // The tools window spells the key "Nome": the same entry, and the cache waits for LoadPreferences.
    EXPECT_TRUE(settings.WriteValue(QStringLiteral("Str"), QStringLiteral("CLINICA"), QStringLiteral("Nome"),
                                    QStringLiteral("Clínica Nova Visão")));
    EXPECT_EQ(IniFile(iniPath).keys(QStringLiteral("CLINICA")).count(QStringLiteral("NOME")), 1);
    EXPECT_EQ(settings.clinicName(), QStringLiteral("Clínica de Olhos São Lucas"));
    EXPECT_TRUE(settings.WriteValue(QStringLiteral("Str"), QStringLiteral("MAPA"),
                                    QStringLiteral("EXIBEGRADE"), QStringLiteral("0")));
    EXPECT_TRUE(settings.WriteValue(QStringLiteral("Str"), QStringLiteral("SERIAL"), QStringLiteral("COM"),
                                    QStringLiteral("/dev/ttyUSB0")));
    settings.LoadPreferences(1);
    EXPECT_EQ(settings.clinicName(), QStringLiteral("Clínica Nova Visão"));
    EXPECT_FALSE(settings.showGrid());
    EXPECT_EQ(settings.serialPort(), QStringLiteral("/dev/ttyS0")); // not a preference

    // Other kinds write nothing, but the tip flag is read again all the same.
    set(QStringLiteral("OPCOES"), QStringLiteral("DICAS"), QStringLiteral("1"));
    const QByteArray before = readBytes(iniPath);
    EXPECT_TRUE(settings.WriteValue(QStringLiteral("Int"), QStringLiteral("VK"), QStringLiteral("TIPO"),
                                    QStringLiteral("9")));
    EXPECT_EQ(readBytes(iniPath), before);
    EXPECT_TRUE(settings.showTips());
}

TEST_F(IniSettingsTest, PreferencesReloadOnlyTheirKeysInTheirOrder)
{
    ASSERT_TRUE(load().isEmpty());
    const Edit edits[] = {
        // re-read by LoadPreferences
        {"OPCOES", "AUTOINCMAP", "0"},
        {"OPCOES", "INCMAP", "0.75"},
        {"OPCOES", "AUTOANEIS", "0"},
        {"OPCOES", "sImagemLateral", "0"},
        {"CLINICA", "NOME", "Nova"},
        {"CLINICA", "OPT3", "0"},
        {"MAPA", "EXIBEGRADE", "x"},
        {"OPCOES", "TVLCENTRAL", "x"},
        {"OPCOES", "QualidadeImagem", "abc"},
        {"MAPA", "CORCERATOMETRIAPONTUAL", "Azul"},
        // not part of the preferences: the cache keeps the first load's values
        {"VK", "TipoCone", "1"},
        {"OPCOES", "AUTOMINIMAPA", "0"},
        {"OPCOES", "DICAS", "0"},
        {"OPCOES", "PASSOMOTORX", "99"},
        {"OPCOES", "TIPOCALIBRADOR", "2"},
        {"CAMERA", "BRILHO", "ruim"},
        {"CLINICA", "MEDICOATIVO", "Dr. Paulo"},
    };
    for (const Edit& e : edits)
        set(QString::fromLatin1(e.section), QString::fromLatin1(e.key), QString::fromLatin1(e.value));

    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    EXPECT_TRUE(settings.LoadPreferences(1));
    EXPECT_EQ(recorder.texts(), QStringList({kMsgQuality, kMsgScanCentral, kMsgGrid}));
    EXPECT_FALSE(settings.autoMapIncrement());
    EXPECT_DOUBLE_EQ(settings.mapIncrement(), 0.75);
    EXPECT_FALSE(settings.autoRings());
    EXPECT_FALSE(settings.saveLateralImage());
    EXPECT_EQ(settings.clinicName(), QStringLiteral("Nova"));
    EXPECT_FALSE(settings.printClinicLogo());
    EXPECT_TRUE(settings.showGrid());
    EXPECT_EQ(settings.imageQualityText(), QStringLiteral("50"));
    EXPECT_EQ(settings.pointKeratometryColour(), QStringLiteral("Azul"));
    // The tolerance fallback follows the cached cone type ("4"), not the one now in the file.
    EXPECT_EQ(settings.scanToleranceCentral(), 8);
    EXPECT_EQ(settings.coneType(), QStringLiteral("4"));
    EXPECT_TRUE(settings.autoMiniMap());
    EXPECT_TRUE(settings.showTips());
    EXPECT_EQ(settings.motorStepX(), QStringLiteral("10"));
    EXPECT_EQ(settings.calibratorType(), 1);
    EXPECT_EQ(settings.brightness(), 128);
    EXPECT_EQ(settings.activeDoctor(), QString());
}

TEST_F(IniSettingsTest, CameraCalibrationReloadsItsFourKeys)
{
    ASSERT_TRUE(load().isEmpty());
    set(QStringLiteral("CAMERA"), QStringLiteral("BRILHO"), QStringLiteral("90"));
    set(QStringLiteral("MODULOS"), QStringLiteral("ULTIMACALIB"), QStringLiteral("20/12/2026 14:05:00"));
    set(QStringLiteral("OPCOES"), QStringLiteral("TIPOCALIBRADOR"), QStringLiteral("2"));
    set(QStringLiteral("CAMERA"), QStringLiteral("CAMERACENTRAL"), QStringLiteral("5"));
    settings.LoadCameraCalibration(1);
    EXPECT_EQ(settings.brightness(), 90);
    EXPECT_EQ(settings.brightnessText(), QStringLiteral("90"));
    EXPECT_EQ(settings.lastCalibration(), QStringLiteral("20/12/2026 14:05:00"));
    EXPECT_EQ(settings.calibratorType(), 2);
    EXPECT_EQ(settings.centralCamera(), 0);
}

TEST_F(IniSettingsTest, AFailedWriteIsReported)
{
    settings.setFileNameOverride(stage + QStringLiteral("/nao/existe/VK1200.ini"));
    RecordingMessageService recorder;
    ScopedMessageService scope(&recorder);
    EXPECT_FALSE(settings.WriteValue(QStringLiteral("Str"), QStringLiteral("CLINICA"), QStringLiteral("NOME"),
                                     QStringLiteral("X")));
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_TRUE(recorder.shown[0].text.startsWith(
        QStringLiteral("Não foi possível gravar o arquivo de configurações")));
    EXPECT_EQ(recorder.shown[0].caption, QStringLiteral("ERRO"));
}

} // namespace
