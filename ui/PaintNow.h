#pragma once
/// \file
/// Painting a window while the caller keeps the event loop blocked (the splash between start-up
/// steps, the wait window before a module call). Under a window manager a newly shown window is
/// exposed only after the manager has framed and mapped it; a repaint before that is lost, and
/// the window stays a black box until the loop runs again.

class QWidget;

namespace lumetra {

/// Shows and raises the window, waits until the window system has exposed it (at most
/// timeout_ms, processing no user input meanwhile), then paints it and hands the picture over.
void showAndPaintNow(QWidget& window, int timeout_ms = 2000);

/// Paints a shown window now and hands the picture to the window system.
void paintNow(QWidget& window);

} // namespace lumetra
