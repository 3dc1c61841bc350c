// Captura.so: the simulated instrument's capture of one eye or one calibration sphere.
#include "CaptureSession.h"

#include "ModuleInfo.h"
#include "TextCodec.h"

#include <QWidget>

using namespace lumetra;
using namespace lumetra::capture;

/// With a window: shows the capture window over it; Cancel leaves both streams empty. Without
/// one (null): captures at once. A model eye or cone that cannot be used is reported (a message
/// over the window, or standard error) and leaves the streams empty.
LUMETRA_EXPORT int32_t Digitalizar(TLumetraWindow window, TLumetraStream* central, TLumetraStream* lateral,
                                   int32_t selector, const TInfosVK* info, const char* caption)
{
    if (!central || !info)
        return 0;
    const QString title = fromWin1252(caption);
    CaptureSetup setup;
    QString error;
    if (!prepareCapture(*info, selector, title, setup, &error)) {
        reportFailure(window, "Captura", error);
        return 0;
    }
    if (window && !runCaptureDialog(static_cast<QWidget*>(window), title, setup, *info, 1))
        return 0;
    const Frame frame = renderFrame(setup, freshSeed());
    if (!writeStream(central, frame.centralBmp))
        return 0;
    if (lateral)
        writeStream(lateral, frame.lateralBmp);
    return 0;
}
LUMETRA_CHECK_ENTRY(Digitalizar, TDigitalizarFn);

/// The name the about window shows, and what the module does.
LUMETRA_EXPORT int32_t Info(TLumetraStream* output)
{
    return lumetra::sim::writeModuleInfo(
        output, QStringLiteral("Captura simulada"),
        QStringLiteral("Imagem central e lateral de um olho modelo ou de uma esfera de calibração"));
}
LUMETRA_CHECK_ENTRY(Info, TInfoFn);
