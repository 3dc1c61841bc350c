#include "UBScreenConfig.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumetra {

void TBScreenResolution::ReadScreenSize()
{
    m_screenWidth = 0;
    m_screenHeight = 0;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_screenWidth = screen->size().width();
        m_screenHeight = screen->size().height();
    }
}

void TBScreenResolution::SetRequestedSize(int width, int height)
{
    m_requestedWidth = width;
    m_requestedHeight = height;
}

} // namespace lumetra
