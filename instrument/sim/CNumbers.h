#pragma once
/// \file
/// Numbers in module text (sphere files, orthokeratology summaries, captions, calibration and
/// model-eye files) are written with "." and read with either separator, whatever the
/// workstation's locale: once Qt is up the C library follows the regional settings, and under
/// pt_BR.UTF-8 strtod and printf would take and give a comma. These never consult the locale.

#include <string>

namespace lumetra::sim {

/// "7,73", "7.73" or " 7.73 " -> 7.73 (one optional sign, digits, one "." or ",", digits, an
/// optional exponent; blanks around it); false for anything else, and for infinities and NaN.
bool parseNumber(const std::string& text, double& value);

/// value with exactly `decimals` decimals and "." ("-0.50", "7.730000").
std::string formatFixed(double value, int decimals);

} // namespace lumetra::sim
