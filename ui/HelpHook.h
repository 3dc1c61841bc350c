#pragma once
/// \file
/// How windows below the program open their help: the program sets the handler at start-up
/// (its help service, which knows the help directory and the help command), and every window
/// calls showHelp(its help context) on its "Ajuda" button. Windows thus need nothing of the
/// program's layer.
///
/// F1 needs no code: the program's help service answers F1 in any window with the context in
/// the window's dynamic property "helpContext" (or its nearest parent's), so a window sets that
/// property instead of binding F1 itself.

#include <functional>

namespace lumetra {

/// Sets the handler (an empty function removes it).
void setHelpHandler(std::function<void(int context)> handler);

/// Opens the help page of the context through the handler; does nothing without one (tests,
/// the command-line tool).
void showHelp(int context);

} // namespace lumetra
