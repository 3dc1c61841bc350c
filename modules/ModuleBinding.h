#pragma once
/// \file
/// What every module binding shares: one library slot and one slot per entry point, filled by
/// binding a module file and emptied by binding again or releasing. Entry points are reached
/// only through entry(), which is null unless the binding as a whole succeeded, so nothing is
/// ever called in a module that did not bind.

#include "ModuleLibrary.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace lumetra {

/// Why the last bind() gave what it gave.
enum class BindResult {
    Bound,         ///< loaded, the kind's entries are there
    NotBound,      ///< never bound, or released
    NotLoaded,     ///< the file is missing or is not a loadable library
    NewerContract, ///< the module reports a newer contract version than this host's
    MissingEntry   ///< loaded, but the kind's success rule is not met
};

class ModuleBinding
{
public:
    /// Decides from the entries found (found()) whether the binding succeeds.
    using Rule = std::function<bool(const ModuleBinding&)>;

    /// names: the entry points of the kind, looked up in this order (slot i = names[i]).
    /// rule: the kind's success rule; without one every entry must be found.
    explicit ModuleBinding(std::vector<const char*> names, Rule rule = {},
                           ModuleLibrary::Unload unload = ModuleLibrary::Unload::OnRelease);
    ModuleBinding(const ModuleBinding&) = delete;
    ModuleBinding& operator=(const ModuleBinding&) = delete;

    /// Loads the file, looks up every entry and applies the success rule. Whatever was bound
    /// before is dropped (its slots are overwritten; its library released once the new one is
    /// loaded, so binding the same file again keeps it in memory). A module that fails to load,
    /// lacks an entry of the rule or reports a newer contract version gives false and is not
    /// kept loaded.
    bool bind(const QString& path);
    /// As bind(path), with this success rule instead of the kind's.
    bool bind(const QString& path, const Rule& rule);

    /// Drops the slots and releases the library (a binding made with Unload::Never leaves
    /// the library in memory).
    void release();

    bool isBound() const { return m_result == BindResult::Bound; }
    BindResult result() const { return m_result; }
    /// The file of the last bind(), also when it failed.
    const QString& path() const { return m_path; }
    /// After a NotLoaded bind: the loader's error number (see ModuleLibrary::errorCode()).
    int loadErrorCode() const { return m_loadErrorCode; }

    /// During and after bind: whether entry i was found in the file (the rules use it).
    bool found(size_t slot) const { return slot < m_slots.size() && m_slots[slot] != nullptr; }
    /// Entry i of a successful binding; null when unbound or when the module lacks it.
    template <class Fn> Fn entry(size_t slot) const
    {
        return isBound() && found(slot) ? reinterpret_cast<Fn>(m_slots[slot]) : nullptr;
    }

private:
    void clearSlots();

    std::vector<const char*> m_names;
    Rule m_rule;
    ModuleLibrary::Unload m_unload;
    ModuleLibrary m_library;
    std::vector<void*> m_slots;
    QString m_path;
    BindResult m_result = BindResult::NotBound;
    int m_loadErrorCode = 0;
};

/// The common face of the module-kind bindings (UBCapturaDLL ...): bind a file, release it,
/// ask whether it is bound. Each kind adds its entry points as member functions that do
/// nothing and report failure while the kind is not bound.
class BoundModule
{
public:
    /// Binds the file with the kind's success rule (see each kind).
    bool bind(const QString& path) { return m_binding.bind(path); }
    /// Unloads the module; also done when the binding object goes.
    void release() { m_binding.release(); }
    bool isBound() const { return m_binding.isBound(); }
    const ModuleBinding& binding() const { return m_binding; }

protected:
    explicit BoundModule(std::vector<const char*> names, ModuleBinding::Rule rule = {},
                         ModuleLibrary::Unload unload = ModuleLibrary::Unload::OnRelease)
        : m_binding(std::move(names), std::move(rule), unload)
    {
    }

    ModuleBinding m_binding;
};

} // namespace lumetra
