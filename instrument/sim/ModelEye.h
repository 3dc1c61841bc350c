#pragma once
/// \file
/// The model eye of the simulated instrument: an anterior corneal surface with its known truth,
/// and what else the camera sees of the eye (pupil, lids, image quality).
///
/// Frame: millimetres, seen by the examiner facing the patient; x to the examiner's right, y up,
/// the instrument axis through (0, 0). Axes are degrees counter-clockwise from the examiner's
/// right, the same rule for both eyes. Sag S(x, y) is the depth of the surface behind the plane
/// of the apex (positive into the eye).

#include "CNumbers.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetra::sim {

struct Keratoconus
{
    bool present = false;
    double x_mm = 0.0, y_mm = -1.0; ///< centre of the cone
    double height_um = 0.0;         ///< protrusion towards the examiner
    double width_mm = 1.0;          ///< standard deviation of the Gaussian bump
};

/// One plane wave of a tear film's ripple: amplitude weight x sin(kx x + ky y + phase), x and y
/// in mm; the waves of one seed have unit RMS together.
struct TearWave
{
    double kx, ky, phase, weight;
};

/// The tear film's waves of a seed (ModelEye::tearFilmSeed), as ModelEye::sag sums them.
std::vector<TearWave> tearFilmWaves(uint32_t seed);

struct ModelEye
{
    double r1_mm = 7.8;  ///< steep apical radius
    double r2_mm = 7.8;  ///< flat apical radius
    double axis_deg = 0; ///< steep meridian, 0..179
    double q = 0.0;      ///< asphericity (conic constant), 0 = sphere/toric
    double dx_mm = 0.0;  ///< apex decentration from the instrument axis
    double dy_mm = 0.0;
    Keratoconus keratoconus;
    double tearFilm_um = 0.0;  ///< amplitude (RMS) of tear-film irregularity
    uint32_t tearFilmSeed = 1; ///< the irregularity pattern belongs to the eye, not the frame
    double limbusRadius_mm = 5.9;
    double pupilRadius_mm = 1.75;
    double upperLid_mm = 0.0; ///< lid margin height above the apex on the vertical; 0 = open eye
    double lowerLid_mm = 0.0; ///< lid margin depth below the apex; 0 = open eye
    double noise_grey = 0.0;  ///< standard deviation of camera noise, grey levels
    double defocus_px = 0.9;  ///< Gaussian blur of the optics, standard deviation in pixels (0.9: in focus)
    /// The eye held this far behind the working distance. The distance is the vertex's (see
    /// vertexLift_mm): the operator aligns the eye on the corneal reflex.
    double distanceError_mm = 0.0;

    /// A reference sphere of the calibrator.
    static ModelEye sphere(double radius_mm);
    /// An eye with the given apical radii, steep axis and asphericity, the rest as by default.
    static ModelEye toric(double r1_mm, double r2_mm, double axis_deg = 0, double q = 0);

    /// Sag and its gradient at (x, y); false outside the surface (beyond the limbus or where
    /// the conic has no real value).
    bool sag(double x_mm, double y_mm, double& s_mm) const;
    bool gradient(double x_mm, double y_mm, double& sx, double& sy) const;

    /// The corneal vertex (mm): the point near the apex whose normal is the instrument axis,
    /// where the corneal reflex lies. The apex itself on a regular cornea.
    void vertex(double& x_mm, double& y_mm) const;
    /// How far the vertex stands in front of the apex plane (mm; a keratoconus at the apex
    /// lifts it by up to its height). The operator focuses on the vertex, so this is how much
    /// further back the eye sits than its apex plane suggests.
    double vertexLift_mm() const;

    /// Exact axial (sagittal) power of the base surface along a principal meridian at
    /// semi-chord h from the apex: 337.5 / sqrt(R^2 - Q h^2).
    double principalAxialPower_D(bool steep, double h_mm) const;
};

/// Keratometry a perfect instrument would report for the base surface over a zone of
/// semi-diameter zone_mm sampled every pixelSize_mm (the mean axial power of the samples
/// 0..zone on the principal meridians): the truth the pipeline is measured against. For a
/// sphere or a toric without asphericity it is 337.5 / R1 and 337.5 / R2.
struct TrueKeratometry
{
    double k1_D = 0, k2_D = 0; ///< steep and flat
    int steepAxis_deg = 0;
};
TrueKeratometry trueKeratometry(const ModelEye& eye, double zone_mm, double pixelSize_mm);

/// The simulated keratometry of the whole surface (a keratoconus included) about the point
/// (cx, cy) mm, as a perfect instrument measuring from there with the report's rule would give
/// it: per direction the mean axial power 337.5 sin(normal angle) / h over 0..zone_mm in steps
/// of step_mm, averaged with the opposite direction; the steepest pair and its perpendicular.
TrueKeratometry surfaceKeratometry(const ModelEye& eye, double cx_mm, double cy_mm, double zone_mm = 1.5,
                                   double step_mm = 0.02);

/// Reads one eye from a model-eye file, given a lookup of "section", "key" -> text (empty
/// optional when the key is absent). Numbers take "." or "," as decimal separator. Keys of the
/// section [INSTRUMENTO] (RUIDO, DESFOCO, DESVIO_Z0) apply to every eye and may be overridden
/// per eye. False with a reason for a value that is not a number or out of range.
using IniLookup =
    std::function<std::optional<std::string>(const std::string& section, const std::string& key)>;
bool readModelEye(const IniLookup& lookup, const std::string& section, ModelEye& eye, std::string* error);
/// Applies only the [INSTRUMENTO] keys (used for the calibration spheres).
bool readInstrumentKeys(const IniLookup& lookup, ModelEye& eye, std::string* error);

} // namespace lumetra::sim
