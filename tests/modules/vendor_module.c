/*
 * A map module as a vendor would write it against the contract header alone, with every
 * helper macro. The tests compile it as C11 and as C++11 with each compiler at hand, warnings
 * as errors, since the header promises both languages from those versions on.
 */
#include "lumetra_module.h"

LUMETRA_DEFINE_CONTRACT_VERSION()

LUMETRA_EXPORT int32_t InfoMapa(TLumetraStream* output)
{
    if (!LUMETRA_STREAM_HAS(output, Clear))
        return 0;
    output->Clear(output);
    LumetraStreamWriteLine(output, "Mapa do fornecedor");
    LumetraStreamWriteLine(output, "1");
    LumetraStreamWriteLine(output, "1");
    LumetraStreamRewind(output);
    return 0;
}
LUMETRA_CHECK_ENTRY(InfoMapa, TInfoMapaFn);

LUMETRA_EXPORT int32_t ProcessaMapa(TLumetraWindow window, TLumetraStream* central, TLumetraStream* lateral,
                                    double centroX, double centroY, TLumetraStream* dadosPac,
                                    const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                    const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,
                                    const double* valoresOrto, const TInfosVK* info)
{
    (void)window, (void)central, (void)lateral, (void)centroX, (void)centroY, (void)dadosPac;
    (void)matrizM, (void)aneis, (void)matrizD, (void)auxiliares, (void)valoresOrto, (void)info;
    return 0;
}
LUMETRA_CHECK_ENTRY(ProcessaMapa, TProcessaMapaFn);

LUMETRA_EXPORT int32_t Visualizar(TLumetraWindow window, TLumetraStream* output, TLumetraStream* reserved3,
                                  int32_t reserved4, double centroX, double centroY,
                                  const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                                  const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, void* area,
                                  int32_t reserved12, const TInfosVK* info, void* imageControl)
{
    (void)window, (void)reserved3, (void)reserved4, (void)centroX, (void)centroY, (void)matrizM;
    (void)aneis, (void)matrizD, (void)auxiliares, (void)area, (void)reserved12, (void)info;
    (void)imageControl;
    return LumetraStreamWriteText(output, "BM") == 2 ? 0 : 1;
}
LUMETRA_CHECK_ENTRY(Visualizar, TVisualizarFn);
