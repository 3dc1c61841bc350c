#pragma once
/// \file
/// The calibration fit against the four reference spheres, and the two files it lives on: the
/// sphere files (Calibração/1.txt .. 4.txt, written by the processing module's
/// "ProcessaEsfera") and the coefficient file Coef.txt that the processing module applies.
///
/// Sphere file: line 1 the sphere's reference radius in mm, then one line per ring (ring 1
/// first) with the ring's mean axial radius in mm as the instrument measured it without the
/// current calibration. Either decimal separator; CR LF or LF; blank lines at the end ignored.
///
/// Coef.txt: 2 x RingCount lines, ring 1's intercept a then its slope b, then ring 2's, ...;
/// the corrected radius of ring r is R = a_r + b_r x R_measured. Written with "." and CR LF.
///
/// One function fits and checks; the calibration window, lumetra-cli calibrate and the
/// simulated instrument's pipeline all call it, so they cannot disagree on what a good
/// calibration is.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace lumetra {

inline constexpr int kCalibrationSphereCount = 4;
/// Nominal radii of the calibrator's spheres, mm, sphere 1 first.
inline constexpr std::array<double, kCalibrationSphereCount> kCalibrationSphereRadii_mm = {7.73, 8.05, 8.34,
                                                                                           8.91};
/// The sphere's radius as the window shows it and hands it to the modules: "7.73".
QString calibrationSphereText(int sphere);

/// Limits of a calibration the instrument can be trusted with.
inline constexpr double kReferenceTolerance_mm = 0.005;   ///< line 1 against the nominal radius
inline constexpr double kMaxUncalibratedDeviation = 0.05; ///< |measured - reference| / reference
inline constexpr double kMaxResidual_mm = 0.01;           ///< per ring, largest of the four points
inline constexpr double kMinSlope = 0.8;
inline constexpr double kMaxSlope = 1.25;

/// A number with "." or "," as decimal separator (one at most, no grouping), surrounding
/// blanks allowed; nullopt for anything else, infinities and NaN included.
std::optional<double> parseCalibrationNumber(const QString& text);

/// One parsed sphere file.
struct SphereMeasurement
{
    double reference_mm = 0.0;
    std::vector<double> ringRadii_mm; ///< index r - 1 for ring r
};

/// Parses a sphere file's bytes. False with a Portuguese reason naming fileName and the line.
bool parseSphereFile(const QByteArray& text, const QString& fileName, SphereMeasurement& out, QString* error);

struct RingFit
{
    double a = 0.0;           ///< intercept, mm
    double b = 0.0;           ///< slope
    double residual_mm = 0.0; ///< largest |reference - (a + b x measured)| of the four spheres
};

struct CalibrationFit
{
    bool ok = false;
    /// Portuguese reason of a failure, naming the ring and the sphere (or file) at fault.
    QString error;
    std::vector<RingFit> rings; ///< ringCount entries when ok
};

/// Fits, for each ring 1..ringCount, the least-squares line reference = a + b x measured through
/// the four spheres (centred form: b = Sxy / Sxx about the means), and checks it:
/// each file has at least ringCount ring lines; line 1 is its sphere's nominal radius within
/// kReferenceTolerance_mm; every ring's measured radius grows from sphere to sphere; each
/// measured radius is within kMaxUncalibratedDeviation of its reference; the residual is at most
/// kMaxResidual_mm; the slope lies in [kMinSlope, kMaxSlope]; a and b are finite. Lines beyond
/// ringCount are ignored. The first failing check ends the fit (ok false, no rings).
CalibrationFit fitCalibration(const std::array<SphereMeasurement, kCalibrationSphereCount>& spheres,
                              int ringCount);

/// Coef.txt's text for the rings: a and b in the shortest form of up to 15 significant digits.
QByteArray formatCoefficients(const std::vector<RingFit>& rings);
/// Parses Coef.txt (either separator). False with a reason when a line is not a number or the
/// count is odd.
bool parseCoefficients(const QByteArray& text, std::vector<RingFit>& rings, QString* error);

/// What a workstation's Coef.txt is fit for, checked as fitCalibration checks its own results.
struct CoefficientFileCheck
{
    enum class State {
        Ok,      ///< applied by the processing module
        Missing, ///< never calibrated: exams are measured uncalibrated
        Bad,     ///< damaged: no exam may be measured with it
    };
    State state = State::Ok;
    QString message; ///< Portuguese, names the file (empty when Ok)
};
/// Checks calibrationDir/Coef.txt: a regular, readable file of exactly 2 x ringCount numbers,
/// each finite, every slope within [kMinSlope, kMaxSlope] (a ring written 0 and 0 is one the
/// calibration left uncalibrated).
CoefficientFileCheck checkCoefficientFile(const QString& calibrationDir, int ringCount);

inline const QString kCoefficientFileName = QStringLiteral("Coef.txt");
inline const QString kPreviousCoefficientFileName = QStringLiteral("Coef.anterior.txt");
/// "1.txt" .. "4.txt".
QString sphereFileName(int sphere);

/// Writes Coef.txt into calibrationDir, replacing it only once the new text is complete on
/// disk; an existing Coef.txt is kept as Coef.anterior.txt first. False with a reason (the
/// previous Coef.txt is then still in place).
bool saveCoefficients(const QString& calibrationDir, const std::vector<RingFit>& rings, QString* error);
/// Puts Coef.anterior.txt back as Coef.txt (or removes Coef.txt when there was none before):
/// for a calibration whose date could not be recorded.
bool restorePreviousCoefficients(const QString& calibrationDir, bool hadPrevious);

/// What the new calibration changes: for each ring, the power (337.5 / R, dioptres) a sphere of
/// radius_mm reads under the new coefficients (radius_mm itself) minus what it read under the
/// old ones; mean, least and greatest over the rings. oldRings empty, or a ring's a and b both
/// 0: that ring was uncalibrated (R = R_measured), as the processing module applies it.
struct PowerChange
{
    double mean_D = 0.0, min_D = 0.0, max_D = 0.0;
};
PowerChange predictedPowerChange(const std::vector<RingFit>& oldRings, const std::vector<RingFit>& newRings,
                                 double radius_mm);

} // namespace lumetra
