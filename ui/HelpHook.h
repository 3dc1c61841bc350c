#pragma once
/// \file
/// How windows below the program open their help: the program sets the handler at start-up
/// (its help service, which knows the help directory and the help command), and every window
/// calls showHelp(its help context) on F1 and on its "Ajuda" button. Windows thus need nothing
/// of the program's layer.

#include <functional>

namespace lumetra {

/// Sets the handler (an empty function removes it).
void setHelpHandler(std::function<void(int context)> handler);

/// Opens the help page of the context through the handler; does nothing without one (tests,
/// the command-line tool).
void showHelp(int context);

} // namespace lumetra
