#pragma once
/// \file
/// Cubic spline with prescribed end slopes (the classic tridiagonal scheme) and its
/// evaluation by bisection. Abscissae must increase; values beyond the last knot continue the
/// last interval's cubic.

#include <stdexcept>

namespace lumetra {

/// Raised for input the spline cannot handle (equal abscissae, values that are not finite).
class SplineError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// An end slope above this selects the natural end (second derivative 0).
constexpr double kNaturalSplineSlope = 0.99e30;

/// Second derivatives y2[0..n-1] of the spline through (x[i], y[i]) with first derivatives
/// yp1 at x[0] and ypn at x[n-1]; u is scratch of n values. n >= 2. Throws SplineError.
void spline(const double* x, const double* y, int n, double yp1, double ypn, double* y2, double* u);
/// The spline's value at x. Throws SplineError("pause in routine splint\nbad XA input") for a
/// zero interval width.
double splint(const double* xa, const double* ya, const double* y2a, int n, double x);

} // namespace lumetra
