#pragma once
/// \file
/// What both processing modules do with one central image: decode it, find the rings and turn
/// them into the exam's matrices with the fitted cone's geometry and the workstation's
/// calibration. No windows: the modules are thin entry points over this.

#include "Keratometer.h"
#include "RingDetector.h"

#include <lumetra_module.h>

#include <string>

namespace lumetra::processing {

/// Results of "ProcessaImagem" and "ProcessaEsfera" other than 1: the contract's refusal codes.
enum Result : int32_t {
    kOk = 1,
    kNotABitmap = LUMETRA_REFUSED_NOT_A_BITMAP,
    kWrongSize = LUMETRA_REFUSED_WRONG_SIZE,
    kNoRings = LUMETRA_REFUSED_NO_RINGS,
    kTooFewRings = LUMETRA_REFUSED_DAMAGED_RINGS,
    kNoCone = LUMETRA_REFUSED_NO_CONE,
    kBadArguments = LUMETRA_REFUSED_BAD_ARGUMENTS,
    kOutOfFocus = LUMETRA_REFUSED_OUT_OF_FOCUS,
};

struct Measurement
{
    sim::RingData rings;
    sim::Matrix power_D{};
    sim::ConeGeometry cone;
    double correctionFactor_mm = sim::kNominalCorrectionFactor_mm;
    int ringCount = 32;
};

/// The module file this code runs in (for the cone-data library beside the program).
std::string modulePath();

/// Reads the image stream and measures it. calibrationDir: the workstation's calibration
/// directory (Coef.txt inside is applied when present), or empty for none.
int32_t measure(TLumetraStream* image, const TInfosVK& info, const std::string& calibrationDir,
                Measurement& out);

/// One matrix line as the exam files hold it: ring positions 0..ringCount, each "00.00"
/// followed by one space.
std::string matrixLine(const std::array<double, sim::kColumns>& row, int ringCount);

} // namespace lumetra::processing
