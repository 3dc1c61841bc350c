#pragma once
/// \file
/// The window driver of the end-to-end tests. Under the test marker only, LUMETRA_TEST_DRIVER
/// names a library exporting
///
///     extern "C" void lumetra_drive(const char* step);
///
/// which the program calls once from its event loop after the main window is shown, with
/// LUMETRA_TEST_DRIVER_STEP. The driver then works the windows as a user would (input events,
/// from the same event loops the windows run) and ends the program itself. Without the marker
/// the variable is ignored: an installed workstation never loads code named by its environment.

namespace lumetra {

/// Schedules the driver when the test marker and LUMETRA_TEST_DRIVER are set; nothing otherwise.
/// A driver that cannot be loaded ends the program with exit code 3 and says why on stderr.
void scheduleTestDriver();

} // namespace lumetra
