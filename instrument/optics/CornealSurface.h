#pragma once
/// \file
/// The anterior corneal surface of one exam as a height field, for the optics that need the
/// cornea itself rather than its curvature: the tear layer under a rigid lens and the corneal
/// wavefront.
///
/// Frame: millimetres, examiner's view, x to the examiner's right, y up, origin at the exam's
/// centre (the corneal vertex of the capture). Sag is the depth behind the plane of the apex,
/// positive into the eye. Meridian i of the exam lies at the drawing angle (179 − i) mod 360
/// degrees, the convention of the map drawing.

#include "ExamTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace lumetra {
class ConeLibrary;
}

namespace lumetra::optics {

/// Keratometry of the central 3 mm, as the axial map reports it.
struct CentralKeratometry
{
    bool valid = false;
    double steepK_D = 0, flatK_D = 0;
    int steepAxis_deg = 0, flatAxis_deg = 90;
    double meanRadius_mm() const { return valid ? 337.5 / (0.5 * (steepK_D + flatK_D)) : 0.0; }
};

/// What the two modules take from the contract's arrays.
struct ExamGeometry
{
    TMatrizAngAnel matrizM{};
    TMatrizAngAnel matrizD{};
    TMatrizAng aneis{};
    double correctionFactor = 0.02; ///< mm per image unit
    double z0 = 60.0;
    QString coneType = QStringLiteral("4");
    int ringCount = 32;
};

class CornealSurface
{
public:
    static constexpr int kMeridians = 360;
    static constexpr int kSamples = 301;

    CornealSurface();

    /// The elevation of TBFuncoesMapas (map type 3, corneal slot) and the central keratometry
    /// of the axial type. Problems go to \p messages; a surface without data then comes back.
    static CornealSurface fromExam(const ExamGeometry& exam, const ConeLibrary* cone, QStringList& messages,
                                   CentralKeratometry* keratometry = nullptr);
    /// A surface sampled from a sag function (mm -> mm) every \p mmPerSample out to \p radius_mm.
    static CornealSurface fromFunction(const std::function<double(double x_mm, double y_mm)>& sag_mm,
                                       double radius_mm, double mmPerSample = 0.02);

    bool empty() const { return m_outer.empty() || m_maxOuter_mm <= 0.0; }
    double mmPerSample() const { return m_mmPerSample; }
    /// Radius out to which every meridian was measured (the smallest outer radius).
    double measuredRadius_mm() const { return m_minOuter_mm; }
    /// Radius of the sphere fitted to all measured points (least squares through the apex).
    double fittedSphereRadius_mm() const { return m_sphere_mm; }

    /// Sag at a point, mm. Beyond a meridian's data the surface goes on as the fitted sphere,
    /// joined to the last measured height; \p measured (when given) tells which it was.
    double sag_mm(double x_mm, double y_mm, bool* measured = nullptr) const;

    /// Sets meridian \p i, sample k to \p sag_um (tests and fromFunction); marks it measured.
    void setSample(int meridian, int sample, double sag_um);
    /// Recomputes the outer radii and the fitted sphere after setSample().
    void finish();

private:
    double meridianSag_mm(int meridian, double r_mm, bool& measured) const;

    double m_mmPerSample = 0.02;
    std::vector<double> m_sag_um; ///< [meridian * kSamples + k]
    std::vector<unsigned char> m_valid;
    std::vector<int> m_outer; ///< last valid sample per meridian, −1 when none
    double m_minOuter_mm = 0, m_maxOuter_mm = 0;
    double m_sphere_mm = 7.8;
};

/// Sag of a sphere of radius r_mm at semi-chord h_mm (the sphere's edge height beyond r).
double sphereSag_mm(double radius_mm, double h_mm);
/// Sag of a conic of apical radius R and asphericity Q (conic constant) at semi-chord h.
double conicSag_mm(double radius_mm, double q, double h_mm);

} // namespace lumetra::optics
