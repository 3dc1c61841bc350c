#include "UBJpeg.h"

#include <QBuffer>
#include <QImage>

#include <turbojpeg.h>

#include <memory>

namespace lumetra {

namespace {
struct TjDeleter
{
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;
} // namespace

JpegImage TBJpeg::BitmapToJpeg(const QByteArray& bitmapStream, int quality)
{
    JpegImage result;
    result.quality = qBound(1, quality, 100);
    QImage image;
    if (!image.loadFromData(bitmapStream, "BMP") || image.isNull())
        return result;
    const bool grey = image.isGrayscale();
    image = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);

    TjHandle tj(tjInitCompress());
    if (!tj)
        return result;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj.get(), image.constBits(), image.width(), int(image.bytesPerLine()),
                               image.height(), grey ? TJPF_GRAY : TJPF_RGB, &out, &size,
                               grey ? TJSAMP_GRAY : TJSAMP_420, result.quality, TJFLAG_ACCURATEDCT);
    if (rc == 0 && out)
        result.data = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    return result;
}

bool TBJpeg::JpegToBitmap(QByteArray& stream)
{
    if (stream.isEmpty())
        return false;
    TjHandle tj(tjInitDecompress());
    if (!tj)
        return false;
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    auto* src = reinterpret_cast<const unsigned char*>(stream.constData());
    const auto srcSize = static_cast<unsigned long>(stream.size());
    if (tjDecompressHeader3(tj.get(), src, srcSize, &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        return false;
    const bool grey = colorspace == TJCS_GRAY;
    QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        return false;
    if (tjDecompress2(tj.get(), src, srcSize, image.bits(), width, int(image.bytesPerLine()), height,
                      grey ? TJPF_GRAY : TJPF_RGB, TJFLAG_ACCURATEDCT) != 0)
        return false;
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return false;
    stream = bmp;
    return true;
}

} // namespace lumetra
