#include "ModuleStream.h"

#include "TextCodec.h"

#include <cstring>
#include <new>

namespace lumetra {

ModuleStream::ModuleStream()
{
    m_c.StructSize = sizeof(TLumetraStream);
    m_c.Reserved = 0;
    m_c.Context = this;
    m_c.Size = &cSize;
    m_c.Position = &cPosition;
    m_c.Seek = &cSeek;
    m_c.Read = &cRead;
    m_c.Write = &cWrite;
    m_c.Clear = &cClear;
}

ModuleStream::ModuleStream(const QByteArray& bytes) : ModuleStream()
{
    m_bytes = bytes;
}

void ModuleStream::setBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
    m_position = 0;
}

bool ModuleStream::seek(qint64 position)
{
    if (position < 0 || position > m_bytes.size())
        return false;
    m_position = position;
    return true;
}

void ModuleStream::clear()
{
    m_bytes.clear();
    m_position = 0;
}

bool ModuleStream::writeBytes(const char* data, qint64 count) noexcept
{
    try {
        const qint64 end = m_position + count;
        if (end > m_bytes.size())
            m_bytes.resize(end);
        if (count > 0)
            std::memcpy(m_bytes.data() + m_position, data, static_cast<size_t>(count));
        m_position = end;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void ModuleStream::write(const QByteArray& bytes)
{
    if (!writeBytes(bytes.constData(), bytes.size()))
        throw std::bad_alloc();
}

void ModuleStream::writeLines(const QStringList& lines)
{
    write(joinLinesCrLf(lines));
}

QByteArray ModuleStream::readAll()
{
    const QByteArray rest = m_bytes.mid(m_position);
    m_position = m_bytes.size();
    return rest;
}

QStringList ModuleStream::readLines()
{
    return splitLines(readAll());
}

QStringList ModuleStream::lines() const
{
    return splitLines(m_bytes);
}

// The C side. Modules may hand in anything; every function checks its arguments and
// never lets an exception reach the module.

ModuleStream* ModuleStream::self(const TLumetraStream* stream)
{
    return stream ? static_cast<ModuleStream*>(stream->Context) : nullptr;
}

int64_t ModuleStream::cSize(const TLumetraStream* stream)
{
    ModuleStream* s = self(stream);
    return s ? s->m_bytes.size() : 0;
}

int64_t ModuleStream::cPosition(const TLumetraStream* stream)
{
    ModuleStream* s = self(stream);
    return s ? s->m_position : 0;
}

int32_t ModuleStream::cSeek(TLumetraStream* stream, int64_t position)
{
    ModuleStream* s = self(stream);
    return s && s->seek(position) ? 1 : 0;
}

int64_t ModuleStream::cRead(TLumetraStream* stream, void* buffer, int64_t count)
{
    ModuleStream* s = self(stream);
    if (!s || count < 0 || (count > 0 && !buffer))
        return -1;
    const qint64 available = s->m_bytes.size() - s->m_position;
    const qint64 n = count < available ? count : available;
    if (n > 0)
        std::memcpy(buffer, s->m_bytes.constData() + s->m_position, static_cast<size_t>(n));
    s->m_position += n;
    return n;
}

int64_t ModuleStream::cWrite(TLumetraStream* stream, const void* data, int64_t count)
{
    ModuleStream* s = self(stream);
    if (!s || count < 0 || (count > 0 && !data))
        return -1;
    return s->writeBytes(static_cast<const char*>(data), count) ? count : -1;
}

void ModuleStream::cClear(TLumetraStream* stream)
{
    if (ModuleStream* s = self(stream))
        s->clear();
}

} // namespace lumetra
