#include "SettingsFixture.h"
#include "UBVersionInfo.h"

#include <QDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace lumetra;
using lumetra::test::readBytes;
using lumetra::test::writeBytes;

namespace {

/// A minimal ELF64 file: null section, section-name table, ".lumetra_version" holding the stamp.
QByteArray elfWithStamp(const QByteArray& stamp)
{
    const QByteArray names = QByteArray("\0.shstrtab\0.lumetra_version\0", 28);
    QByteArray data = names + stamp + '\0';
    while (data.size() % 8)
        data += '\0';
    const quint64 shoff = 64 + data.size();
    QByteArray f(64, '\0');
    f[0] = 0x7f;
    f[1] = 'E';
    f[2] = 'L';
    f[3] = 'F';
    f[4] = 2;
    f[5] = 1;
    f[6] = 1;
    auto put16 = [](QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); };
    auto put32 = [](QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    auto put64 = [](QByteArray& b, int at, quint64 v) { qToLittleEndian(v, b.data() + at); };
    put16(f, 16, 2);    // executable
    put16(f, 18, 0x3E); // x86-64
    put32(f, 20, 1);
    put64(f, 40, shoff);
    put16(f, 52, 64);
    put16(f, 58, 64);
    put16(f, 60, 3);
    put16(f, 62, 1);
    f += data;
    QByteArray sh(3 * 64, '\0');
    put32(sh, 64 + 0, 1); // ".shstrtab"
    put32(sh, 64 + 4, 3); // string table
    put64(sh, 64 + 24, 64);
    put64(sh, 64 + 32, names.size());
    put32(sh, 128 + 0, 11); // ".lumetra_version"
    put32(sh, 128 + 4, 1);  // program data
    put64(sh, 128 + 24, 64 + names.size());
    put64(sh, 128 + 32, stamp.size() + 1);
    return f + sh;
}

class VersionInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const QByteArray& bytes, const char* name = "mod.so")
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(VersionInfoTest, StampIsSplitIntoItsParts)
{
    struct Row
    {
        const char* stamp;
        const char* major;
        const char* minor;
        const char* release;
        const char* build;
        int minorNumber;
        int buildNumber;
        const char* numbers;
    };
    const Row rows[] = {
        {"2.3.0.17", "2", "3", "0", "17", 3, 17, "2.3.0.17"},
        {"2.4.1.0", "2", "4", "1", "0", 4, 0, "2.4.1.0"},
        {"17", "", "", "", "17", 0, 17, ""}, // no dots: all of it is the build
        {"1.2", "1", "", "", "2", 0, 2, ""},
        {"2.x.1.b", "2", "x", "1", "b", 0, 0, ""}, // parts that are no numbers answer 0
        {"1.0.0.1.9", "1", "0", "0", "1.9", 0, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stamp);
        const QString path = file(elfWithStamp(r.stamp));
        TBVersionInfo v;
        ASSERT_TRUE(v.ReadVersionInfo(path));
        EXPECT_EQ(v.VersionText(), QString::fromLatin1(r.stamp));
        EXPECT_EQ(v.majorText(), QString::fromLatin1(r.major));
        EXPECT_EQ(v.minorText(), QString::fromLatin1(r.minor));
        EXPECT_EQ(v.releaseText(), QString::fromLatin1(r.release));
        EXPECT_EQ(v.buildText(), QString::fromLatin1(r.build));
        EXPECT_EQ(v.MinorVersion(), r.minorNumber);
        EXPECT_EQ(v.BuildNumber(), r.buildNumber);
        EXPECT_EQ(TBVersionInfo::FileVersionNumbers(path), QString::fromLatin1(r.numbers));
    }
}

TEST_F(VersionInfoTest, StagedExecutableCarriesTheBuildVersion)
{
    const QString cli = QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli");
    TBVersionInfo v;
    ASSERT_TRUE(v.ReadVersionInfo(cli)) << qPrintable(cli);
    EXPECT_EQ(v.VersionText(), QStringLiteral(LUMETRA_VERSION_TEXT));
    EXPECT_EQ(TBVersionInfo::FileVersionNumbers(cli), QStringLiteral(LUMETRA_VERSION_TEXT));
}

TEST_F(VersionInfoTest, FilesWithoutAStampHaveNoVersionInformation)
{
    const QByteArray cli = readBytes(QStringLiteral(LUMETRA_STAGE_DIR "/lumetra-cli"));
    ASSERT_GT(cli.size(), 8192);
    const QByteArray good = elfWithStamp("2.3.0.17");
    auto patched = [&good](int at, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };

    struct Row
    {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Row> rows = {
        {"empty", QByteArray()},
        {"text", QByteArray("VK1200.ini\r\n2.3.0.17\r\n")},
        {"header only", cli.left(64)},
        {"cut before the section headers", cli.left(cli.size() - 200)},
        {"cut synthetic", good.left(good.size() - 1)},
        {"32-bit class", patched(4, QByteArray(1, 1))},
        {"big-endian", patched(5, QByteArray(1, 2))},
        {"section headers beyond the end", patched(40, QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f", 8))},
        {"name table index out of range", patched(62, QByteArray("\x09\x00", 2))},
        {"unterminated name table", patched(64 + 11, QByteArray("X"))},
        {"non-printable stamp", patched(64 + 28, QByteArray("\x01"))},
        {"many sections", patched(60, QByteArray("\xfe\xff", 2))},
    };
    TBVersionInfo v;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QString path = file(r.bytes, "bad.so");
        ASSERT_TRUE(v.ReadVersionInfo(file(good))); // a previous read is cleared
        EXPECT_FALSE(v.ReadVersionInfo(path));
        EXPECT_EQ(v.VersionText(), QString());
        EXPECT_EQ(v.buildText(), QString());
        EXPECT_EQ(v.MinorVersion(), 0);
        EXPECT_EQ(TBVersionInfo::FileVersionNumbers(path), QString());
    }
    EXPECT_FALSE(v.ReadVersionInfo(dir.filePath(QStringLiteral("missing.so"))));
    EXPECT_FALSE(v.ReadVersionInfo(dir.path()));
}

} // namespace
