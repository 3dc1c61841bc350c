#include "ConeLibrary.h"

#include "ModuleLibrary.h"
#include "TextCodec.h"
#include "lumetra_cone.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace lumetra {

struct ConeLibrary::Private
{
    ModuleLibrary library;
    void unload() { library.release(); }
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
    if (!d->library.load(path)) {
        m_error = QStringLiteral("Não foi possível carregar a biblioteca de dados do cone %1: %2")
                      .arg(shown, d->library.errorText());
        return false;
    }
    d->carrega = reinterpret_cast<CarregaDadosConeFn>(d->library.resolve("CarregaDadosCone"));
    d->libera = reinterpret_cast<LiberaDadosConeFn>(d->library.resolve("LiberaDadosCone"));
    if (!d->carrega) {
        m_error = QStringLiteral(
                      "Ponto de entrada CarregaDadosCone não encontrado na biblioteca de dados do cone %1")
                      .arg(shown);
        d->libera = nullptr;
        d->unload();
        return false;
    }
    // A library without the release entry keeps its arrays: the host frees only what it
    // allocated itself, never memory of another allocator.
    if (!d->libera)
        qWarning("Biblioteca de dados do cone %s sem LiberaDadosCone: os dados do cone não serão liberados",
                 qUtf8Printable(shown));
    m_error.clear();
    return true;
}

bool ConeLibrary::loaded() const
{
    return d->carrega != nullptr;
}

ConeData ConeLibrary::load(const QString& coneType, double z0_mm, int ringCount) const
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
    } else if (record.Count == 0 && record.Capacity == 0 && record.Z && record.Y) {
        // A library that fills only the two arrays (it knows no count fields) holds at least
        // as many entries as the exam's rings: the cone type's own ring count unless told,
        // up to the first entry that is not a source.
        const int rings = ringCount > 0                  ? std::min(ringCount, LUMETRA_CONE_CAPACITY)
                          : (type == "1" || type == "2") ? 16
                                                         : 32;
        for (int r = 0; r < rings && std::isfinite(record.Z[r]) && std::isfinite(record.Y[r]) &&
                        record.Z[r] > 0 && record.Y[r] > 0;
             ++r) {
            out.z_mm.push_back(record.Z[r]);
            out.y_mm.push_back(record.Y[r]);
        }
    }
    if (d->libera)
        d->libera(&record);
    return out;
}

ConeLibrary& coneLibrary()
{
    static ConeLibrary library;
    return library;
}

} // namespace lumetra
