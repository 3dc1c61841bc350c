#pragma once
/// \file
/// `TBJpeg`: the capture images between bitmap (BMP bytes, as the capture module hands them
/// over in a stream) and the JPEG bytes stored with an exam. Stateless.

#include <QByteArray>

namespace lumetra {

/// A compressed image and the quality it was made with.
struct JpegImage
{
    QByteArray data; ///< JPEG bytes; empty when the bitmap could not be read
    int quality = 0; ///< 1..100
    bool isNull() const { return data.isEmpty(); }
};

class TBJpeg
{
public:
    /// Compresses a BMP image. Quality above 100 is taken as 100, below 1 as 1. Grey images
    /// stay grey (one channel). A stream that holds no readable bitmap gives a null image.
    static JpegImage BitmapToJpeg(const QByteArray& bitmapStream, int quality);
    /// Decodes the JPEG in the stream and replaces the content by the image as BMP. False
    /// (stream unchanged) when it is not a decodable JPEG, an empty stream included.
    static bool JpegToBitmap(QByteArray& stream);
};

} // namespace lumetra
