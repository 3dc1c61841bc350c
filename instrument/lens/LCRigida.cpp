// LCRigida.so: rigid contact lens fitting on the exam's corneal elevation, with the simulated
// fluorescein picture. Its file name holds "LC", which makes the exam browser call
// "ProcessaLente".
#include "LensWindow.h"
#include "StreamIO.h"

#include <QApplication>

LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output)
{
    if (output)
        lumetra::maps::writeLines(
            output, {QStringLiteral("Lente de Contato Rígida"), QStringLiteral("1"), QStringLiteral("1")});
    return 0;
}
LUMETRA_CHECK_ENTRY(InfoMapa, TInfoMapaFn);

LUMETRA_EXPORT int32_t ProcessaLente(TLumetraWindow window, TLumetraStream* central, TLumetraStream* dadosPac,
                                     double centroX, double centroY, const TLumetraMatrixRow* matrizM,
                                     const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                                     const TInfosVK* info, const TPathsVK* paths)
{
    if (!window || !qobject_cast<QApplication*>(QCoreApplication::instance()) || !matrizM || !matrizD ||
        !aneis)
        return 0;
    try {
        auto session = lumetra::lens::LensSession::fromContract(central, dadosPac, centroX, centroY, matrizM,
                                                                aneis, matrizD, info);
        lumetra::lens::LensWindow w(std::move(session), static_cast<QWidget*>(window));
        w.exec();
    } catch (...) {
        // Nothing may escape into the host through the C boundary.
    }
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaLente, TProcessaLenteFn);

LUMETRA_DEFINE_CONTRACT_VERSION()
