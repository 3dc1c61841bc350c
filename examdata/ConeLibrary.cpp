#include "ConeLibrary.h"

#include "TextCodec.h"
#include "lumetra_cone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace lumetra {

// dlopen and not QLibrary: QLibrary objects on one file share a single load, and unloading any
// of them unloads it for all, so a capture module releasing its own binding left every other
// binding (the program's, a module that stays loaded) with dangling entry points. dlopen counts
// each binding.
struct ConeLibrary::Private
{
    void* handle = nullptr;
    void unload()
    {
        if (handle)
            dlclose(handle);
        handle = nullptr;
    }
    CarregaDadosConeFn carrega = nullptr;
    LiberaDadosConeFn libera = nullptr;
};

ConeLibrary::ConeLibrary() : d(std::make_unique<Private>()) {}

ConeLibrary::~ConeLibrary()
{
    d->unload();
}

bool ConeLibrary::bind(const QString& path)
{
    d->unload();
    d->carrega = nullptr;
    d->libera = nullptr;
    m_path = path;
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path)) {
        m_error = QStringLiteral("Biblioteca de dados do cone não encontrada: %1").arg(shown);
        return false;
    }
    d->handle = dlopen(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!d->handle) {
        const char* why = dlerror();
        m_error = QStringLiteral("Não foi possível carregar a biblioteca de dados do cone %1: %2")
                      .arg(shown, QString::fromLocal8Bit(why ? why : ""));
        return false;
    }
    d->carrega = reinterpret_cast<CarregaDadosConeFn>(dlsym(d->handle, "CarregaDadosCone"));
    d->libera = reinterpret_cast<LiberaDadosConeFn>(dlsym(d->handle, "LiberaDadosCone"));
    if (!d->carrega || !d->libera) {
        m_error = QStringLiteral("Ponto de entrada %1 não encontrado na biblioteca de dados do cone %2")
                      .arg(QLatin1String(d->carrega ? "LiberaDadosCone" : "CarregaDadosCone"), shown);
        d->carrega = nullptr;
        d->libera = nullptr;
        d->unload();
        return false;
    }
    m_error.clear();
    return true;
}

bool ConeLibrary::loaded() const
{
    return d->carrega != nullptr;
}

ConeData ConeLibrary::load(const QString& coneType, double z0_mm) const
{
    ConeData out;
    if (!loaded())
        return out;
    TDadosCone record{};
    const QByteArray type = toWin1252(coneType);
    d->carrega(&record, type.constData(), z0_mm);
    if (record.Count > 0 && record.Z && record.Y && record.Count <= record.Capacity) {
        out.z_mm.assign(record.Z, record.Z + record.Count);
        out.y_mm.assign(record.Y, record.Y + record.Count);
    }
    d->libera(&record);
    return out;
}

ConeLibrary& coneLibrary()
{
    static ConeLibrary library;
    return library;
}

} // namespace lumetra
