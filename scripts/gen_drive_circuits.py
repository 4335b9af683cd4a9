#!/usr/bin/env python3
"""Generates the circuit data of the three drive pedals (overdrive, fuzz face, DS-1).

Writes effects/Ts9simClipTable.cpp, effects/FuzzFaceCircuitData.cpp and effects/BossDs1CircuitData.cpp:
  * the clipping tables: a physical curve (diode equation or transistor swing) fitted to the fixed points the modules
    must hit, plus a monotone cubic correction through the fit's residuals so that every fixed point is met exactly;
  * the analog transfer functions of the linear stages, from a small-signal nodal analysis of each circuit, as
    polynomials in s whose coefficients are polynomials in the pot positions. The modules apply the bilinear
    transform at run time for their own rate.

Pure Python 3, no packages. Run from anywhere:  python3 scripts/gen_drive_circuits.py
"""

import math
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
STEP = 101.97  # table points per unit of the index variable

# ----------------------------------------------------------------------------------------------------------------
# Multivariate polynomials: {exponent tuple: coefficient}. Variables are (s, p, q, w): s the Laplace variable and
# up to three pot positions.
NV = 4


class Poly:
    def __init__(self, terms=None):
        self.t = {}
        if terms:
            for k, v in terms.items():
                if v != 0.0:
                    self.t[k] = self.t.get(k, 0.0) + v

    @staticmethod
    def const(c):
        return Poly({(0,) * NV: float(c)})

    @staticmethod
    def var(index, scale=1.0):
        e = [0] * NV
        e[index] = 1
        return Poly({tuple(e): float(scale)})

    def __add__(self, o):
        o = o if isinstance(o, Poly) else Poly.const(o)
        r = dict(self.t)
        for k, v in o.t.items():
            r[k] = r.get(k, 0.0) + v
        return Poly(r)

    __radd__ = __add__

    def __neg__(self):
        return Poly({k: -v for k, v in self.t.items()})

    def __sub__(self, o):
        o = o if isinstance(o, Poly) else Poly.const(o)
        return self + (-o)

    def __rsub__(self, o):
        return Poly.const(o) - self

    def __mul__(self, o):
        o = o if isinstance(o, Poly) else Poly.const(o)
        r = {}
        for k1, v1 in self.t.items():
            for k2, v2 in o.t.items():
                k = tuple(a + b for a, b in zip(k1, k2))
                r[k] = r.get(k, 0.0) + v1 * v2
        return Poly(r)

    __rmul__ = __mul__

    def coeff(self, exps):
        return self.t.get(tuple(exps), 0.0)

    def degree(self, index):
        return max((k[index] for k in self.t), default=0)


def det(m):
    n = len(m)
    if n == 1:
        return m[0][0]
    total = Poly()
    for col in range(n):
        if not m[0][col].t:
            continue
        minor = [row[:col] + row[col + 1:] for row in m[1:]]
        term = m[0][col] * det(minor)
        total = total + (term if col % 2 == 0 else -term)
    return total


def solve_ratio(matrix, rhs, unknown):
    """Cramer's rule: (numerator, denominator) of the unknown's value."""
    replaced = [row[:unknown] + [rhs[i]] + row[unknown + 1:] for i, row in enumerate(matrix)]
    return det(replaced), det(matrix)


S = Poly.var(0)
ZERO = Poly()


