#pragma once
/// \file
/// The one loader of shared libraries at run time (measurement modules, the cone-data library,
/// the test window driver): loads a library by path, looks entry points up by their exact names
/// in that library alone, and unloads it.
///
/// dlopen and not QLibrary: QLibrary objects on one file share a single load, and unloading any
/// of them unloads it for all, so a module releasing its own binding would leave every other
/// binding of the same file (the program's, a module that stays loaded) with dangling entry
/// points. dlopen counts each binding.

#include <QString>

namespace lumetra {

class ModuleLibrary
{
public:
    /// Whether release() (and the destructor) unloads the library or leaves it in memory
    /// until the process ends (a module whose windows outlive the call).
    enum class Unload { OnRelease, Never };

    explicit ModuleLibrary(Unload unload = Unload::OnRelease) : m_unload(unload) {}
    ~ModuleLibrary() { release(); }
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;
    ModuleLibrary(ModuleLibrary&& other) noexcept;
    ModuleLibrary& operator=(ModuleLibrary&& other) noexcept;

    /// Loads the file at path (a relative path is taken from the current directory, never
    /// searched for on the library path); releases what was loaded before. All symbols of the
    /// module are resolved at once, so a module with a missing dependency fails here and not
    /// in the middle of a call. False when the file cannot be loaded; see errorCode().
    bool load(const QString& path);
    bool isLoaded() const { return m_handle != nullptr; }
    const QString& path() const { return m_path; }

    /// The address of the exported symbol with exactly this name, defined in the module
    /// itself (a symbol of a library the module depends on does not count); null if absent.
    void* resolve(const char* name) const;

    /// Unloads now (Unload::OnRelease) or forgets the handle and leaves the module in memory
    /// until the process ends (Unload::Never).
    void release();
    /// Unloads now whatever the Unload mode: for a module that was loaded but is not used.
    void discard();

    /// After a failed load: the platform's error as a number, an errno value. dlopen gives no
    /// number of its own, so this is errno as dlopen left it (ENOENT for a missing file, EISDIR
    /// for a directory, ...) or, when dlopen left none, ENOEXEC: the file is there but is no
    /// loadable library of this platform. 0 after a successful load.
    int errorCode() const { return m_errorCode; }
    /// The loader's own description of the last failure (for diagnostics, not for users).
    const QString& errorText() const { return m_errorText; }

private:
    Unload m_unload;
    void* m_handle = nullptr;
    QString m_path;
    int m_errorCode = 0;
    QString m_errorText;
};

} // namespace lumetra
