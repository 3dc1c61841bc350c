#pragma once
/// \file
/// How the start-up sequence shows its progress: the splash window in the program, a recorder
/// in the tests.

namespace lumetra {

class StartupProgress
{
public:
    virtual ~StartupProgress() = default;
    /// Creates the splash if needed, shows it and paints it.
    virtual void showSplash() = 0;
    /// Shows the tick of step 1..4.
    virtual void showTick(int step) = 0;
    virtual void setProgress(int percent) = 0;
    virtual void advanceProgress(int percent) = 0;
    /// Paints the splash now: the steps block the event loop.
    virtual void repaintNow() = 0;
    virtual void closeSplash() = 0;
};

} // namespace lumetra
