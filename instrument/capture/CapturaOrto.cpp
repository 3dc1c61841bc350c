// CapturaOrto.so: the four captures of one eye of an orthokeratology exam.
#include "CaptureSession.h"

#include "ModuleInfo.h"
#include "TextCodec.h"

#include <QWidget>

using namespace lumetra;
using namespace lumetra::capture;

/// One capture window for the four captures (or none, headless); each capture is a new frame
/// of the same eye. Cancel leaves all eight streams empty.
LUMETRA_EXPORT int32_t Digitalizar(TLumetraWindow window, TLumetraStream* const* central,
                                   TLumetraStream* const* lateral, int32_t selector, const TInfosVK* info,
                                   const char* caption)
{
    if (!central || !info)
        return 0;
    const QString title = fromWin1252(caption);
    CaptureSetup setup;
    QString error;
    if (!prepareCapture(*info, selector, title, setup, &error)) {
        reportFailure(window, "CapturaOrto", error);
        return 0;
    }
    if (window &&
        !runCaptureDialog(static_cast<QWidget*>(window), title, setup, *info, LUMETRA_ORTHO_CAPTURES))
        return 0;
    for (int k = 0; k < LUMETRA_ORTHO_CAPTURES; ++k) {
        const Frame frame = renderFrame(setup, freshSeed());
        if (!central[k] || !writeStream(central[k], frame.centralBmp))
            return 0;
        if (lateral && lateral[k])
            writeStream(lateral[k], frame.lateralBmp);
    }
    return 0;
}
LUMETRA_CHECK_ENTRY(Digitalizar, TDigitalizarOrtoFn);

/// The name the about window shows, and what the module does.
LUMETRA_EXPORT int32_t Info(TLumetraStream* output)
{
    return lumetra::sim::writeModuleInfo(output, QStringLiteral("Captura simulada (orto)"),
                                         QStringLiteral("Quatro capturas por olho de um olho modelo"));
}
LUMETRA_CHECK_ENTRY(Info, TInfoFn);
