// A program that obeys the single-instance rule exactly as lumetra does, for the multi-process
// tests: prints "primary" and then "raised" for every raise request (it ends when killed or
// after 20 s), or prints "secondary" and ends when another instance runs.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    lumetra::SingleInstance instance(lumetra::SingleInstance::instanceKey(QStringLiteral("VK1200PXR")));
    if (!instance.becomePrimary()) {
        std::printf("secondary\n");
        return 3;
    }
    QObject::connect(&instance, &lumetra::SingleInstance::raiseRequested, &app, [] {
        std::printf("raised\n");
        std::fflush(stdout);
    });
    std::printf("primary\n");
    std::fflush(stdout);
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(2); });
    return app.exec();
}