# ----------------------------------------------------------------------------------------------------------------
# Fuzz face: Q1 and Q2 in the classic two-transistor loop. Small-signal hybrid-pi transistors (beta, r_pi from the
# bias currents), the three capacitors that shape the response, and the three controls:
#   Fuzz  : the 1k pot in Q2's emitter; f = 1 - Fuzz is the unbypassed part (emitter to wiper), the rest is bypassed
#           by 20 uF. Terms in f up to f^2 (the two halves multiply).
#   Drive : a 4.7k pot as Q1's emitter degeneration, r = 1 - Drive of it in circuit.
#   Input : the source resistance in front of the 2.2 uF input capacitor, 470 ohm + (1 - Input) x 22k.
# Values: Rc1 33k, Q2 collector load 8.2k (the 470 in series with the collector carries the collector current and
# does not change the small-signal output), feedback 100k Q2 emitter to Q1 base, output 10 nF into the 500k volume
# pot. Q1 beta 70 at 0.25 mA, Q2 beta 110 at 0.52 mA (collector near half supply).
def fuzz_face():
    vt = 0.02585
    c1, c2, c3 = 2.2e-6, 20e-6, 10e-9
    rc1, r82, rf, pot, rl = 33e3, 8.2e3, 100e3, 1e3, 500e3
    b1, b2 = 70.0, 110.0
    rpi1 = b1 * vt / 0.25e-3
    rpi2 = b2 * vt / 0.52e-3
    f = Poly.var(1)
    r = Poly.var(2)
    i = Poly.var(3)
    rs = 470.0 + (1.0 - i) * 22e3
    z1 = rpi1 + (b1 + 1.0) * 4.7e3 * r  # Q1 base impedance with its degeneration
    ra = f * pot
    rb = (1.0 - f) * pot
    q = pot + S * ra * rb * c2  # denominator of the emitter network's admittance
    yin = 1.0 + S * c1 * rs

    # Unknowns: Q1 base current, Q2 base, Q2 emitter, Q2 collector load node, output. Rows scaled to polynomials.
    m = [
        [S * c1 * rf * z1 + yin * z1 + yin * rf, ZERO, -yin, ZERO, ZERO],
        [Poly.const(b1 * rc1 * rpi2), Poly.const(rpi2 + rc1), Poly.const(-rc1), ZERO, ZERO],
        [-rpi2 * q * z1, -(b2 + 1.0) * rf * q, rpi2 * q + rf * rpi2 * (1.0 + S * rb * c2) + (b2 + 1.0) * rf * q,
         ZERO, ZERO],
        [Poly.const(0.0), Poly.const(b2 * r82), Poly.const(-b2 * r82), rpi2 + S * c3 * r82 * rpi2, -S * c3 * r82 * rpi2],
        [ZERO, ZERO, ZERO, -S * c3 * rl, 1.0 + S * c3 * rl],
    ]
    rhs = [S * c1 * rf, ZERO, ZERO, ZERO, ZERO]
    num, den = solve_ratio(m, rhs, 4)
    return num, den


# ----------------------------------------------------------------------------------------------------------------
# DS-1.
# Booster: Q1 common emitter, beta 300 at 0.5 mA, 22 ohm emitter resistor, 10k collector load, 470k || 250 pF from
# collector to base, 100k base bias, fed through 0.47 uF from the 1k source; its collector couples through 0.47 uF
# into the 100k input of the op-amp stage. Three capacitors: a third-order section.
def ds1_booster():
    vt = 0.02585
    beta = 300.0
    rpi = beta * vt / 0.5e-3
    z = rpi + (beta + 1.0) * 22.0
    rsrc, ca, rb, rfb, cfb, rc, cc, rin = 1e3, 0.47e-6, 100e3, 470e3, 250e-12, 10e3, 0.47e-6, 100e3
    yin_n = S * ca  # input admittance sC/(1 + sC Rsrc), row scaled by its denominator
    yin_d = 1.0 + S * ca * rsrc
    yfb = Poly.const(1.0 / rfb) + S * cfb
    # Unknowns: base, collector, output. Base row scaled by yin_d.
    m = [
        [yin_n + yin_d * (1.0 / rb + 1.0 / z) + yin_d * yfb, -yin_d * yfb, ZERO],
        [beta / z - yfb, 1.0 / rc + yfb + S * cc, -S * cc],
        [ZERO, -S * cc, S * cc + 1.0 / rin],
    ]
    rhs = [yin_n, ZERO, ZERO]
    return solve_ratio(m, rhs, 2)


# Op-amp stage, non-inverting: gain 1 + Zf/Zg with the Dist pot in Zf (100k at full drive, 100 pF across it) and
# 4.7k + 0.47 uF to ground. The drive glide settles at 0.314 x drive, so the pot resistance is delta x 100k / 0.314.
def ds1_drive_section():
    d = Poly.var(1)
    rd = d * (100e3 / 0.314)
    cf, rg, cg = 100e-12, 4.7e3, 0.47e-6
    den = (1.0 + S * rd * cf) * (1.0 + S * rg * cg)
    num = den + S * rd * cg
    return num, den


