#include "UBProcDLL.h"

#include "ModuleCall.h"
#include "ModuleText.h"

#include <algorithm>

namespace lumetra {

namespace {
enum Slot { SlotProcessaImagem, SlotProcessaEsfera };
}

UBProcDLL::UBProcDLL() : BoundModule({LUMETRA_ENTRY_PROCESSA_IMAGEM, LUMETRA_ENTRY_PROCESSA_ESFERA}) {}

std::optional<int32_t> UBProcDLL::ProcessaImagem(void* window, ModuleStream& central, double& centroX,
                                                 double& centroY, TLumetraMatrixRow* matrizM, int32_t* aneis,
                                                 TLumetraMatrixRow* matrizD, int32_t* auxiliares,
                                                 double& indConf, const TInfosVK& info, const TPathsVK& paths)
{
    const auto fn = m_binding.entry<TProcessaImagemFn>(SlotProcessaImagem);
    if (!fn || !matrizM || !aneis || !matrizD || !auxiliares)
        return std::nullopt;
    std::fill_n(auxiliares, LUMETRA_AUXILIARES, 0);
    return fn(window, detail::input(central), &centroX, &centroY, matrizM, aneis, matrizD, auxiliares,
              &indConf, &info, &paths);
}

std::optional<int32_t> UBProcDLL::ProcessaEsfera(void* window, ModuleStream& image, const QString& radiusText,
                                                 ModuleStream& result, const TInfosVK& info)
{
    const auto fn = m_binding.entry<TProcessaEsferaFn>(SlotProcessaEsfera);
    if (!fn)
        return std::nullopt;
    const ModuleText radius(radiusText);
    const int32_t r = fn(window, detail::input(image), radius.get(), detail::output(result), &info);
    result.rewind();
    return r;
}

} // namespace lumetra
