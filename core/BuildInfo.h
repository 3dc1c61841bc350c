#pragma once
/// \file
/// What this build of the program is: its version ("a.b.c.d", the same text stamped into the
/// executable and every module) and the source revision it was built from ("git describe" at
/// build time; "desconhecida" when the tree was not a git checkout).

#include <QString>

namespace lumetra {

/// The program's version text, e.g. "1.0.0.1".
QString programVersionText();

/// The source revision the program was built from, e.g. "855e211-dirty".
QString sourceRevision();

} // namespace lumetra
