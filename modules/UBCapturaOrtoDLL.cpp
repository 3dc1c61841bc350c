#include "UBCapturaOrtoDLL.h"

#include "ModuleCall.h"
#include "ModuleText.h"

namespace lumetra {

UBCapturaOrtoDLL::UBCapturaOrtoDLL() : BoundModule({LUMETRA_ENTRY_DIGITALIZAR}) {}

bool UBCapturaOrtoDLL::Digitalizar(void* window, const OrthoStreams& central, const OrthoStreams& lateral,
                                   int32_t selector, const TInfosVK& info, const QString& caption)
{
    const auto fn = m_binding.entry<TDigitalizarOrtoFn>(0);
    std::array<TLumetraStream*, LUMETRA_ORTHO_CAPTURES> c{}, l{};
    auto out = [](ModuleStream& s) { return detail::output(s); };
    if (!fn || !detail::streamArray(central, c, out) || !detail::streamArray(lateral, l, out))
        return false;
    const ModuleText text(caption);
    fn(window, c.data(), l.data(), selector, &info, text.get());
    detail::rewindArray(central);
    detail::rewindArray(lateral);
    return true;
}

} // namespace lumetra
