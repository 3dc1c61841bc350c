#include "UBLCDLL.h"

#include "ModuleCall.h"

namespace lumetra {

UBLCDLL::UBLCDLL() : BoundModule({LUMETRA_ENTRY_PROCESSA_LENTE}) {}

bool UBLCDLL::ProcessaLente(void* window, ModuleStream& central, ModuleStream& dadosPac, double centroX,
                            double centroY, const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                            const TLumetraMatrixRow* matrizD, const TInfosVK& info, const TPathsVK& paths)
{
    const auto fn = m_binding.entry<TProcessaLenteFn>(0);
    if (!fn || !matrizM || !aneis || !matrizD)
        return false;
    fn(window, detail::input(central), detail::input(dadosPac), centroX, centroY, matrizM, aneis, matrizD,
       &info, &paths);
    return true;
}

} // namespace lumetra
