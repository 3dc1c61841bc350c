#include "TestDriver.h"

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <dlfcn.h>

namespace lumetra {

void scheduleTestDriver()
{
    if (!testSwitchesEnabled())
        return;
    const QByteArray path = QFile::encodeName(qEnvironmentVariable("LUMETRA_TEST_DRIVER"));
    if (path.isEmpty())
        return;
    const QByteArray step = qEnvironmentVariable("LUMETRA_TEST_DRIVER_STEP").toUtf8();
    QTimer::singleShot(0, [path, step] {
        // Kept loaded for the rest of the run: the driver's timers and stack live in it.
        void* handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        using Drive = void (*)(const char*);
        auto drive = handle ? reinterpret_cast<Drive>(::dlsym(handle, "lumetra_drive")) : nullptr;
        if (!drive) {
            std::fprintf(stderr, "lumetra: window driver %s not loaded: %s\n", path.constData(), ::dlerror());
            QCoreApplication::exit(3);
            return;
        }
        drive(step.constData());
    });
}

} // namespace lumetra