# Tone: low-pass arm 6.8k / 100 nF, high-pass arm 22 nF / 6.8k, 20k pot between the arms with the wiper (tone = 1 at
# the high-pass end) loaded by the 100k input of the output stage. Modified nodal analysis with the pot halves'
# currents as unknowns keeps every entry linear in the pot position, including at its ends.
def ds1_tone():
    t = Poly.var(1)
    rlp, clp, chp, rhp, pot, rw = 6.8e3, 100e-9, 22e-9, 6.8e3, 20e3, 100e3
    ra = t * pot
    rb = (1.0 - t) * pot
    # Unknowns: A (low-pass node), B (high-pass node), W (wiper), Ia (A to W), Ib (W to B).
    m = [
        [1.0 + S * clp * rlp, ZERO, ZERO, Poly.const(rlp), ZERO],
        [ZERO, 1.0 + S * chp * rhp, ZERO, ZERO, Poly.const(-rhp)],
        [ZERO, ZERO, Poly.const(1.0), Poly.const(-rw), Poly.const(rw)],
        [Poly.const(1.0), ZERO, Poly.const(-1.0), -ra, ZERO],
        [ZERO, Poly.const(-1.0), Poly.const(1.0), ZERO, -rb],
    ]
    rhs = [Poly.const(1.0), S * chp * rhp, ZERO, ZERO, ZERO]
    return solve_ratio(m, rhs, 2)


def coefficient_grid(poly, s_order, shape):
    """[s power][flattened pot monomial] for pot exponent ranges `shape` (variables 1, 2, 3)."""
    grid = []
    for j in range(s_order + 1):
        row = []
        for e3 in range(shape[2]):
            for e2 in range(shape[1]):
                for e1 in range(shape[0]):
                    row.append(poly.coeff((j, e1, e2, e3)))
        grid.append(row)
    return grid


def check_degrees(poly, s_order, shape, what):
    assert poly.degree(0) <= s_order, what
    for v in range(3):
        assert poly.degree(v + 1) < shape[v], (what, v)


def normalise(num, den, scale):
    """Divides both by den's constant term (so den(0) = 1 at the pot origin) and multiplies num by scale."""
    k = den.coeff((0, 0, 0, 0))
    if k == 0.0:
        k = max(abs(v) for v in den.t.values())
    return num * (scale / k), den * (1.0 / k)


# ----------------------------------------------------------------------------------------------------------------
# Tables.
def nelder_mead(fun, x0, step=0.1, iters=4000):
    n = len(x0)
    pts = [list(x0)]
    for k in range(n):
        p = list(x0)
        p[k] += step
        pts.append(p)
    vals = [fun(p) for p in pts]
    for _ in range(iters):
        order = sorted(range(n + 1), key=lambda a: vals[a])
        pts = [pts[a] for a in order]
        vals = [vals[a] for a in order]
        centroid = [sum(p[k] for p in pts[:-1]) / n for k in range(n)]
        worst = pts[-1]
        refl = [centroid[k] + (centroid[k] - worst[k]) for k in range(n)]
        fr = fun(refl)
        if fr < vals[0]:
            exp = [centroid[k] + 2.0 * (centroid[k] - worst[k]) for k in range(n)]
            fe = fun(exp)
            pts[-1], vals[-1] = (exp, fe) if fe < fr else (refl, fr)
        elif fr < vals[-2]:
            pts[-1], vals[-1] = refl, fr
        else:
            con = [centroid[k] + 0.5 * (worst[k] - centroid[k]) for k in range(n)]
            fc = fun(con)
            if fc < vals[-1]:
                pts[-1], vals[-1] = con, fc
            else:
                best = pts[0]
                pts = [best] + [[best[k] + 0.5 * (p[k] - best[k]) for k in range(n)] for p in pts[1:]]
                vals = [vals[0]] + [fun(p) for p in pts[1:]]
    k = min(range(n + 1), key=lambda a: vals[a])
    return pts[k]


def pchip(xs, ys):
    """Monotone cubic (Fritsch-Carlson) through the knots; returns an evaluator."""
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    dl = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    m = [0.0] * n
    m[0], m[-1] = dl[0], dl[-1]
    for k in range(1, n - 1):
        if dl[k - 1] * dl[k] <= 0.0:
            m[k] = 0.0
        else:
            w1, w2 = 2 * h[k] + h[k - 1], h[k] + 2 * h[k - 1]
            m[k] = (w1 + w2) / (w1 / dl[k - 1] + w2 / dl[k])

    def ev(x):
        k = 0
        while k < n - 2 and x > xs[k + 1]:
            k += 1
        t = (x - xs[k]) / h[k]
        h00 = (1 + 2 * t) * (1 - t) ** 2
        h10 = t * (1 - t) ** 2
        h01 = t * t * (3 - 2 * t)
        h11 = t * t * (t - 1)
        return h00 * ys[k] + h10 * h[k] * m[k] + h01 * ys[k + 1] + h11 * h[k] * m[k + 1]

    return ev


