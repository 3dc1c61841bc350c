#include "UBMapaDLL.h"

#include "ModuleCall.h"

#include <array>

namespace lumetra {

namespace {
enum Slot { SlotProcessaMapa, SlotProcessaMapaOrto, SlotVisualizar, SlotInfoMapa };
}

UBMapaDLL::UBMapaDLL()
    : BoundModule({LUMETRA_ENTRY_PROCESSA_MAPA, LUMETRA_ENTRY_PROCESSA_MAPA_ORTO, LUMETRA_ENTRY_VISUALIZAR,
                   LUMETRA_ENTRY_INFO_MAPA},
                  [](const ModuleBinding& b) {
                      return b.found(SlotInfoMapa) &&
                             (b.found(SlotProcessaMapa) || b.found(SlotProcessaMapaOrto));
                  })
{
}

bool UBMapaDLL::hasProcessaMapa() const
{
    return m_binding.entry<void (*)()>(SlotProcessaMapa) != nullptr;
}
bool UBMapaDLL::hasProcessaMapaOrto() const
{
    return m_binding.entry<void (*)()>(SlotProcessaMapaOrto) != nullptr;
}
bool UBMapaDLL::hasVisualizar() const
{
    return m_binding.entry<void (*)()>(SlotVisualizar) != nullptr;
}

bool UBMapaDLL::callMap(size_t slot, void* window, ModuleStream* central, ModuleStream* lateral,
                        double centroX, double centroY, ModuleStream& dadosPac,
                        const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                        const TLumetraMatrixRow* matrizD, const int32_t* auxiliares,
                        const double* valoresOrto, const TInfosVK& info)
{
    const auto fn = m_binding.entry<TProcessaMapaFn>(slot);
    if (!fn || !matrizM || !aneis || !matrizD || !auxiliares)
        return false;
    fn(window, detail::input(central), detail::input(lateral), centroX, centroY, detail::input(dadosPac),
       matrizM, aneis, matrizD, auxiliares, valoresOrto, &info);
    return true;
}

bool UBMapaDLL::ProcessaMapa(void* window, ModuleStream* central, ModuleStream* lateral, double centroX,
                             double centroY, ModuleStream& dadosPac, const TLumetraMatrixRow* matrizM,
                             const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                             const int32_t* auxiliares, const double* valoresOrto, const TInfosVK& info)
{
    return callMap(SlotProcessaMapa, window, central, lateral, centroX, centroY, dadosPac, matrizM, aneis,
                   matrizD, auxiliares, valoresOrto, info);
}

bool UBMapaDLL::ProcessaMapaOrto(void* window, ModuleStream* central, ModuleStream* lateral, double centroX,
                                 double centroY, ModuleStream& dadosPac, const TLumetraMatrixRow* matrizM,
                                 const int32_t* aneis, const TLumetraMatrixRow* matrizD,
                                 const int32_t* auxiliares, const double* valoresOrto, const TInfosVK& info)
{
    return callMap(SlotProcessaMapaOrto, window, central, lateral, centroX, centroY, dadosPac, matrizM, aneis,
                   matrizD, auxiliares, valoresOrto, info);
}

bool UBMapaDLL::Visualizar(void* window, ModuleStream& output, double centroX, double centroY,
                           const TLumetraMatrixRow* matrizM, const int32_t* aneis,
                           const TLumetraMatrixRow* matrizD, const int32_t* auxiliares, const TInfosVK& info,
                           void* imageControl)
{
    const auto fn = m_binding.entry<TVisualizarFn>(SlotVisualizar);
    if (!fn || !matrizM || !aneis || !matrizD || !auxiliares)
        return false;
    // Eight-byte aligned, so a module may read the area as doubles.
    std::array<double, LUMETRA_VISUALIZAR_AREA_BYTES / sizeof(double)> area{};
    fn(window, detail::output(output), nullptr, 0, centroX, centroY, matrizM, aneis, matrizD, auxiliares,
       area.data(), 0, &info, imageControl);
    output.rewind();
    return true;
}

bool UBMapaDLL::InfoMapa(ModuleStream& output)
{
    return detail::callInfo(m_binding.entry<TInfoMapaFn>(SlotInfoMapa), output);
}

} // namespace lumetra
