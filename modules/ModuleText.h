#pragma once
/// \file
/// Texts handed to modules: NUL-terminated Windows-1252, alive as long as the ModuleText.

#include "TextCodec.h"

#include <QByteArray>
#include <QString>

namespace lumetra {

/// The Windows-1252 C text of a QString. get() is never null ("" for an empty text) and stays
/// valid while this object lives, so keep it alive across the module call:
///     ModuleText caption(u"Digitalizando Imagem do Olho"_s);  module(..., caption.get());
class ModuleText
{
public:
    explicit ModuleText(const QString& text) : m_bytes(toWin1252(text)) {}
    const char* get() const { return m_bytes.constData(); }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace lumetra
