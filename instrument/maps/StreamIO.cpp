#include "StreamIO.h"

#include "TextCodec.h"

namespace lumetra::maps {

QByteArray readAll(TLumetraStream* stream)
{
    if (!stream || !stream->Size || !stream->Read || !stream->Seek || !stream->Position)
        return {};
    const int64_t size = stream->Size(stream);
    if (size <= 0 || size > (int64_t(1) << 30))
        return {};
    const int64_t oldPosition = stream->Position(stream);
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    stream->Seek(stream, 0);
    int64_t got = 0;
    while (got < size) {
        const int64_t n = stream->Read(stream, bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    stream->Seek(stream, oldPosition);
    bytes.truncate(qsizetype(got));
    return bytes;
}

QStringList readLines(TLumetraStream* stream)
{
    return splitLines(readAll(stream));
}

bool writeAll(TLumetraStream* stream, const QByteArray& bytes)
{
    if (!stream || !stream->Write)
        return false;
    return stream->Write(stream, bytes.constData(), bytes.size()) == bytes.size();
}

bool writeLines(TLumetraStream* stream, const QStringList& lines)
{
    return writeAll(stream, joinLinesCrLf(lines));
}

} // namespace lumetra::maps
