/*
 * Evaluates Zernike terms on the unit disc and fits them to sampled values by weighted least
 * squares. DiscQuadrature::make() supplies points whose weights average over the disc;
 * fitZernike() accumulates normal equations over the points in use and solves them, and
 * zernikeSum() rebuilds the surface from the coefficients. All of them share the single index j,
 * which zernikeIndex() splits into order and frequency and zernikeJ() puts back together.
 */
#include "Zernike.h"

#include <cmath>

namespace lumetra::optics {

ZernikeIndex zernikeIndex(int j)
{
    int n = 0;
    // Orders 0 to n hold (n + 1)(n + 2) / 2 terms, so the loop stops at the order containing j: j
    // = 12 gives n = 4, m = 0.
    while ((n + 1) * (n + 2) / 2 <= j)
        ++n;
    return {n, 2 * j - n * (n + 2)};
}

int zernikeJ(int n, int m)
{
    return (n * (n + 2) + m) / 2;
}

namespace {

double factorial(int k)
{
    // Held as a double because 13! already exceeds a 32-bit int.
    double f = 1;
    for (int i = 2; i <= k; ++i)
        f *= i;
    return f;
}

double radial(int n, int m, double rho)
{
    double r = 0;
    for (int s = 0; s <= (n - m) / 2; ++s) {
        // For n = 4, m = 0 the coefficients come out as 6, -6 and 1, that is 6ρ⁴ − 6ρ² + 1. The
        // caller passes |m|, as the factorials need.
        const double c = ((s % 2) ? -1.0 : 1.0) * factorial(n - s) /
                         (factorial(s) * factorial((n + m) / 2 - s) * factorial((n - m) / 2 - s));
        r += c * std::pow(rho, n - 2 * s);
    }
    return r;
}

} // namespace

double zernike(int j, double rho, double theta)
{
    const ZernikeIndex z = zernikeIndex(j);
    const int am = std::abs(z.m);
    // Gives each term a mean square of 1 over the disc: √5 for n = 4, m = 0 and √6 for n = 2, m =
    // 2.
    const double norm = std::sqrt(2.0 * (z.n + 1) / (z.m == 0 ? 2.0 : 1.0));
    const double angular = z.m > 0 ? std::cos(am * theta) : z.m < 0 ? std::sin(am * theta) : 1.0;
    return norm * radial(z.n, am, rho) * angular;
}

DiscQuadrature DiscQuadrature::make(int radialNodes, int angles)
{
    // Gauss–Legendre nodes on [−1, 1] by Newton's method on P_n.
    std::vector<double> x(static_cast<std::size_t>(radialNodes)), w(static_cast<std::size_t>(radialNodes));
    for (int i = 0; i < radialNodes; ++i) {
        // An approximation close enough to the i-th root for Newton's method to settle on that
        // root and not a neighbour.
        double t = std::cos(M_PI * (i + 0.75) / (radialNodes + 0.5));
        double dp = 1;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1, p1 = t;
            // The three-term recurrence leaves P_n in p1 and P_(n-1) in p0, the pair the
            // derivative formula needs.
            for (int k = 2; k <= radialNodes; ++k) {
                const double p2 = ((2 * k - 1) * t * p1 - (k - 1) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = radialNodes * (t * p1 - p0) / (t * t - 1);
            const double dt = p1 / dp;
            t -= dt;
            if (std::abs(dt) < 1e-15)
                break;
        }
        x[std::size_t(i)] = t;
        w[std::size_t(i)] = 2.0 / ((1 - t * t) * dp * dp);
    }
    DiscQuadrature q;
    for (int i = 0; i < radialNodes; ++i) {
        // Maps the node from [−1, 1] to a radius in [0, 1].
        const double rho = 0.5 * (x[std::size_t(i)] + 1.0);
        // Mean over the disc, (1/π) ∫∫ f ρ dρ dθ with dρ = dx/2 and dθ = 2π/angles.
        const double wr = w[std::size_t(i)] * rho / angles;
        for (int a = 0; a < angles; ++a) {
            q.rho.push_back(rho);
            // The half-step offset keeps points off the x axis; equal spacing still averages the
            // low-frequency sines and cosines to zero.
            q.theta.push_back(2.0 * M_PI * (a + 0.5) / angles);
            q.weight.push_back(wr);
        }
    }
    return q;
}

std::vector<double> zernikeGram(const DiscQuadrature& q, int terms)
{
    // Comes out as the identity where the quadrature integrates every product of two terms
    // exactly, which makes it a check on the node counts.
    std::vector<double> g(std::size_t(terms * terms), 0.0);
    std::vector<double> z(static_cast<std::size_t>(terms));
    for (std::size_t p = 0; p < q.rho.size(); ++p) {
        for (int j = 0; j < terms; ++j)
            z[std::size_t(j)] = zernike(j, q.rho[p], q.theta[p]);
        for (int j = 0; j < terms; ++j)
            for (int k = 0; k < terms; ++k)
                g[std::size_t(j * terms + k)] += q.weight[p] * z[std::size_t(j)] * z[std::size_t(k)];
    }
    return g;
}

std::vector<double> fitZernike(const DiscQuadrature& q, const std::vector<double>& f,
                               const std::vector<bool>& use, int terms)
{
    const std::size_t T = std::size_t(terms);
    std::vector<double> a(T * T, 0.0), b(T, 0.0), z(T);
    for (std::size_t p = 0; p < q.rho.size(); ++p) {
        // Points beyond the end of use count as used, so an empty vector fits all of them.
        if (p < use.size() && !use[p])
            continue;
        for (std::size_t j = 0; j < T; ++j)
            z[j] = zernike(int(j), q.rho[p], q.theta[p]);
        // Dropping points destroys the orthogonality of the terms, so projecting onto each would
        // mix them; the full system is needed. Only its lower triangle is filled, because the
        // factorisation reads nothing else.
        for (std::size_t j = 0; j < T; ++j) {
            b[j] += q.weight[p] * z[j] * f[p];
            for (std::size_t k = 0; k <= j; ++k)
                a[j * T + k] += q.weight[p] * z[j] * z[k];
        }
    }
    // Cholesky of the normal equations (the Gram matrix of the points used).
    for (std::size_t j = 0; j < T; ++j) {
        for (std::size_t k = 0; k <= j; ++k) {
            double s = a[j * T + k];
            for (std::size_t l = 0; l < k; ++l)
                s -= a[j * T + l] * a[k * T + l];
            if (j == k) {
                // A vanishing or NaN pivot means the points used cannot tell the terms apart; the
                // empty result signals failure to the caller.
                if (!(s > 1e-12))
                    return {};
                a[j * T + j] = std::sqrt(s);
            } else {
                a[j * T + k] = s / a[k * T + k];
            }
        }
    }
    std::vector<double> y(T);
    // Forward substitution with the lower factor.
    for (std::size_t j = 0; j < T; ++j) {
        double s = b[j];
        for (std::size_t l = 0; l < j; ++l)
            s -= a[j * T + l] * y[l];
        y[j] = s / a[j * T + j];
    }
    std::vector<double> c(T);
    // Back substitution with its transpose, hence the swapped indices; the decrement inside the
    // condition lets the unsigned counter reach 0 without wrapping in the body.
    for (std::size_t jj = T; jj-- > 0;) {
        double s = y[jj];
        for (std::size_t l = jj + 1; l < T; ++l)
            s -= a[l * T + jj] * c[l];
        c[jj] = s / a[jj * T + jj];
    }
    return c;
}

double zernikeSum(const std::vector<double>& c, double rho, double theta,
                  const std::function<bool(int)>& include)
{
    double s = 0;
    for (std::size_t j = 0; j < c.size(); ++j)
        if (!include || include(int(j)))
            s += c[j] * zernike(int(j), rho, theta);
    return s;
}

} // namespace lumetra::optics
