// Ends a program while aberrometry windows are open, the way the host may: the caller's window
// destroyed first, the application quitting with the windows up, or a caller never destroyed.
// Exit code 0 means the program ended cleanly.
//
//   aberrometry_end_driver MODULE.so caller-first|at-quit|leaked-caller

#include "ModelEyeExams.h"

#include "ModuleStream.h"
#include "UBAberrometriaDLL.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

using namespace lumetra;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const optics::test::MeasuredEye eye = optics::test::measure(optics::test::normalEye());
    if (!eye.ok)
        return 3;
    UBAberrometriaDLL& module = UBAberrometriaDLL::shared();
    if (!module.bind(QString::fromLocal8Bit(argv[1])))
        return 4;
    const TInfosVK info = optics::test::deviceInfo(eye);
    auto* caller = new QWidget;
    caller->show();
    for (int i = 0; i < 2; ++i) {
        ModuleStream dados;
        dados.writeLines(optics::test::patientLines());
        if (!module.ProcessaAberrometria(caller, optics::test::rows(eye.exam.m),
                                         optics::test::rows(eye.exam.d), eye.exam.aneis.data(), info, dados))
            return 5;
    }
    const char* mode = argv[2];
    QTimer::singleShot(300, [&] {
        if (std::strcmp(mode, "caller-first") == 0)
            delete caller;
        QTimer::singleShot(200, &app, &QApplication::quit);
    });
    const int rc = app.exec();
    if (std::strcmp(mode, "at-quit") == 0)
        delete caller;
    // leaked-caller: the caller (and so its windows) outlive the application object.
    std::printf("windows left: %d\n", int(QApplication::topLevelWidgets().size()));
    return rc;
}