def float32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def build_table(model, abscissa, fixed, label):
    """model(x) at table abscissae plus a monotone correction through the residuals at the fixed points."""
    idx = sorted(fixed)
    res = [fixed[k] - model(abscissa(k)) for k in idx]
    corr = pchip(idx, res)
    table = [model(abscissa(k)) + corr(k) for k in range(100)]
    for k in idx:
        table[k] = fixed[k]
    table = [float32(v) for v in table]
    diffs = [table[k + 1] - table[k] for k in range(99)]
    assert all(d > 0 for d in diffs) or all(d < 0 for d in diffs), label + " is not monotone"
    worst = max(abs(r) for r in res)
    return table, worst


def diode_pair_voltage(d, a, b):
    """V with V + a sinh(V / b) = d: the voltage across an anti-parallel diode pair in parallel with the resistor
    that carries the linear feedback current d / R (a = 2 Is R, b = n Vt)."""
    if d == 0.0:
        return 0.0
    sign = 1.0 if d > 0 else -1.0
    d = abs(d)
    lo, hi = 0.0, d
    for _ in range(100):
        mid = 0.5 * (lo + hi)
        if mid / b > 700.0 or mid + a * math.sinh(mid / b) > d:
            hi = mid
        else:
            lo = mid
    return sign * 0.5 * (lo + hi)


def fit_diode_pair(fixed, start):
    def x_of(k):
        u = start + k / STEP
        return 3.0 * u / (1.0 - u)

    def err(p):
        a, b = math.exp(p[0]), math.exp(p[1])
        return sum((diode_pair_voltage(x_of(k), a, b) + v) ** 2 for k, v in fixed.items())

    p = nelder_mead(err, [math.log(1e-5), math.log(0.03)], 0.3, 600)
    a, b = math.exp(p[0]), math.exp(p[1])
    return (lambda x: -diode_pair_voltage(x, a, b)), x_of, (a, b)


def ts9sim_table():
    fixed = {0: 0.0, 1: -0.029699, 5: -0.153760, 10: -0.274434, 20: -0.335513, 50: -0.390704, 90: -0.456136,
             99: -0.5012727}
    model, x_of, params = fit_diode_pair(fixed, 0.0)
    table, worst = build_table(model, x_of, fixed, "ts9sim")
    return table, params, worst


def ds1_gain_table():
    fixed = {0: 0.0, 1: -0.0297095, 10: -0.30223, 20: -0.382617, 50: -0.440992, 99: -0.552156}
    model, x_of, params = fit_diode_pair(fixed, 0.0)
    table, worst = build_table(model, x_of, fixed, "ds1 gain")
    return table, params, worst


def ds1_output_tables():
    """Output clipping: the op-amp drives the diodes to ground through its series resistor, g (d - d0) = y + a
    (exp(y / b) - 1), one branch per polarity (the negative branch conducts earlier)."""
    start = 0.006

    def x_of(k):
        return start + k / STEP

    def branch(p):
        g, d0, a, b = p[0], p[1], math.exp(p[2]), math.exp(p[3])

        def y(x):
            target = g * (x - d0)
            lo, hi = -1.0, 2.0
            for _ in range(100):
                mid = 0.5 * (lo + hi)
                if mid / b > 700.0 or mid + a * (math.exp(mid / b) - 1.0) > target:
                    hi = mid
                else:
                    lo = mid
            return 0.5 * (lo + hi)

        return y

    out = []
    for fixed in ({0: 0.00603015, 10: 0.126633, 20: 0.247236, 50: 0.608403, 99: 0.801341},
                  {0: 0.00603015, 10: 0.126633, 20: 0.247236, 50: 0.590749, 99: 0.674682}):
        def err(p, fixed=fixed):
            y = branch(p)
            return sum(((y(x_of(k)) - v) / max(v, 0.01)) ** 2 for k, v in fixed.items())

        p = nelder_mead(err, [1.23, 0.0011, math.log(1e-6), math.log(0.04)], 0.05, 3000)
        table, worst = build_table(branch(p), x_of, fixed, "ds1 output")
        out.append((table, p, worst))
    return out


