#pragma once
/// \file
/// The information binding: any module file, for one of its description entries, chosen by a
/// selector: 1 "InfoMapa" (map modules), 2 "Info", 3 "Info" (capture and processing modules;
/// the third selector is a second slot of the same entry).
///
///     if (auto lines = UBInfoDLL::query(path, UBInfoDLL::SelectorInfoMapa)) { ... }
/// or, step by step:
///     UBInfoDLL info;
///     if (info.bind(path, UBInfoDLL::SelectorInfo)) { info.call(stream); info.release(); }

#include "ModuleBinding.h"
#include "ModuleStream.h"

#include <QStringList>

#include <optional>

namespace lumetra {

class UBInfoDLL : public BoundModule
{
public:
    enum Selector { SelectorInfoMapa = 1, SelectorInfo = 2, SelectorInfo2 = 3 };

    UBInfoDLL();

    /// True when the file loads and exports the selected entry (a selector outside 1..3 binds
    /// nothing). The load is guarded: a file that exists but cannot be loaded shows the
    /// loader's error number (ModuleLibrary::errorCode(), an errno value such as 8 for a file
    /// that is no library) as a decimal number in a plain message box; a missing file is
    /// silent, as are a missing entry and a newer contract.
    bool bind(const QString& path, int selector);

    /// Calls the selected entry with output (cleared first, rewound after); false when unbound.
    bool call(ModuleStream& output);

    /// Binds, calls, reads the stream's lines and releases: the lines, or nullopt when the
    /// module did not bind.
    static std::optional<QStringList> query(const QString& path, int selector);

private:
    int m_selector = 0;
};

} // namespace lumetra
