#include "UBCapturaDLL.h"

#include "ModuleCall.h"
#include "ModuleText.h"

namespace lumetra {

UBCapturaDLL::UBCapturaDLL() : BoundModule({LUMETRA_ENTRY_DIGITALIZAR}) {}

bool UBCapturaDLL::Digitalizar(void* window, ModuleStream& central, ModuleStream& lateral, int32_t selector,
                               const TInfosVK& info, const QString& caption)
{
    const auto fn = m_binding.entry<TDigitalizarFn>(0);
    if (!fn)
        return false;
    const ModuleText text(caption);
    fn(window, detail::output(central), detail::output(lateral), selector, &info, text.get());
    detail::rewindAll(central, lateral);
    return true;
}

} // namespace lumetra