def fuzz_tables():
    """Q2's collector swing against its compressed drive u: linear in u until the transistor nears cut-off
    (positive side) or saturation (negative side, nearer because of the bias point), then only the slow ohmic rise:
    y = k w / (1 + (k |w| / Y)^p)^(1/p) + e w with w = u - u0."""
    start = 0.005

    def u_of(k):
        return start + k / STEP

    def model(p):
        k, u0, ymax, pw, e = p[0], p[1], math.exp(p[2]), math.exp(p[3]), p[4]

        def y(u):
            lin = k * (u - u0)
            v = abs(lin) / ymax
            return lin / (1.0 + v ** pw) ** (1.0 / pw) + e * (u - u0)

        return y

    out = []
    for fixed, guess in (({0: 0.00548196, 1: 0.0164459, 10: 0.115121, 20: 0.22476, 50: 0.553584, 97: 0.793151,
                           99: 0.795235}, [1.1, 0.0001, math.log(0.75), math.log(8.0), 0.02]),
                         ({0: 0.00548196, 1: 0.0164459, 10: 0.115121, 20: 0.224638, 50: 0.315499, 97: 0.329101,
                           99: 0.329446}, [1.1, 0.0001, math.log(0.3), math.log(8.0), 0.02])):
        def err(p, fixed=fixed):
            y = model(p)
            return sum(((y(u_of(k)) - v) / v) ** 2 for k, v in fixed.items())

        p = nelder_mead(err, guess, 0.05, 8000)
        table, worst = build_table(model(p), u_of, fixed, "fuzz")
        out.append((table, p, worst))
    return out


# ----------------------------------------------------------------------------------------------------------------
# Output.
HEADER = "// Generated by scripts/gen_drive_circuits.py; edit the script, not this file.\n"


def float_literal(v):
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def fmt_floats(values, per_line=6):
    lines = []
    for k in range(0, len(values), per_line):
        lines.append("    " + ", ".join(float_literal(v) for v in values[k:k + per_line]) + ",")
    return "\n".join(lines)


def double_literal(v):
    text = "%.17g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text


def fmt_doubles(values, per_line=4):
    lines = []
    for k in range(0, len(values), per_line):
        lines.append("        " + ", ".join(double_literal(v) for v in values[k:k + per_line]) + ",")
    return "\n".join(lines)


def fmt_grid(name, grid, dims):
    body = "\n".join("    {\n" + fmt_doubles(row) + "\n    }," for row in grid)
    return "const double %s%s = {\n%s\n};\n" % (name, dims, body)


def write(path, text):
    with open(os.path.join(ROOT, path), "w") as fh:
        fh.write(text)
    print("wrote", path)


