#pragma once
/// \file
/// The host's side of the module stream interface: an in-memory stream over a QByteArray that
/// hands modules the C interface of the contract (TLumetraStream) and gives the host the bytes
/// and the Windows-1252 CR LF text lines the modules wrote.

#include <lumetra_module.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace lumetra {

/// A growable byte stream with a position, owned by the caller of an entry point. The C
/// interface (c()) refers to this object, so a stream is neither copied nor moved.
class ModuleStream
{
public:
    ModuleStream();
    explicit ModuleStream(const QByteArray& bytes);
    ModuleStream(const ModuleStream&) = delete;
    ModuleStream& operator=(const ModuleStream&) = delete;

    /// The interface handed to a module; valid as long as this object.
    TLumetraStream* c() { return &m_c; }

    const QByteArray& bytes() const { return m_bytes; }
    /// Replaces the content; position 0.
    void setBytes(const QByteArray& bytes);
    qint64 size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qint64 position() const { return m_position; }
    /// Moves to 0..size(); false (position unchanged) outside that range.
    bool seek(qint64 position);
    void rewind() { m_position = 0; }
    /// Empties the stream: size 0, position 0.
    void clear();

    /// Writes at the position, overwriting and growing as needed; advances.
    void write(const QByteArray& bytes);
    /// Appends each line as Windows-1252 followed by CR LF, at the position.
    void writeLines(const QStringList& lines);
    void writeLine(const QString& line) { writeLines(QStringList{line}); }

    /// The bytes from the position to the end; the position moves to the end.
    QByteArray readAll();
    /// The text lines from the position to the end (CR LF or LF); the position moves to the end.
    QStringList readLines();
    /// All text lines of the stream, whatever the position.
    QStringList lines() const;

private:
    static int64_t cSize(const TLumetraStream* stream);
    static int64_t cPosition(const TLumetraStream* stream);
    static int32_t cSeek(TLumetraStream* stream, int64_t position);
    static int64_t cRead(TLumetraStream* stream, void* buffer, int64_t count);
    static int64_t cWrite(TLumetraStream* stream, const void* data, int64_t count);
    static void cClear(TLumetraStream* stream);
    static ModuleStream* self(const TLumetraStream* stream);

    /// false when memory runs out; nothing is written then.
    bool writeBytes(const char* data, qint64 count) noexcept;

    TLumetraStream m_c;
    QByteArray m_bytes;
    qint64 m_position = 0;
};

/// The four streams of an orthokeratology eye (one per capture), as the C array of four
/// stream references of the contract.
using OrthoStreams = std::array<ModuleStream*, LUMETRA_ORTHO_CAPTURES>;

} // namespace lumetra
