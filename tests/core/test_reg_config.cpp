#include "MessageService.h"
#include "SettingsFixture.h"
#include "UBRegConfig.h"
#include "UBScreenConfig.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <gtest/gtest.h>

using namespace lumetra;
using lumetra::test::readBytes;
using lumetra::test::writeBytes;

namespace {

const QByteArray kUserStore = "[Control Panel/International]\r\n"
                              "sDecimal=,\r\n"
                              "sShortDate=dd/MM/yy\r\n"
                              "sThousand=.\r\n"
                              "sTimeFormat=H:mm\r\n"
                              "s1159=\r\n"
                              "s2359=\r\n"
                              "sCountry=Brasil\r\n";

class RegConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = dir.filePath(QStringLiteral("regional.ini"));
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    /// The start-up's calling order; answers the messages shown.
    QStringList start(TBRegConfig& reg)
    {
        RecordingMessageService recorder;
        ScopedMessageService scope(&recorder);
        reg.ReadUserFormats();
        reg.SetProgramFormats(QStringLiteral("."), QStringLiteral("dd/MM/yyyy"), QStringLiteral(","),
                              QStringLiteral("HH:mm:ss"), QString(), QString());
        reg.ApplyProgramFormats();
        for (const Message& m : recorder.shown)
            EXPECT_EQ(m.caption, QStringLiteral("ERRO"));
        return recorder.texts();
    }
    QTemporaryDir dir;
    QString store;
};

TEST_F(RegConfigTest, UserFormatsComeBackAfterANormalClose)
{
    ASSERT_TRUE(writeBytes(store, kUserStore));
    TBRegConfig reg(store);
    EXPECT_TRUE(start(reg).isEmpty());
    EXPECT_EQ(reg.userFormats().decimal, QStringLiteral(","));
    EXPECT_EQ(reg.programFormats(), workingFormats());

    const IniFile ini(store);
    const QString section = TBRegConfig::sectionName();
    EXPECT_EQ(ini.readString(section, QStringLiteral("sDecimal")), QStringLiteral("."));
    EXPECT_EQ(ini.readString(section, QStringLiteral("sShortDate")), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(ini.readString(section, QStringLiteral("sTimeFormat")), QStringLiteral("HH:mm:ss"));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(QLocale().groupSeparator(), QStringLiteral(","));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234.5")); // files never group digits
    EXPECT_EQ(QDate(2026, 12, 20).toString(QString::fromLatin1(kDateFormat)), QStringLiteral("20/12/2026"));

    EXPECT_TRUE(reg.RestoreUserFormats());
    EXPECT_EQ(readBytes(store), kUserStore);
}

TEST_F(RegConfigTest, MissingStoreIsNotCreated)
{
    TBRegConfig reg(store);
    EXPECT_TRUE(start(reg).isEmpty());
    EXPECT_FALSE(reg.isOpen());
    EXPECT_TRUE(reg.RestoreUserFormats());
    EXPECT_FALSE(QFileInfo::exists(store));
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
}

TEST_F(RegConfigTest, UnreadableStoreIsReportedAndTheWorkingFormatsStillApply)
{
    ASSERT_TRUE(QDir().mkdir(store)); // readable by no one, root included
    TBRegConfig reg(store);
    EXPECT_EQ(start(reg), QStringList{QStringLiteral("Problemas ao ler registro")});
    EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
    EXPECT_EQ(QLocale().toString(0.5), QStringLiteral("0.5"));
}

TEST(ScreenResolution, SizeIsZeroWithoutAGuiAndTheRequestIsKept)
{
    TBScreenResolution screen;
    screen.ReadScreenSize();
    EXPECT_EQ(screen.screenWidth(), 0);
    EXPECT_EQ(screen.screenHeight(), 0);
    screen.SetRequestedSize(800, 600);
    screen.ApplyRequestedSize();
    screen.RestoreScreenSize();
    EXPECT_EQ(screen.requestedWidth(), 800);
    EXPECT_EQ(screen.requestedHeight(), 600);
}

TEST(ScreenResolution, SizeOfThePrimaryScreen)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    TBScreenResolution screen;
    screen.ReadScreenSize();
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(screen.screenWidth(), QGuiApplication::primaryScreen()->size().width());
    EXPECT_GT(screen.screenWidth(), 0);
    EXPECT_GT(screen.screenHeight(), 0);
}

} // namespace
