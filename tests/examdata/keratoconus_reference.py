#!/usr/bin/env python3
"""Independent reference for the keratoconus screening indices, for the test suite only.

Reads the axial and tangential polar grids as `lumetra-cli grid` writes them (360 rows, one per
grid meridian; 301 columns, one per image unit from the centre) and the SimK of the exam, and
prints the indices as JSON. Written from the published definitions, with numpy, without sharing
code with the program:

  grid meridian i points at (179 - i) degrees counter-clockwise from the examiner's right;
  a value of 0 is "no value".
"""
import argparse
import json
import sys

import numpy as np


def direction_to_row(angle_deg):
    return (179 - angle_deg) % 360


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--axial", required=True)
    ap.add_argument("--tangential", required=True)
    ap.add_argument("--k1", type=float, required=True)
    ap.add_argument("--k2", type=float, required=True)
    ap.add_argument("--factor", type=float, required=True)
    a = ap.parse_args()

    axial = np.loadtxt(a.axial, delimiter=",")
    tang = np.loadtxt(a.tangential, delimiter=",")
    assert axial.shape == (360, 301), axial.shape
    radius_mm = np.arange(301) * a.factor

    # Central K: area-weighted mean (weight = radius) over 0 < r <= 1.5 mm.
    zone = (radius_mm > 0) & (radius_mm <= 1.5 + 1e-9)
    w = np.where((axial > 0) & zone[None, :], radius_mm[None, :], 0.0)
    central_k = float((axial * w).sum() / w.sum())

    # I-S at 3 mm, five points each side 30 degrees apart, linear interpolation along the meridian.
    def at(angle, r_mm):
        row = axial[direction_to_row(angle)]
        return float(np.interp(r_mm / a.factor, np.arange(301), row))

    sup = np.mean([at(t, 3.0) for t in (30, 60, 90, 120, 150)])
    inf = np.mean([at(t, 3.0) for t in (210, 240, 270, 300, 330)])
    i_s = float(inf - sup)

    # SRAX: steepest semi-meridian (mean over the central 3 mm) above and below the horizontal.
    def semi_mean(angle):
        v = axial[direction_to_row(angle)][zone]
        v = v[v > 0]
        return v.mean() if v.size else 0.0

    # Powers within 1e-9 D are a tie, won by the first direction (the grids hold two decimals).
    def first_max(angles):
        best, best_angle = -1.0, None
        for t in angles:
            m = semi_mean(t)
            if m > 0 and m > best + 1e-9:
                best, best_angle = m, t
        return best_angle

    up = first_max(range(1, 180))
    down = first_max(range(181, 360))
    between = abs(up - down) % 360
    between = 360 - between if between > 180 else between
    srax = 180.0 - between

    ast = a.k1 - a.k2
    kisa = central_k * abs(i_s) * ast * srax * 100.0 / 300.0

    # Steepest tangential point within 3 mm from 3 x 3 neighbourhood means (complete ones only).
    last = int(np.floor(3.0 / a.factor + 1e-9))
    best, where = 0.0, (0, 0)
    padded = np.concatenate([tang[-1:], tang, tang[:1]], axis=0)
    for i in range(360):
        for k in range(1, min(last, 299) + 1):
            block = padded[i:i + 3, k - 1:k + 2]
            if np.all(block > 0) and block.mean() > best + 1e-9:
                best, where = float(block.mean()), (i, k)
    ang = np.radians(179 - where[0])
    r = where[1] * a.factor
    json.dump({"CentralK": central_k, "IS": i_s, "SRAX": srax, "KISA": kisa,
               "SteepestX": r * np.cos(ang), "SteepestY": r * np.sin(ang)}, sys.stdout)


if __name__ == "__main__":
    main()
