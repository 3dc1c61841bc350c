// The host stream as modules see it (through the C interface) and as the host reads it.

#include "ModuleStream.h"
#include "ModuleText.h"

#include <gtest/gtest.h>

#include <cstring>

using lumetra::ModuleStream;
using lumetra::ModuleText;

TEST(ModuleStream, CInterfaceReadsWritesSeeksAndClears)
{
    ModuleStream stream;
    TLumetraStream* s = stream.c();
    EXPECT_EQ(s->StructSize, sizeof(TLumetraStream));
    EXPECT_TRUE(LUMETRA_STREAM_HAS(s, Clear));

    EXPECT_EQ(s->Write(s, "abcdef", 6), 6);
    EXPECT_EQ(s->Size(s), 6);
    EXPECT_EQ(s->Position(s), 6);

    // Overwrite in the middle and grow past the end in one write.
    EXPECT_EQ(s->Seek(s, 4), 1);
    EXPECT_EQ(s->Write(s, "XYZ", 3), 3);
    EXPECT_EQ(stream.bytes(), QByteArray("abcdXYZ"));

    char buffer[16] = {};
    EXPECT_EQ(s->Seek(s, 2), 1);
    EXPECT_EQ(s->Read(s, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::memcmp(buffer, "cdXYZ", 5), 0);
    EXPECT_EQ(s->Read(s, buffer, sizeof buffer), 0) << "at the end";

    s->Clear(s);
    EXPECT_EQ(s->Size(s), 0);
    EXPECT_EQ(s->Position(s), 0);
}

TEST(ModuleStream, CInterfaceRefusesBadArgumentsWithoutChange)
{
    ModuleStream stream(QByteArray("1234"));
    TLumetraStream* s = stream.c();
    struct Case
    {
        const char* what;
        int64_t got;
        int64_t expected;
    };
    char buffer[4];
    const Case cases[] = {
        {"seek past the end", s->Seek(s, 5), 0},       {"seek before the start", s->Seek(s, -1), 0},
        {"negative read", s->Read(s, buffer, -1), -1}, {"read into nothing", s->Read(s, nullptr, 2), -1},
        {"negative write", s->Write(s, "x", -1), -1},  {"write from nothing", s->Write(s, nullptr, 2), -1},
        {"empty write", s->Write(s, nullptr, 0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(stream.bytes(), QByteArray("1234"));
    EXPECT_EQ(stream.position(), 0);
}

TEST(ModuleStream, TextLinesAreWindows1252WithCrLf)
{
    ModuleStream stream;
    stream.writeLines({QStringLiteral("Descrição"), QString(), QStringLiteral("fim")});
    EXPECT_EQ(stream.bytes(), QByteArray("Descri\xe7\xe3o\r\n\r\nfim\r\n"));
    EXPECT_EQ(stream.lines(), (QStringList{QStringLiteral("Descrição"), QString(), QStringLiteral("fim")}));

    // Lines a module wrote with the header's helper read back the same way.
    ModuleStream fromModule;
    LumetraStreamWriteLine(fromModule.c(), "Olho Direito");
    LumetraStreamWriteLine(fromModule.c(), "M\xf3"
                                           "dulo");
    fromModule.rewind();
    EXPECT_EQ(fromModule.readLines(),
              (QStringList{QStringLiteral("Olho Direito"), QStringLiteral("Módulo")}));
    EXPECT_EQ(fromModule.position(), fromModule.size());
}

TEST(ModuleStream, ReadingFollowsThePosition)
{
    ModuleStream stream(QByteArray("um\r\ndois\r\n"));
    ASSERT_TRUE(stream.seek(4));
    EXPECT_EQ(stream.readLines(), QStringList{QStringLiteral("dois")});
    EXPECT_TRUE(stream.readAll().isEmpty());
    stream.rewind();
    EXPECT_EQ(stream.readAll(), QByteArray("um\r\ndois\r\n"));
}

TEST(ModuleText, GivesWindows1252AndNeverNull)
{
    const ModuleText caption(QStringLiteral("Digitalizando Esfera (7,73) – ção"));
    EXPECT_STREQ(caption.get(), "Digitalizando Esfera (7,73) \x96 \xe7\xe3o");
    const ModuleText empty{QString()};
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_STREQ(empty.get(), "");
}
