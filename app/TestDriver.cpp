#include "TestDriver.h"

#include "ModuleLibrary.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace lumetra {

void scheduleTestDriver()
{
    if (!testSwitchesEnabled())
        return;
    const QString path = qEnvironmentVariable("LUMETRA_TEST_DRIVER");
    if (path.isEmpty())
        return;
    const QByteArray step = qEnvironmentVariable("LUMETRA_TEST_DRIVER_STEP").toUtf8();
    QTimer::singleShot(0, [path, step] {
        // Kept loaded for the rest of the run: the driver's timers and stack live in it.
        static ModuleLibrary driver(ModuleLibrary::Unload::Never);
        using Drive = void (*)(const char*);
        auto drive = driver.load(path) ? reinterpret_cast<Drive>(driver.resolve("lumetra_drive")) : nullptr;
        if (!drive) {
            std::fprintf(
                stderr, "lumetra: window driver %s not loaded: %s\n", qPrintable(path),
                qPrintable(driver.isLoaded() ? QStringLiteral("no lumetra_drive") : driver.errorText()));
            QCoreApplication::exit(3);
            return;
        }
        drive(step.constData());
    });
}

} // namespace lumetra
