#include "ModuleLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dlfcn.h>
#include <link.h>
#include <utility>

namespace lumetra {

ModuleLibrary::ModuleLibrary(ModuleLibrary&& other) noexcept
    : m_unload(other.m_unload), m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)), m_errorCode(other.m_errorCode),
      m_errorText(std::move(other.m_errorText))
{
}

ModuleLibrary& ModuleLibrary::operator=(ModuleLibrary&& other) noexcept
{
    if (this != &other) {
        release();
        m_unload = other.m_unload;
        m_handle = std::exchange(other.m_handle, nullptr);
        m_path = std::move(other.m_path);
        m_errorCode = other.m_errorCode;
        m_errorText = std::move(other.m_errorText);
    }
    return *this;
}

bool ModuleLibrary::load(const QString& path)
{
    release();
    m_path = path;
    m_errorCode = 0;
    m_errorText.clear();
    if (path.isEmpty()) {
        m_errorCode = ENOENT;
        m_errorText = QStringLiteral("no module file");
        return false;
    }
    // A name without a directory would make dlopen search the library path and load
    // whatever library of that name it finds there.
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    errno = 0;
    m_handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        m_errorCode = errno != 0 ? errno : ENOEXEC;
        const char* text = dlerror();
        m_errorText = text ? QString::fromLocal8Bit(text) : QString();
        return false;
    }
    return true;
}

void* ModuleLibrary::resolve(const char* name) const
{
    if (!m_handle || !name)
        return nullptr;
    dlerror();
    void* symbol = dlsym(m_handle, name);
    if (!symbol)
        return nullptr;
    // dlsym also searches the module's dependencies; an entry point must be the module's own.
    link_map* module = nullptr;
    if (dlinfo(m_handle, RTLD_DI_LINKMAP, &module) != 0 || !module)
        return nullptr;
    Dl_info info{};
    link_map* owner = nullptr;
    if (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || owner != module)
        return nullptr;
    return symbol;
}

void ModuleLibrary::release()
{
    if (!m_handle)
        return;
    if (m_unload == Unload::OnRelease)
        dlclose(m_handle);
    m_handle = nullptr;
}

void ModuleLibrary::discard()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
}

} // namespace lumetra
