#include "UBProcOrtoDLL.h"

#include "ModuleCall.h"

namespace lumetra {

UBProcOrtoDLL::UBProcOrtoDLL() : BoundModule({LUMETRA_ENTRY_PROCESSA_IMAGEM}) {}

std::optional<int32_t> UBProcOrtoDLL::ProcessaImagem(void* window, const OrthoStreams& central,
                                                     ModuleStream& fluxoM, ModuleStream& fluxoD,
                                                     ModuleStream& resumo, double* indConf,
                                                     const TInfosVK& info, const TPathsVK& paths)
{
    const auto fn = m_binding.entry<TProcessaImagemOrtoFn>(0);
    std::array<TLumetraStream*, LUMETRA_ORTHO_CAPTURES> c{};
    if (!fn || !indConf || !detail::streamArray(central, c, [](ModuleStream& s) { return detail::input(s); }))
        return std::nullopt;
    const int32_t r = fn(window, c.data(), detail::output(fluxoM), detail::output(fluxoD),
                         detail::output(resumo), indConf, &info, &paths);
    detail::rewindAll(fluxoM, fluxoD, resumo);
    return r;
}

} // namespace lumetra
