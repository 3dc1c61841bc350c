#pragma once
// What the X server and its window manager hold about a window: its caption as the window
// manager shows it, whether the manager has made it the active one, and whether it may be
// resized. Link with xcb (see
// tests/app/CMakeLists.txt).

#include <QGuiApplication>
#include <QString>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace lumetra::test {

inline xcb_connection_t* x11Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t x11Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

/// The bytes of a window property, empty when it is not set.
inline QByteArray x11Property(xcb_window_t window, const char* property, xcb_atom_t type)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, x11Atom(c, property), type, 0, 4096), nullptr);
    QByteArray bytes;
    if (reply)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

/// The caption the window manager shows (_NET_WM_NAME, else WM_NAME).
inline QString x11Caption(const QWidget& window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return {};
    const QByteArray utf8 =
        x11Property(xcb_window_t(window.winId()), "_NET_WM_NAME", x11Atom(c, "UTF8_STRING"));
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    return QString::fromLatin1(x11Property(xcb_window_t(window.winId()), "WM_NAME", XCB_ATOM_STRING));
}

/// True when the window manager reports the window as the active one (_NET_ACTIVE_WINDOW).
inline bool x11IsActive(const QWidget& window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray value = x11Property(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (value.size() < int(sizeof(xcb_window_t)))
        return false;
    xcb_window_t active = 0;
    memcpy(&active, value.constData(), sizeof active);
    return active == xcb_window_t(window.winId());
}

/// True when the window tells the window manager it cannot be resized: WM_NORMAL_HINTS with a
/// minimum and a maximum size, equal.
inline bool x11FixedSize(const QWidget& window)
{
    const QByteArray hints =
        x11Property(xcb_window_t(window.winId()), "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    // flags, x, y, width, height, min width, min height, max width, max height, ... (32 bits each)
    if (hints.size() < 9 * 4)
        return false;
    int32_t v[9];
    memcpy(v, hints.constData(), sizeof v);
    const uint32_t flags = uint32_t(v[0]);
    const bool minAndMax = (flags & 16u) && (flags & 32u); // PMinSize, PMaxSize
    return minAndMax && v[5] == v[7] && v[6] == v[8] && v[5] > 0;
}

} // namespace lumetra::test
