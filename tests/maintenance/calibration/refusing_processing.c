/* A processing module for the calibration window's tests: "ProcessaEsfera" refuses with
 * code 7 (REFUSE) or answers text that is no sphere file (GARBAGE). */
#include <lumetra_module.h>

LUMETRA_EXPORT int32_t ProcessaImagem(TLumetraWindow window, TLumetraStream* central, double* centroX,
                                      double* centroY, TLumetraMatrixRow* matrizM, int32_t* aneis,
                                      TLumetraMatrixRow* matrizD, int32_t* auxiliares, double* indConf,
                                      const TInfosVK* info, const TPathsVK* paths)
{
    (void)window;
    (void)central;
    (void)centroX;
    (void)centroY;
    (void)matrizM;
    (void)aneis;
    (void)matrizD;
    (void)auxiliares;
    (void)indConf;
    (void)info;
    (void)paths;
    return 0;
}

LUMETRA_EXPORT int32_t ProcessaEsfera(TLumetraWindow window, TLumetraStream* image, const char* radiusText,
                                      TLumetraStream* result, const TInfosVK* info)
{
    (void)window;
    (void)image;
    (void)radiusText;
    (void)info;
#ifdef REFUSE
    (void)result;
    return 7;
#else
    LumetraStreamWriteLine(result, "esfera");
    return 1;
#endif
}