def main():
    # Overdrive.
    table, (a, b), worst = ts9sim_table()
    write("effects/Ts9simClipTable.cpp", HEADER + """
#include "effects/Ts9simClipTable.h"

namespace veltrane::fx
{
// Diode pair across the feedback resistor: V + a sinh(V / b) = d with a = %.6g, b = %.6g.
// Largest correction to the fixed points %.2g.
const float kTs9simClipTable[kDriveTableSize] = {
%s
};
} // namespace veltrane::fx
""" % (a, b, worst, fmt_floats(table)))

    # Fuzz face.
    num, den = fuzz_face()
    shape = (3, 2, 2)
    check_degrees(num, 3, shape, "fuzz num")
    check_degrees(den, 3, shape, "fuzz den")
    # Q2's collector swing in the clipping tables' units: about 2 V per unit of the compressed input.
    num, den = normalise(num, den, 0.5)
    (tpos, ppos, wpos), (tneg, pneg, wneg) = fuzz_tables()
    write("effects/FuzzFaceCircuitData.cpp", HEADER + """
#include "effects/FuzzFaceCircuitData.h"

namespace veltrane::fx
{
// Transfer function from the input to Q2's collector, in clipper units. Index [s power][f^a r^b i^c] with the
// monomial at a + 3 (b + 2 c).
%s
%s
// Collector swing, y = k w / (1 + (k |w| / Y)^p)^(1/p) + e w with w = u - u0.
// Positive: k = %.6g, u0 = %.3g, Y = %.6g, p = %.4g, e = %.4g.
// Negative: k = %.6g, u0 = %.3g, Y = %.6g, p = %.4g, e = %.4g.
// Largest corrections to the fixed points %.2g and %.2g.
const float kFuzzFaceClipPositive[kDriveTableSize] = {
%s
};

const float kFuzzFaceClipNegative[kDriveTableSize] = {
%s
};
} // namespace veltrane::fx
""" % (fmt_grid("kFuzzFaceNumerator", coefficient_grid(num, 3, shape), "[4][12]"),
       fmt_grid("kFuzzFaceDenominator", coefficient_grid(den, 3, shape), "[4][12]"),
       ppos[0], ppos[1], math.exp(ppos[2]), math.exp(ppos[3]), ppos[4], pneg[0], pneg[1], math.exp(pneg[2]),
       math.exp(pneg[3]), pneg[4], wpos, wneg, fmt_floats(tpos), fmt_floats(tneg)))

    # DS-1.
    bnum, bden = ds1_booster()
    # Booster output in units of the op-amp's soft limit: about 4.5 V (half the supply) per unit.
    bnum, bden = normalise(bnum, bden, 1.0 / 4.5)
    dnum, dden = ds1_drive_section()
    dnum, dden = normalise(dnum, dden, 1.0)
    tnum, tden = ds1_tone()
    tnum, tden = normalise(tnum, tden, 1.0)
    check_degrees(bnum, 3, (1, 1, 1), "booster")
    check_degrees(dden, 2, (2, 1, 1), "drive")
    check_degrees(tden, 2, (3, 1, 1), "tone")
    gain_table, (ga, gb), gworst = ds1_gain_table()
    (opos, popos, wopos), (oneg, poneg, woneg) = ds1_output_tables()
    write("effects/BossDs1CircuitData.cpp", HEADER + """
#include "effects/BossDs1CircuitData.h"

namespace veltrane::fx
{
// Booster, input to op-amp input, in units of the soft limit. Index [s power].
const double kBossDs1BoosterNumerator[4] = {
%s
};
const double kBossDs1BoosterDenominator[4] = {
%s
};

// Op-amp gain with the Dist pot. Index [s power][delta power].
%s
%s
// Tone network. Index [s power][tone power].
%s
%s
// Gain-stage diodes: V + a sinh(V / b) = d with a = %.6g, b = %.6g.
// Largest correction to the fixed points %.2g.
const float kBossDs1GainDiodes[kDriveTableSize] = {
%s
};

// Output diodes, g (d - d0) = y + a (exp(y / b) - 1).
// Positive: g = %.6g, d0 = %.3g, a = %.3g, b = %.4g. Negative: g = %.6g, d0 = %.3g, a = %.3g, b = %.4g.
// Largest corrections to the fixed points %.2g and %.2g.
const float kBossDs1OutputDiodesPositive[kDriveTableSize] = {
%s
};

const float kBossDs1OutputDiodesNegative[kDriveTableSize] = {
%s
};
} // namespace veltrane::fx
""" % (fmt_doubles([bnum.coeff((j, 0, 0, 0)) for j in range(4)]),
       fmt_doubles([bden.coeff((j, 0, 0, 0)) for j in range(4)]),
       fmt_grid("kBossDs1DriveNumerator", coefficient_grid(dnum, 2, (2, 1, 1)), "[3][2]"),
       fmt_grid("kBossDs1DriveDenominator", coefficient_grid(dden, 2, (2, 1, 1)), "[3][2]"),
       fmt_grid("kBossDs1ToneNumerator", coefficient_grid(tnum, 2, (3, 1, 1)), "[3][3]"),
       fmt_grid("kBossDs1ToneDenominator", coefficient_grid(tden, 2, (3, 1, 1)), "[3][3]"),
       ga, gb, gworst, fmt_floats(gain_table),
       popos[0], popos[1], math.exp(popos[2]), math.exp(popos[3]),
       poneg[0], poneg[1], math.exp(poneg[2]), math.exp(poneg[3]), wopos, woneg,
       fmt_floats(opos), fmt_floats(oneg)))


if __name__ == "__main__":
    main()
