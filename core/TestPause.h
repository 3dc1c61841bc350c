#pragma once
/// \file
/// Stopping points for the tests that kill a process in the middle of its work. Only under the
/// test marker (LUMETRA_TEST_MARKER=1) and when LUMETRA_TEST_PAUSE names the point does the
/// process stop there: it writes "lumetra: pausa <ponto>" and its process id to stderr and
/// sleeps until it is killed. Anywhere else the call costs one environment look-up.

namespace lumetra {

/// Pauses for ever at `point` when the test switch names it (see the file comment).
void testPausePoint(const char* point);

} // namespace lumetra
