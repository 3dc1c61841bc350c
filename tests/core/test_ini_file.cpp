#include "IniFile.h"
#include "SettingsFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra;
using lumetra::test::readBytes;
using lumetra::test::writeBytes;

namespace {

// Latin-1 bytes: "Calibração" and "Clínica" as a Windows workstation writes them, LF and CR LF mixed.
const QByteArray kFile = "; configura\xe7\xe3o da esta\xe7\xe3o\r\n"
                         "[Clinica]\r\n"
                         "Nome =  Cl\xednica S\xe3o Jo\xe3o  \r\n"
                         "  Endereco=Rua A, 1\n"
                         "; OPT1=9\r\n"
                         "Opt1=1\r\n"
                         "\r\n"
                         "[ diretorios ]\r\n"
                         "DIRCT=/dados/Calibra\xe7\xe3o\r\n"
                         "[clinica]\r\n"
                         "NOME=segunda\r\n";

class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("t.ini"));
        ASSERT_TRUE(writeBytes(path, kFile));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(IniFileTest, NamesMatchWithoutCaseAndBlanksAreNotPartOfValues)
{
    const IniFile ini(path);
    struct Row
    {
        const char* section;
        const char* key;
        QString expected;
    };
    const Row rows[] = {
        {"CLINICA", "NOME", QStringLiteral("Clínica São João")}, // first section of that name wins
        {"clinica", "endereco", QStringLiteral("Rua A, 1")},
        {"Clinica", "OPT1", QStringLiteral("1")}, // the commented-out line is no entry
        {"DIRETORIOS", "dirct", QStringLiteral("/dados/Calibração")},
        {"CLINICA", "TELEFONE", QStringLiteral("<none>")},
        {"VK", "Z0", QStringLiteral("<none>")},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ini.readString(QString::fromLatin1(r.section), QString::fromLatin1(r.key),
                                 QStringLiteral("<none>")),
                  r.expected)
            << r.section << "/" << r.key;
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Clinica"), QStringLiteral("diretorios")}));
    EXPECT_EQ(ini.keys(QStringLiteral("CLINICA")),
              QStringList({QStringLiteral("Nome"), QStringLiteral("Endereco"), QStringLiteral("Opt1")}));
}

TEST_F(IniFileTest, IntegerAndBoolReadsFallBackOnNonIntegers)
{
    ASSERT_TRUE(writeBytes(path, "[A]\r\ndec=42\r\nhex=0x1F\r\nzero=0\r\ntext=abc\r\nempty=\r\n"));
    const IniFile ini(path);
    struct Row
    {
        const char* key;
        int integer;
        bool flag;
    };
    const Row rows[] = {{"dec", 42, true},  {"hex", 31, true},   {"zero", 0, false},
                        {"text", -1, true}, {"empty", -1, true}, {"missing", -1, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(ini.readInteger(QStringLiteral("A"), QString::fromLatin1(r.key), -1), r.integer) << r.key;
        EXPECT_EQ(ini.readBool(QStringLiteral("A"), QString::fromLatin1(r.key), true), r.flag) << r.key;
    }
}

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsEveryOtherByte)
{
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString(QStringLiteral("CLINICA"), QStringLiteral("ENDERECO"),
                                QStringLiteral("Av. Brasil, 500")));
    QByteArray expected = kFile;
    expected.replace("  Endereco=Rua A, 1\n", "  Endereco=Av. Brasil, 500\n");
    EXPECT_EQ(readBytes(path), expected);

    // A key new to its section goes after the section's last entry, before the blank line.
    ASSERT_TRUE(ini.writeString(QStringLiteral("clinica"), QStringLiteral("TELEFONE"),
                                QStringLiteral("(11) 5555-0000")));
    expected.replace("Opt1=1\r\n\r\n", "Opt1=1\r\nTELEFONE=(11) 5555-0000\r\n\r\n");
    EXPECT_EQ(readBytes(path), expected);

    // A new section goes at the end; accents are written as Latin-1.
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("OPCOES"), QStringLiteral("IDIOMA"), QStringLiteral("Português")));
    expected += "[OPCOES]\r\nIDIOMA=Portugu\xeas\r\n";
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(ini.readString(QStringLiteral("opcoes"), QStringLiteral("idioma")),
              QStringLiteral("Português"));

    // A line break in a value cannot smuggle an entry into the file.
    ASSERT_TRUE(ini.writeString(QStringLiteral("CLINICA"), QStringLiteral("NOME"),
                                QStringLiteral("X\r\n[VK]\nTipoCone=9")));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("VK"), QStringLiteral("TipoCone")));
    EXPECT_EQ(ini.readString(QStringLiteral("CLINICA"), QStringLiteral("NOME")),
              QStringLiteral("X  [VK] TipoCone=9"));
}

