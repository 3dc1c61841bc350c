// Damaged settings files: line-end forms that must read the same values, values that do not
// convert or lie outside the instrument's ranges (named by key, section and file), and the
// writer on a file that ends in a bare CR.
#include "ConvertError.h"
#include "MessageService.h"
#include "SettingsFixture.h"
#include "UBIniSettings.h"

#include <QDir>
#include <functional>

using namespace lumetra;
using namespace lumetra::test;

namespace {

class BadSettingsTest : public WorkstationTest
{
protected:
    TBIniSettings loaded()
    {
        TBIniSettings s;
        s.setProgramDir(stage);
        s.LoadAll();
        return s;
    }
    RecordingMessageService rec;
    ScopedMessageService guard{&rec};
};

} // namespace

TEST_F(BadSettingsTest, EveryMixOfCrAndLfEndsALine)
{
    const QByteArray provisioned = readBytes(iniPath);
    struct Case
    {
        const char* what;
        std::function<QByteArray(QByteArray)> form;
    };
    const Case cases[] = {
        {"CR LF", [](QByteArray d) { return d; }},
        {"LF", [](QByteArray d) { return d.replace("\r\n", "\n"); }},
        {"CR CR LF", [](QByteArray d) { return d.replace("\r\n", "\r\r\n"); }},
        {"bare CR", [](QByteArray d) { return d.replace("\r\n", "\r"); }},
        {"mixed, blank lines between",
         [](QByteArray d) {
             QByteArray out;
             int k = 0;
             for (const QByteArray& line : d.split('\n'))
                 out += line.chopped(line.endsWith('\r') ? 1 : 0) + (k++ % 3 == 0 ? "\r\r\n"
                                                                     : k % 3 == 1 ? "\n\n"
                                                                                  : "\r");
             return out;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(iniPath, c.form(provisioned)));
        rec.shown.clear();
        const TBIniSettings s = loaded();
        EXPECT_TRUE(rec.shown.isEmpty()) << rec.texts().join(u'|').toStdString();
        // Not one value keeps a CR: the database directory, the last key of a section and
        // the numbers all read as written.
        EXPECT_EQ(s.databaseDir(), stage + QStringLiteral("/BancoDados"));
        EXPECT_EQ(s.reportsDir(), stage + QStringLiteral("/Dados/Laudos"));
        EXPECT_EQ(s.correctionFactor(), 0.02);
        EXPECT_EQ(s.z0(), 60.0);
        EXPECT_EQ(s.coneType(), QStringLiteral("4"));
        EXPECT_EQ(s.CheckValues(), QString());
    }
}

TEST_F(BadSettingsTest, ABadOrImplausibleValueIsNamedByKeySectionAndFile)
{
    struct Case
    {
        const char* section;
        const char* key;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"VK", "FatorCorrecao", "abc",
         "'abc' não é um valor de ponto flutuante válido (chave FatorCorrecao da seção [VK]"},
        {"VK", "FatorCorrecao", "0,02",
         "'0,02' não é um valor de ponto flutuante válido (chave FatorCorrecao"},
        {"VK", "FatorCorrecao", "5",
         "O valor '5' está fora da faixa permitida (0.001 a 1 mm) (chave FatorCorrecao"},
        {"VK", "FatorCorrecao", "-0.02", "O valor '-0.02' está fora da faixa permitida"},
        {"VK", "Z0", "0", "O valor '0' está fora da faixa permitida (1 a 1000 mm) (chave Z0 da seção [VK]"},
        {"VK", "Z0", "1e300", "O valor '1e300' está fora da faixa permitida (1 a 1000 mm)"},
        {"VK", "TipoCone", "7",
         "O valor '7' está fora da faixa permitida (1 a 4) (chave TipoCone da seção [VK]"},
        {"OPCOES", "INCMAP", "um",
         "'um' não é um valor de ponto flutuante válido (chave INCMAP da seção [OPCOES]"},
        {"BACKUP", "AUTO_OP2", "x", "'x' não é um valor inteiro válido (chave AUTO_OP2 da seção [BACKUP]"},
        {"CAMERA", "CAMERALATERAL", "",
         "'' não é um valor inteiro válido (chave CAMERALATERAL da seção [CAMERA]"},
    };
    const QByteArray provisioned = readBytes(iniPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        ASSERT_TRUE(writeBytes(iniPath, provisioned));
        set(QLatin1String(c.section), QLatin1String(c.key), QString::fromUtf8(c.value));
        const QByteArray before = readBytes(iniPath);
        const QString why = loaded().CheckValues();
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.message))) << why.toStdString();
        EXPECT_TRUE(why.contains(QDir::toNativeSeparators(iniPath))) << why.toStdString();
        EXPECT_EQ(readBytes(iniPath), before); // reading never writes
    }

    // The values converted during the load itself: the load stops with the named error.
    ASSERT_TRUE(writeBytes(iniPath, provisioned));
    set(QStringLiteral("CAMERA"), QStringLiteral("BRILHO"), QStringLiteral("claro"));
    try {
        loaded();
        ADD_FAILURE() << "a brightness that is not a number loaded";
    } catch (const EConvertError& e) {
        EXPECT_TRUE(
            e.text().startsWith(QStringLiteral("'claro' não é um valor inteiro válido (chave BRILHO da seção "
                                               "[CAMERA] do arquivo de configurações ")))
            << e.text().toStdString();
    }

    // A huge value is quoted by a short excerpt.
    ASSERT_TRUE(writeBytes(iniPath, provisioned));
    set(QStringLiteral("VK"), QStringLiteral("Z0"), QString(100000, u'9') + u'x');
    EXPECT_LT(loaded().CheckValues().size(), 300);
}

TEST_F(BadSettingsTest, WritingIntoAFileThatEndsInABareCrKeepsEveryValueReadable)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bare CR at the end", "[VK]\r\nZ0=60.0\r\nTipoCone=4\r"},
        {"bare CRs throughout", "[VK]\rZ0=60.0\rTipoCone=4\r"},
        {"CR CR LF", "[VK]\r\r\nZ0=60.0\r\r\nTipoCone=4\r\r\n"},
        {"no line end at all", "[VK]\r\nZ0=60.0\r\nTipoCone=4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(iniPath, c.bytes));
        IniFile ini(iniPath);
        ASSERT_TRUE(
            ini.writeString(QStringLiteral("VK"), QStringLiteral("FatorCorrecao"), QStringLiteral("0.02")));
        ASSERT_TRUE(
            ini.writeString(QStringLiteral("MAPA"), QStringLiteral("EXIBEGRADE"), QStringLiteral("1")));
        ASSERT_TRUE(ini.writeString(QStringLiteral("VK"), QStringLiteral("TipoCone"), QStringLiteral("3")));
        EXPECT_EQ(ini.readString(QStringLiteral("VK"), QStringLiteral("Z0")), QStringLiteral("60.0"));
        EXPECT_EQ(ini.readString(QStringLiteral("VK"), QStringLiteral("TipoCone")), QStringLiteral("3"));
        EXPECT_EQ(ini.readString(QStringLiteral("VK"), QStringLiteral("FatorCorrecao")),
                  QStringLiteral("0.02"));
        EXPECT_EQ(ini.readString(QStringLiteral("MAPA"), QStringLiteral("EXIBEGRADE")), QStringLiteral("1"));
        EXPECT_EQ(
            ini.keys(QStringLiteral("VK")),
            (QStringList{QStringLiteral("Z0"), QStringLiteral("TipoCone"), QStringLiteral("FatorCorrecao")}));
        EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("VK"), QStringLiteral("MAPA")}));
    }
}
