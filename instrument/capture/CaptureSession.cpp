#include "CaptureSession.h"

#include "Bmp.h"
#include "IniFile.h"
#include "ModelEyeFile.h"
#include "Renderer.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>

namespace lumetra::capture {

QString moduleDir()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleDir), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}

namespace {

QString modelEyeFile()
{
    const QString overridden = qEnvironmentVariable("LUMETRA_OLHO_MODELO");
    if (!overridden.isEmpty())
        return overridden;
    const QDir dir(moduleDir());
    const IniFile settings(dir.absoluteFilePath(QStringLiteral("Captura.ini")));
    const QString name = settings.readString(QStringLiteral("CAPTURA"), QStringLiteral("OLHO_MODELO"),
                                             QStringLiteral("OlhoModelo.ini"));
    return QFileInfo(name).isAbsolute() ? name : dir.absoluteFilePath(name);
}

bool sphereRadius(const QString& caption, double& radius)
{
    const qsizetype open = caption.lastIndexOf(u'(');
    const qsizetype close = caption.lastIndexOf(u')');
    if (open < 0 || close <= open)
        return false;
    return sim::parseNumber(caption.mid(open + 1, close - open - 1).toStdString(), radius) && radius >= 4.0 &&
           radius <= 15.0;
}

} // namespace

bool prepareCapture(const TInfosVK& info, int32_t selector, const QString& caption, CaptureSetup& setup,
                    QString* error)
{
    const QString file = modelEyeFile();
    if (selector == LUMETRA_CALIBRATION_SPHERE) {
        double radius = 0.0;
        if (!sphereRadius(caption, radius)) {
            if (error)
                *error =
                    QStringLiteral("Raio da esfera de calibração não reconhecido em \"%1\"").arg(caption);
            return false;
        }
        if (!sim::loadSphere(file, radius, setup.eye, error))
            return false;
    } else if (selector == LUMETRA_EYE_LEFT || selector == LUMETRA_EYE_RIGHT) {
        if (!sim::loadModelEye(file,
                               selector == LUMETRA_EYE_RIGHT ? QStringLiteral("OD") : QStringLiteral("OS"),
                               setup.eye, error))
            return false;
    } else {
        if (error)
            *error = QStringLiteral("Seletor de captura inválido: %1").arg(selector);
        return false;
    }
    setup.rightEye = selector != LUMETRA_EYE_LEFT;
    setup.correctionFactor_mm = sim::correctionFactorOr(info.CorrectionFactor);
    const int rings = info.RingCount == 16 ? 16 : 32;
    std::string reason;
    const std::string cone = info.ConeType ? info.ConeType : "";
    const std::string library = sim::findConeLibrary(moduleDir().toStdString() + "/Captura.so");
    if (!sim::loadConeGeometry(library, cone, info.Z0, rings, setup.cone, &reason)) {
        if (error)
            *error = QStringLiteral("Dados do cone indisponíveis: %1").arg(QString::fromStdString(reason));
        return false;
    }
    return true;
}

Frame renderFrame(const CaptureSetup& setup, uint32_t noiseSeed)
{
    sim::RenderOptions options;
    options.correctionFactor_mm = setup.correctionFactor_mm;
    options.noiseSeed = noiseSeed;
    Frame frame;
    frame.centralBmp = sim::encodeBmp(sim::renderCentral(setup.eye, setup.cone, options));
    frame.lateralBmp = sim::encodeBmp(sim::renderLateral(setup.eye, setup.rightEye, options));
    return frame;
}

sim::GrayImage renderPreview(const CaptureSetup& setup, uint32_t noiseSeed)
{
    sim::RenderOptions options;
    options.correctionFactor_mm = setup.correctionFactor_mm;
    options.noiseSeed = noiseSeed;
    options.supersampling = 1;
    return sim::renderCentral(setup.eye, setup.cone, options);
}

uint32_t freshSeed()
{
    // Tests that measure the spread under noise pick their frames' noise, so that a run
    // reproduces exactly; a real session always gets new noise.
    bool fixed = false;
    const uint32_t chosen = qEnvironmentVariable("LUMETRA_SEMENTE_RUIDO").toUInt(&fixed);
    if (fixed)
        return chosen;
    static std::atomic<uint32_t> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seq{uint32_t(now), uint32_t(now >> 32), counter.fetch_add(1), std::random_device{}()};
    uint32_t seed;
    seq.generate(&seed, &seed + 1);
    return seed;
}

void reportFailure(TLumetraWindow window, const char* module, const QString& text)
{
    if (window)
        QMessageBox::warning(static_cast<QWidget*>(window), QStringLiteral("Digitalização"), text);
    else
        std::fprintf(stderr, "%s: %s\n", module, qUtf8Printable(text));
}

bool writeStream(TLumetraStream* stream, const std::vector<uint8_t>& bytes)
{
    if (!stream || !stream->Write)
        return false;
    return stream->Write(stream, bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
}

} // namespace lumetra::capture
