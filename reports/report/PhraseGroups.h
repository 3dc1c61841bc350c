#pragma once
/// \file
/// What each numbered placeholder of a report box stands for, as the phrase tree names its
/// groups ("1 - Tipo de lente"): the number stays, so it still matches #1# in the text.

#include "report/ReportText.h"

#include <QString>

namespace lumetra::report {

/// "n - name" for placeholder n of the box; "n" alone for a placeholder without a name.
QString phraseGroupCaption(Box box, int placeholder);

} // namespace lumetra::report
