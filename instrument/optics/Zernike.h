#pragma once
/// \file
/// Zernike polynomials in the OSA/ANSI standard (Z80.28): single index j = (n(n + 2) + m) / 2,
/// normalised so that each has unit variance over the unit disc (the mean of Z_j · Z_k over the
/// disc is δ_jk), cos(mθ) for m ≥ 0 and sin(|m|θ) for m < 0, θ counter-clockwise from +x.
/// Coefficients are in the unit of the fitted function (µm here) and each one is that term's RMS.

#include <functional>
#include <vector>

namespace lumetra::optics {

constexpr int kZernikeOrder = 6;
constexpr int kZernikeTerms = (kZernikeOrder + 1) * (kZernikeOrder + 2) / 2; ///< j = 0..27

struct ZernikeIndex
{
    int n = 0;
    int m = 0;
};
ZernikeIndex zernikeIndex(int j);
int zernikeJ(int n, int m);
/// Z_j at polar coordinates on the unit disc.
double zernike(int j, double rho, double theta);

/// Quadrature of the unit disc: Gauss–Legendre in ρ (with the weight ρ) times equally spaced
/// angles. With the default sizes it integrates every product of two polynomials up to order 6
/// exactly, so the polynomials are orthonormal on it to rounding.
struct DiscQuadrature
{
    std::vector<double> rho, theta, weight; ///< weights sum to 1 (mean over the disc)

    static DiscQuadrature make(int radialNodes = 24, int angles = 96);
};

/// Weighted least-squares fit of the terms j = 0..terms−1 to samples f at the quadrature points;
/// points where \p use is false (missing data) are left out. Empty when the system is singular.
std::vector<double> fitZernike(const DiscQuadrature& q, const std::vector<double>& f,
                               const std::vector<bool>& use, int terms = kZernikeTerms);

/// Sum of the terms at a point of the unit disc, skipping j where \p include(j) is false.
double zernikeSum(const std::vector<double>& c, double rho, double theta,
                  const std::function<bool(int)>& include = {});

/// Mean over the disc of Z_j · Z_k on the quadrature (the Gram matrix), terms × terms.
std::vector<double> zernikeGram(const DiscQuadrature& q, int terms = kZernikeTerms);

} // namespace lumetra::optics
