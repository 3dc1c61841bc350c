#pragma once
// One application per test process, created on first use (windows offscreen, as lumetra_test
// sets). It is the program's own application class, so an exception escaping an event handler
// reaches the general error handler as in the program.

#include "ErrorHandler.h"

#include <QApplication>

inline QApplication& testApp()
{
    static int argc = 1;
    static char name[] = "lumetra-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new lumetra::TBApplication(argc, argv);
    return *app;
}
