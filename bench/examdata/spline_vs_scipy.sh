#!/bin/bash
# The power-grid spline sampling (build the clamped spline of every meridian and sample it at
# whole image units), timed in Lumetra and with SciPy's CubicSpline on the same data.
#   bench/examdata/spline_vs_scipy.sh [path/to/bench_examdata]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-$here/../../build/bench/examdata/bench_examdata}"
[ -x "$bench" ] || { echo "bench_examdata not found: $bench (build the target, or pass its path)" >&2; exit 1; }
data="$(mktemp)"
json="$(mktemp)"
trap 'rm -f "$data" "$json"' EXIT

"$bench" --dump-spline "$data"
"$bench" --benchmark_filter='BM_SplineSampling|BM_DefineTipoMapa|BM_Ceratometria' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$json" --benchmark_out_format=json >/dev/null

# The Debian interpreter: python3-numpy and python3-scipy are Debian packages.
/usr/bin/python3 - "$data" "$json" <<'PY'
import json, sys, time
import numpy as np
from scipy.interpolate import CubicSpline

lines = open(sys.argv[1]).read().split("\n")
meridians = []
grids = []
for k in range(0, len(lines) - 2, 3):
    x = np.array([float(v) for v in lines[k].split()])
    y = np.array([float(v) for v in lines[k + 1].split()])
    meridians.append((x, y))
    grids.append(np.array([float(v) for v in lines[k + 2].split()]))

def sample_all():
    out = []
    for x, y in meridians:
        L = len(x) - 1
        s0 = (y[1] - y[0]) / (x[1] - x[0])
        sL = (y[L - 1] - y[L - 2]) / (x[L - 1] - x[L - 2])
        cs = CubicSpline(x[:L], y[:L], bc_type=((1, s0), (1, sL)), extrapolate=True)
        xs = np.arange(x[0], x[L], 1.0)
        xs = xs[xs < 300.5]
        out.append(np.round(cs(xs), 2))
    return out

# Same computation: SciPy's samples must match the grid Lumetra computed.
worst = 0.0
for (x, y), row, vals in zip(meridians, grids, sample_all()):
    xs = np.arange(x[0], x[len(x) - 1], 1.0)
    xs = xs[xs < 300.5]
    worst = max(worst, float(np.max(np.abs(row[np.rint(xs).astype(int)] - vals))))
runs = []
for _ in range(5):
    t = time.perf_counter()
    for _ in range(20):
        sample_all()
    runs.append((time.perf_counter() - t) / 20 * 1e6)
scipy_us = min(runs)

bench = {}
for b in json.load(open(sys.argv[2]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        bench[b["run_name"]] = b["real_time"] if b["time_unit"] == "us" else b["real_time"] / 1000
ours = bench["BM_SplineSampling"]
print("spline sampling, 360 meridians x 32 rings (median of 5, microseconds)")
print(f"  Lumetra spline/splint   {ours:10.1f}")
print(f"  SciPy CubicSpline       {scipy_us:10.1f}   (best of 5 x 20)")
print(f"  ratio SciPy / Lumetra   {scipy_us / ours:10.1f}")
print(f"  largest difference of the sampled values: {worst:.2f} D (two-decimal rounding)")
print("DefineTipoMapa and Ceratometria (median, microseconds)")
for name in sorted(bench):
    if name != "BM_SplineSampling":
        print(f"  {name:28s}{bench[name]:10.1f}")
PY
