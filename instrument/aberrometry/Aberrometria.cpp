// Aberrometria.so: the corneal wavefront of the exam in Zernike terms, with its map and its
// point-spread function. Its file name holds "Aberrometria": the exam browser calls
// "ProcessaAberrometria" and never unloads it, so its windows stay open after the call.
#include "AberrometryWindow.h"
#include "StreamIO.h"

#include <QApplication>

LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output)
{
    if (output)
        lumetra::maps::writeLines(
            output, {QStringLiteral("Aberrometria Corneana"), QStringLiteral("1"), QStringLiteral("1")});
    return 0;
}
LUMETRA_CHECK_ENTRY(InfoMapa, TInfoMapaFn);

LUMETRA_EXPORT int32_t ProcessaAberrometria(TLumetraWindow window, TLumetraMatrixRow* matrizM,
                                            TLumetraMatrixRow* matrizD, int32_t* aneis, const char* coneType,
                                            uint8_t ringCount, uint8_t modelType, double param8,
                                            double correctionFactor, double z0, int32_t param11,
                                            int32_t param12, int32_t param13, TLumetraStream* dadosPac,
                                            TLumetraStream* clinica)
{
    if (!window || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !matrizM || !matrizD ||
        !aneis)
        return 0;
    try {
        auto session = lumetra::aberrometry::AberrometrySession::fromContract(
            matrizM, matrizD, aneis, coneType, ringCount, correctionFactor, z0, dadosPac, clinica);
        auto* w =
            new lumetra::aberrometry::AberrometryWindow(std::move(session), static_cast<QWidget*>(window));
        w->show();
        w->raise();
        w->activateWindow();
    } catch (...) {
        // Nothing may escape into the host through the C boundary.
    }
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaAberrometria, TProcessaAberrometriaFn);

LUMETRA_DEFINE_CONTRACT_VERSION()
