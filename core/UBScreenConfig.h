#pragma once
/// \file
/// TBScreenResolution: the screen size found at start and the size the program asks for. The
/// display mode is never changed: the apply and restore calls only keep the bookkeeping.

namespace lumetra {

class TBScreenResolution
{
public:
    /// Stores the primary screen's size (QScreen); 0 × 0 when no QGuiApplication or no screen exists.
    void ReadScreenSize();
    /// The main window asks for 800 × 600.
    void SetRequestedSize(int width, int height);
    /// Leaves the display mode as it is.
    void ApplyRequestedSize() {}
    /// Leaves the display mode as it is.
    void RestoreScreenSize() {}

    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }
    int requestedWidth() const { return m_requestedWidth; }
    int requestedHeight() const { return m_requestedHeight; }

private:
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
};

} // namespace lumetra
