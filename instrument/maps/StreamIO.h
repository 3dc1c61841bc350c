#pragma once
/// \file
/// Reading and writing the host's streams (TLumetraStream) from a map module.

#include "lumetra_module.h"

#include <QByteArray>
#include <QStringList>

namespace lumetra::maps {

/// The whole content of a stream, from its start; empty for NULL or an empty stream. The
/// stream's position is left where it was.
QByteArray readAll(TLumetraStream* stream);
/// Windows-1252 CR LF text lines of a stream (LF alone is accepted too).
QStringList readLines(TLumetraStream* stream);
/// Appends bytes at the stream's position; false when the stream is NULL or refuses them.
bool writeAll(TLumetraStream* stream, const QByteArray& bytes);
/// Writes the lines as Windows-1252, each followed by CR LF.
bool writeLines(TLumetraStream* stream, const QStringList& lines);

} // namespace lumetra::maps