TEST_F(IniFileTest, WriteKeepsTheFilePermissions)
{
    // Files such as the connection settings are readable by their owner only, and stay so.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, ownerOnly));
    ASSERT_TRUE(
        IniFile(path).writeString(QStringLiteral("CLINICA"), QStringLiteral("NOME"), QStringLiteral("X")));
    const QFileDevice::Permissions after = QFile::permissions(path);
    EXPECT_TRUE(after.testFlags(ownerOnly));
    EXPECT_FALSE(after & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                          QFileDevice::WriteOther));
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedByAWrite)
{
    IniFile ini(dir.filePath(QStringLiteral("novo.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("VK"), QStringLiteral("Z0"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_FALSE(ini.exists());
    ASSERT_TRUE(ini.writeString(QStringLiteral("VK"), QStringLiteral("Z0"), QStringLiteral("60.0")));
    EXPECT_EQ(readBytes(ini.path()), QByteArray("[VK]\r\nZ0=60.0\r\n"));
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAsItWas)
{
    // A directory where the file should be: nothing can be written, and nothing is lost.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ini"));
    ASSERT_TRUE(QDir().mkdir(blocked));
    IniFile ini(blocked);
    EXPECT_FALSE(ini.writeString(QStringLiteral("VK"), QStringLiteral("Z0"), QStringLiteral("1")));
    EXPECT_FALSE(IniFile(dir.filePath(QStringLiteral("no/such/dir.ini")))
                     .writeString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")));
    EXPECT_EQ(readBytes(path), kFile);
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyItsLine)
{
    IniFile ini(path);
    ASSERT_TRUE(ini.deleteKey(QStringLiteral("CLINICA"), QStringLiteral("opt1")));
    QByteArray expected = kFile;
    expected.replace("Opt1=1\r\n", "");
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_TRUE(ini.deleteKey(QStringLiteral("CLINICA"), QStringLiteral("nada")));
}

} // namespace

TEST(IniFileEncoding, AUtf8FileReadsAsUtf8AndIsWrittenBackAsLatin1)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VK1200.ini"));
    for (const QByteArray& mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        SCOPED_TRACE(mark.isEmpty() ? "without a mark" : "with a byte order mark");
        // Saved by an editor as UTF-8: "Clínica São Lucas".
        ASSERT_TRUE(
            writeBytes(path, mark + "[CLINICA]\r\nNOME=Cl\xC3\xADnica S\xC3\xA3o Lucas\r\nTELEFONE=1\r\n"));
        IniFile ini(path);
        EXPECT_EQ(ini.readString(QStringLiteral("CLINICA"), QStringLiteral("NOME")),
                  QStringLiteral("Clínica São Lucas"));
        ASSERT_TRUE(
            ini.writeString(QStringLiteral("CLINICA"), QStringLiteral("TELEFONE"), QStringLiteral("2")));
        EXPECT_EQ(readBytes(path), QByteArray("[CLINICA]\r\nNOME=Cl\xEDnica S\xE3o Lucas\r\nTELEFONE=2\r\n"));
        EXPECT_EQ(ini.readString(QStringLiteral("CLINICA"), QStringLiteral("NOME")),
                  QStringLiteral("Clínica São Lucas"));
    }
}
