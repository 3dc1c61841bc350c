#include "TextCodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumetra;

TEST(TextCodec, Win1252RoundTripsPortugueseAndTypography)
{
    const QString text = QStringLiteral("Calibração – “Olho Direito” € ção ÁÉÍÓÚ ç");
    const QByteArray bytes = toWin1252(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[text.indexOf(u'€')]), 0x80);
    EXPECT_EQ(fromWin1252(bytes), text);
}

// The shared records hand their texts over as C strings that may be null.
TEST(TextCodec, CStringsOfTheSharedRecordsAreNullSafe)
{
    const char* none = nullptr;
    EXPECT_TRUE(fromWin1252(none).isNull());
    EXPECT_EQ(fromWin1252(""), QString());
    const char field[] = "Jo\xe3o \x80";
    EXPECT_EQ(fromWin1252(field), QStringLiteral("João €"));
}

TEST(TextCodec, SplitAcceptsCrLfAndLf)
{
    EXPECT_EQ(splitLines("a\r\nb\nc"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(splitLines("a\r\n\r\n"), (QStringList{"a", ""}));
    EXPECT_TRUE(splitLines("").isEmpty());
}

TEST(TextCodec, WrittenFileIsCrLfWin1252)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.txt");
    ASSERT_TRUE(writeTextFile(path, {QStringLiteral("Observação"), QStringLiteral("2")}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Observa\xE7\xE3o\r\n2\r\n"));
    QStringList lines;
    ASSERT_TRUE(readTextFile(path, lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Observação"), QStringLiteral("2")}));
    EXPECT_FALSE(readTextFile(dir.filePath("missing.txt"), lines));
}
