#pragma once
// One QApplication per test process, created on first use (windows offscreen, as lumetra_test sets).

#include <QApplication>

inline QApplication& testApp()
{
    static int argc = 1;
    static char name[] = "lumetra-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}
