// The capture-image converter and the connection settings file.

#include "ConnectionSettings.h"
#include "UBJpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumetra;

namespace {

QByteArray bmpOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

QImage rings(QImage::Format format)
{
    // Concentric rings, like a capture of the cone.
    QImage image(160, 120, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int r = int(std::hypot(x - 80, y - 60));
            const int v = (r / 6) % 2 ? 230 : 20;
            image.setPixelColor(x, y, QColor(v, format == QImage::Format_Grayscale8 ? v : 255 - v, v));
        }
    return image;
}

int mode(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return int(st.st_mode & 0777);
}

} // namespace

TEST(TBJpeg, CompressesAndDecodesGreyAndColourImages)
{
    for (const auto format : {QImage::Format_Grayscale8, QImage::Format_RGB32}) {
        const QImage source = rings(format);
        const JpegImage jpeg = TBJpeg::BitmapToJpeg(bmpOf(source), 90);
        ASSERT_FALSE(jpeg.isNull());
        EXPECT_EQ(jpeg.quality, 90);
        EXPECT_TRUE(jpeg.data.startsWith("\xff\xd8"));
        QByteArray stream = jpeg.data;
        ASSERT_TRUE(TBJpeg::JpegToBitmap(stream));
        EXPECT_TRUE(stream.startsWith("BM"));
        const QImage decoded = QImage::fromData(stream, "BMP");
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_EQ(decoded.isGrayscale(), format == QImage::Format_Grayscale8);
        // Lossy, but the rings are where they were.
        for (const QPoint p : {QPoint(80, 60), QPoint(83, 60), QPoint(140, 20)})
            EXPECT_NEAR(qGray(decoded.pixel(p)), qGray(source.pixel(p)), 25) << p.x() << "," << p.y();
    }
}

TEST(TBJpeg, QualityIsClampedAndLowerQualityIsSmaller)
{
    const QByteArray bmp = bmpOf(rings(QImage::Format_RGB32));
    const JpegImage q150 = TBJpeg::BitmapToJpeg(bmp, 150);
    const JpegImage q100 = TBJpeg::BitmapToJpeg(bmp, 100);
    EXPECT_EQ(q150.quality, 100);
    EXPECT_EQ(q150.data, q100.data);
    EXPECT_EQ(TBJpeg::BitmapToJpeg(bmp, -5).data, TBJpeg::BitmapToJpeg(bmp, 1).data);
    EXPECT_LT(TBJpeg::BitmapToJpeg(bmp, 30).data.size(), q100.data.size());
}

TEST(TBJpeg, BadDataIsRefusedAndLeftAsItWas)
{
    const QByteArray cases[] = {QByteArray(), QByteArray("not a jpeg"),
                                QByteArray("\xff\xd8\xff\xe0 truncated", 14)};
    for (const QByteArray& bytes : cases) {
        QByteArray stream = bytes;
        EXPECT_FALSE(TBJpeg::JpegToBitmap(stream));
        EXPECT_EQ(stream, bytes);
    }
    EXPECT_TRUE(TBJpeg::BitmapToJpeg(QByteArray("BM garbage"), 80).isNull());
    EXPECT_TRUE(TBJpeg::BitmapToJpeg(QByteArray(), 80).isNull());
}

TEST(ConnectionSettingsFile, DefaultsWhenMissingValuesWhenPresent)
{
    QTemporaryDir dir;
    const QString path = connectionSettingsPath(dir.path());
    EXPECT_TRUE(path.endsWith(QLatin1String("/Conexao.ini")));
    QString warning;
    QString error;
    ConnectionSettings s = loadConnectionSettings(path, &warning, &error);
    EXPECT_EQ(s.password1, QStringLiteral("pwlk83"));
    EXPECT_EQ(s.password2, QStringLiteral("bluefin77"));
    EXPECT_EQ(s.userName, QStringLiteral("SYSDBA"));
    EXPECT_TRUE(s.serverName.isEmpty());
    EXPECT_TRUE(warning.isEmpty());
    EXPECT_TRUE(error.isEmpty());

    ConnectionSettings mine;
    mine.password1 = QStringLiteral("a;b=c,d");
    mine.serverName = QStringLiteral("servidor/3050:/srv/DATABASE.GDB");
    ASSERT_TRUE(writeConnectionSettings(path, mine));
    EXPECT_EQ(mode(path), 0600);
    EXPECT_FALSE(writeConnectionSettings(path, ConnectionSettings{})); // never replaced
    s = loadConnectionSettings(path, &warning, &error);
    EXPECT_EQ(s.password1, QStringLiteral("a;b=c,d"));
    EXPECT_EQ(s.password2, QStringLiteral("bluefin77"));
    EXPECT_EQ(s.serverName, QStringLiteral("servidor/3050:/srv/DATABASE.GDB"));
    EXPECT_TRUE(warning.isEmpty());
}

TEST(ConnectionSettingsFile, ReadableByOthersIsTightenedWithAWarning)
{
    QTemporaryDir dir;
    const QString path = connectionSettingsPath(dir.path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; comentário\r\n[OUTRA]\r\nSENHA1=nao\r\n[Conexao]\r\nSENHA2 = segunda\r\nUSUARIO=\r\n");
    f.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
    QString warning;
    const ConnectionSettings s = loadConnectionSettings(path, &warning);
    EXPECT_EQ(mode(path), 0600);
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_FALSE(warning.contains(QStringLiteral("segunda"))); // never shows a password
    EXPECT_EQ(s.password1, QStringLiteral("pwlk83"));          // other sections are not ours
    EXPECT_EQ(s.password2, QStringLiteral("segunda"));
    EXPECT_EQ(s.userName, QStringLiteral("SYSDBA")); // empty user keeps the default
}
