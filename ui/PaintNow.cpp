#include "PaintNow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace lumetra {

void showAndPaintNow(QWidget& window, int timeout_ms)
{
    window.show();
    window.raise();
    QElapsedTimer waited;
    waited.start();
    QWindow* handle = window.windowHandle();
    while (handle && !handle->isExposed() && waited.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        if (!handle->isExposed())
            QThread::msleep(2);
    }
    paintNow(window);
}

void paintNow(QWidget& window)
{
    if (!window.isVisible())
        return;
    window.repaint();
    // Lets the window system take the new picture; user input waits for the loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace lumetra
