#include "ModuleBinding.h"

#include <lumetra_module.h>

#include <algorithm>
#include <utility>

namespace lumetra {

ModuleBinding::ModuleBinding(std::vector<const char*> names, Rule rule, ModuleLibrary::Unload unload)
    : m_names(std::move(names)), m_rule(std::move(rule)), m_unload(unload), m_library(unload),
      m_slots(m_names.size(), nullptr)
{
}

void ModuleBinding::clearSlots()
{
    std::fill(m_slots.begin(), m_slots.end(), nullptr);
}

bool ModuleBinding::bind(const QString& path)
{
    return bind(path, m_rule);
}

bool ModuleBinding::bind(const QString& path, const Rule& rule)
{
    clearSlots();
    m_path = path;
    m_loadErrorCode = 0;
    m_result = BindResult::NotBound;

    ModuleLibrary candidate(m_unload);
    if (!candidate.load(path)) {
        m_loadErrorCode = candidate.errorCode();
        m_library.release();
        m_result = BindResult::NotLoaded;
        return false;
    }

    // Modules that say which contract they were built for are refused when it is newer than
    // ours: their entries may expect arguments this host does not pass.
    if (auto version =
            reinterpret_cast<TLumetraContractVersionFn>(candidate.resolve(LUMETRA_ENTRY_CONTRACT_VERSION))) {
        if (version() > LUMETRA_CONTRACT_VERSION) {
            candidate.discard();
            m_library.release();
            m_result = BindResult::NewerContract;
            return false;
        }
    }

    for (size_t i = 0; i < m_names.size(); ++i)
        m_slots[i] = candidate.resolve(m_names[i]);

    const bool ok = rule ? rule(*this)
                         : std::all_of(m_slots.begin(), m_slots.end(), [](void* s) { return s != nullptr; });
    if (!ok) {
        clearSlots();
        candidate.discard();
        m_library.release();
        m_result = BindResult::MissingEntry;
        return false;
    }

    // Only now is the previous module let go: binding the same file again never unloads it.
    ModuleLibrary previous = std::move(m_library);
    m_library = std::move(candidate);
    previous.release();
    m_result = BindResult::Bound;
    return true;
}

void ModuleBinding::release()
{
    clearSlots();
    m_library.release();
    if (m_result == BindResult::Bound)
        m_result = BindResult::NotBound;
}

} // namespace lumetra
