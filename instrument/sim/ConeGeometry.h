#pragma once
/// \file
/// The Placido cone as the simulated instrument sees it: one light source per ring, given by
/// the cone-data library (sdk/lumetra_cone.h) as the axial distance of the ring's plane in
/// front of the corneal apex and its radius, in millimetres, for the fitted cone type at the
/// working distance.
///
/// Between the sources the cone's inner wall is a smooth surface of revolution; its profile is
/// a cubic spline through the sources in the continuous ring index u (u = r at ring r), so the
/// picture of the wall on the cornea is smooth too and a ring's centre stays where its source is.

#include <string>
#include <vector>

namespace lumetra::sim {

class ConeGeometry
{
public:
    ConeGeometry() = default;
    /// axial_mm[r-1], radial_mm[r-1]: source of ring r (r = 1..N). Needs at least three rings
    /// with the axial distance falling and the radius rising outwards.
    ConeGeometry(std::vector<double> axial_mm, std::vector<double> radial_mm);

    bool valid() const { return m_valid; }
    int ringCount() const { return int(m_axial.size()); }
    double axial_mm(int ring) const { return m_axial[size_t(ring - 1)]; }
    double radial_mm(int ring) const { return m_radial[size_t(ring - 1)]; }

    /// Axial distance and radius of the wall at continuous ring index u; beyond the first and
    /// last ring the wall continues straight.
    void wallAt(double u, double& axial_mm, double& radial_mm) const;

    /// The same wall on the unit interval [k, k + 1] (k = 0..N) as cubics in b = u - k:
    /// axial = axial[0] + axial[1] b + axial[2] b^2 + axial[3] b^3, likewise radial. k = 0 and
    /// k = N are the straight continuations beyond the first and the last ring.
    void wallPolynomial(int k, double axial[4], double radial[4]) const;

    /// The same cone moved along the axis by delta_mm (a positive value moves it away from the
    /// eye): an eye held off the working distance.
    ConeGeometry shifted(double delta_mm) const;

private:
    struct Spline
    {
        std::vector<double> y, y2; // values at u = 1..N and second derivatives
        double eval(double u) const;
        double slope(double u) const;
        void build(const std::vector<double>& values);
        void polynomial(int k, double c[4]) const;
    };
    std::vector<double> m_axial, m_radial;
    Spline m_axialSpline, m_radialSpline;
    bool m_valid = false;
};

/// Loads the cone geometry from the cone-data library (the file path of ViruZere.so) for a cone
/// type ("1".."4") and working distance. False, with a reason, when the library or its entry
/// cannot be used or it gives no usable geometry. At most maxRings rings are kept.
bool loadConeGeometry(const std::string& libraryPath, const std::string& coneType, double z0_mm, int maxRings,
                      ConeGeometry& cone, std::string* error = nullptr);

/// Where the cone-data library lies for a module at modulePath: beside the program, which is
/// the module's parent directory on a workstation, or the directory of the running executable.
std::string findConeLibrary(const std::string& modulePath);

} // namespace lumetra::sim
