#include "Spline.h"

#include <cmath>

namespace lumetra {

void spline(const double* x, const double* y, int n, double yp1, double ypn, double* y2, double* u)
{
    if (n < 2)
        throw SplineError("spline needs two points");
    if (yp1 > kNaturalSplineSlope) {
        y2[0] = u[0] = 0.0;
    } else {
        y2[0] = -0.5;
        u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
    }
    for (int i = 1; i < n - 1; ++i) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    double qn = 0.0, un = 0.0;
    if (ypn <= kNaturalSplineSlope) {
        qn = 0.5;
        un = (3.0 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    // A division by a zero interval shows up here as inf or NaN.
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(y2[k]))
            throw SplineError("spline: equal abscissae or values that are not finite");
}

double splint(const double* xa, const double* ya, const double* y2a, int n, double x)
{
    int klo = 0, khi = n - 1;
    while (khi - klo > 1) {
        const int k = (khi + klo) >> 1;
        if (xa[k] > x)
            khi = k;
        else
            klo = k;
    }
    const double h = xa[khi] - xa[klo];
    if (h == 0.0)
        throw SplineError("pause in routine splint\nbad XA input");
    const double a = (xa[khi] - x) / h;
    const double b = (x - xa[klo]) / h;
    return a * ya[klo] + b * ya[khi] +
           ((a * a * a - a) * y2a[klo] + (b * b * b - b) * y2a[khi]) * (h * h) / 6.0;
}

} // namespace lumetra
