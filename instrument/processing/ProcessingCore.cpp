#include "ProcessingCore.h"

#include "Bmp.h"
#include "UBExamFiles.h"

#include <dlfcn.h>

#include <vector>

namespace lumetra::processing {

std::string modulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&modulePath), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

namespace {

// The host's GUI code may return with the upper halves of the AVX registers in use; the SSE
// and libm code of the measurement would then pay a state transition on many processors. One
// vzeroupper on entry (only where the processor has AVX) leaves them clean.
void cleanVectorState()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

} // namespace

int32_t measure(TLumetraStream* image, const TInfosVK& info, const std::string& calibrationDir,
                Measurement& out)
{
    cleanVectorState();
    if (!image || !image->Size || !image->Read || !image->Seek)
        return kBadArguments;
    const int64_t size = image->Size(image);
    if (size <= 0 || size > (int64_t(64) << 20))
        return kNotABitmap;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    image->Seek(image, 0);
    if (image->Read(image, bytes.data(), size) != size)
        return kNotABitmap;
    sim::GrayImage frame;
    if (!sim::decodeBmp(bytes.data(), bytes.size(), frame))
        return kNotABitmap;

    out.ringCount = info.RingCount == 16 ? 16 : 32;
    out.correctionFactor_mm = sim::correctionFactorOr(info.CorrectionFactor);
    const std::string coneType = info.ConeType ? info.ConeType : "";
    if (!sim::loadConeGeometry(sim::findConeLibrary(modulePath()), coneType, info.Z0, out.ringCount,
                               out.cone))
        return kNoCone;

    sim::DetectorOptions options;
    options.maxRings = std::min(out.ringCount, out.cone.ringCount());
    options.firstRingRatio = sim::firstRingRatio(out.cone);
    options.outerRingRatio = sim::outerRingRatio(out.cone, options.maxRings);
    switch (sim::detectRings(frame, options, out.rings)) {
    case sim::DetectStatus::Ok:
        break;
    case sim::DetectStatus::WrongSize:
        return kWrongSize;
    case sim::DetectStatus::NoRings:
        return kNoRings;
    case sim::DetectStatus::TooFewRings:
        return kTooFewRings;
    case sim::DetectStatus::OutOfFocus:
        return kOutOfFocus;
    }

    sim::measureRingsFromTheirOwnCentres(out.rings, out.cone, out.correctionFactor_mm);

    // A calibration file that cannot be read is not applied in part: the exam is measured as
    // the uncalibrated instrument sees it.
    sim::RingCalibration calibration;
    if (!calibrationDir.empty() && !sim::readCalibration(calibrationDir + "/Coef.txt", calibration))
        calibration = {};
    sim::computePowers(out.rings, out.cone, out.correctionFactor_mm, calibration, out.power_D);
    return kOk;
}

std::string matrixLine(const std::array<double, sim::kColumns>& row, int ringCount)
{
    std::string line;
    for (int j = 0; j <= ringCount && j < sim::kColumns; ++j)
        line += formatMatrixValue(row[size_t(j)]).toStdString() + " ";
    return line;
}

} // namespace lumetra::processing
