#include "MapEntries.h"

#include "MapWindow.h"
#include "StreamIO.h"

#include <QApplication>
#include <QBuffer>
#include <QWidget>
#include <algorithm>
#include <exception>

namespace lumetra::maps {

int32_t infoMapa(const MapKind& kind, TLumetraStream* output)
{
    if (!output)
        return 0;
    writeLines(output, {QString::fromUtf8(kind.displayName), QStringLiteral("1"), QStringLiteral("1")});
    return 0;
}

int32_t processaMapa(const MapKind& kind, bool orto, TLumetraWindow window, TLumetraStream* central,
                     TLumetraStream* lateral, double centroX, double centroY, TLumetraStream* dadosPac,
                     const TLumetraMatrixRow* matrizM, const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                     const int32_t* auxiliares, const double* valoresOrto, const TInfosVK* info)
{
    if (!window || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !matrizM || !matrizD ||
        !aneis)
        return 0;
    try {
        const int mapType = orto && kind.orthoMapType >= 0 ? kind.orthoMapType : kind.mapType;
        const ExamInput exam =
            ExamInput::fromContract(matrizM, aneis, matrizD, auxiliares, centroX, centroY, info);
        MapPresentation p = MapPresentation::build(kind, mapType, exam, info);
        p.patientLines = readLines(dadosPac);
        if (valoresOrto)
            p.ortho = std::array<double, 3>{valoresOrto[0], valoresOrto[1], valoresOrto[2]};
        p.central = decodeImage(central);
        p.lateral = decodeImage(lateral);
        MapWindow w(std::move(p), static_cast<QWidget*>(window));
        w.exec();
    } catch (...) {
        // Nothing may escape into the host through the C boundary.
    }
    return 0;
}

QImage miniMapImage(const MapKind& kind, const QSize& size, double centroX, double centroY,
                    const TLumetraMatrixRow* matrizM, const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                    const int32_t* auxiliares, const TInfosVK* info)
{
    const ExamInput exam =
        ExamInput::fromContract(matrizM, aneis, matrizD, auxiliares, centroX, centroY, info);
    const MapPresentation p = MapPresentation::build(kind, kind.mapType, exam, info, false);
    return renderMiniMap(p, size);
}

int32_t visualizar(const MapKind& kind, TLumetraStream* output, double centroX, double centroY,
                   const TLumetraMatrixRow* matrizM, const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                   const int32_t* auxiliares, const TInfosVK* info, void* imageControl)
{
    if (!output || !matrizM || !matrizD || !aneis)
        return 0;
    try {
        QSize size(260, 200);
        // The control is only looked at for its size (and only when a widget can exist).
        if (imageControl && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            const QSize s = static_cast<QWidget*>(imageControl)->size();
            if (s.width() >= 64 && s.height() >= 48)
                size = s.boundedTo(QSize(1600, 1600));
        }
        const QImage image =
            miniMapImage(kind, size, centroX, centroY, matrizM, aneis, matrizD, auxiliares, info);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "BMP"))
            writeAll(output, bytes);
    } catch (...) {
    }
    return 0;
}

} // namespace lumetra::maps
