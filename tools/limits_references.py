"""Reference values of the limits of agreement's kernels, computed once with
exact rationals (fractions) and mpmath at 40 digits, independently of the
program: tests/stats/*limits*_test.cpp quote what this prints.

    python3 tools/limits_references.py

Repeated measures: Bland and Altman (2007), J Biopharm Stat 17:571-582,
table 1 (ejection fraction by RV and IC, 12 subjects, 60 pairs), with the
MOVER intervals of Zou (2013).  Limits by level: Bland and Altman (1999),
§3.2, on the shipped trees data.  Non-parametric limits: Hyndman and Fan's
quantile 6 and the exact binomial ranks.
"""
from fractions import Fraction as F
import mpmath as mp

mp.mp.dps = 40

EJECTION = """1,7.83,6.57 1,7.42,5.62 1,7.89,6.9 1,7.12,6.57 1,7.88,6.35 2,6.16,4.06 2,7.26,4.29 2,6.71,4.26
2,6.54,4.09 3,4.75,4.71 3,5.24,5.5 3,4.86,5.08 3,4.78,5.02 3,6.05,6.01 3,5.42,5.67 4,4.21,4.14
4,3.61,4.2 4,3.72,4.61 4,3.87,4.68 4,3.92,5.04 5,3.13,3.03 5,2.98,2.86 5,2.85,2.77 5,3.17,2.46
5,3.09,2.32 5,3.12,2.43 6,5.92,5.9 6,6.42,5.81 6,5.92,5.7 6,6.27,5.76 7,7.13,5.09 7,6.62,4.63
7,6.58,4.61 7,6.93,5.09 8,4.54,4.72 8,4.81,4.61 8,5.11,4.36 8,5.29,4.2 8,5.39,4.36 8,5.57,4.2
9,4.48,3.17 9,4.92,3.12 9,3.97,2.96 10,4.22,4.35 10,4.65,4.62 10,4.74,3.16 10,4.44,3.53
10,4.5,3.53 11,6.78,7.2 11,6.07,6.09 11,6.52,7.0 11,6.42,7.1 11,6.41,7.4 11,5.76,6.8 12,5.06,4.5
12,4.72,4.2 12,4.9,3.8 12,4.8,3.8 12,4.9,4.2 12,5.1,4.5"""

TREES_VOLUME = "10.3 10.3 10.2 16.4 18.8 19.7 15.6 18.2 22.6 19.9 24.2 21.0 21.4 21.3 19.1 22.2 33.8 27.4 25.7 24.9 34.5 31.7 36.3 38.3 42.6 55.4 55.7 58.3 51.5 51.0 77.0"
TREES_PREDICTED = "11.0 11.0 11.2 18.2 21.2 22.2 18.3 20.8 22.6 21.6 23.1 22.6 22.6 21.6 24.7 28.2 32.4 34.9 30.5 27.9 35.0 37.0 35.6 42.2 46.9 55.5 57.5 58.7 59.4 59.4 84.6"


def binary(text):
    """The double nearest a decimal, as an exact rational (the program reads doubles)."""
    return F(float(text))


def R(q):
    """A rational as an mpmath number, to the working precision."""
    return mp.mpf(q.numerator) / q.denominator if isinstance(q, F) else mp.mpf(q)


def z(alpha):
    return mp.sqrt(2) * mp.erfinv(1 - mp.mpf(alpha))


def t_upper(p, nu):
    """t with upper tail p under Student's t with nu degrees of freedom."""
    f = lambda t: mp.betainc(mp.mpf(nu) / 2, mp.mpf(1) / 2, 0, nu / (nu + t * t), regularized=True) / 2 - p
    return mp.findroot(f, mp.sqrt(2) * mp.erfinv(1 - 2 * mp.mpf(p)))


def chi2_lower(p, nu):
    """The chi-square quantile with lower tail p, bracketed in (0, ∞) so that
    the root found is the positive one."""
    f = lambda x: mp.gammainc(mp.mpf(nu) / 2, 0, x / 2, regularized=True) - p
    lo, hi = mp.mpf(0), 10 * mp.mpf(nu) + 100
    for _ in range(200):  # bisection to 40 digits, then Newton's polish
        mid = (lo + hi) / 2
        lo, hi = (mid, hi) if f(mid) < 0 else (lo, mid)
    return mp.findroot(f, (lo + hi) / 2)


def mover(variance, terms, tail):
    below = above = mp.mpf(0)
    for weighted, nu in terms:
        if nu <= 0:
            continue
        high, low = chi2_lower(1 - tail, nu), chi2_lower(tail, nu)
        below += (weighted * (1 - nu / high)) ** 2
        above += (weighted * (nu / low - 1)) ** 2
    return max(variance - mp.sqrt(below), 0), variance + mp.sqrt(above)


def repeated(rows, model, alpha=0.05):
    subjects = {}
    for s, x, y in rows:
        subjects.setdefault(s, []).append((x, y))
    n, N = len(subjects), sum(len(v) for v in subjects.values())
    mean = lambda v: sum(v) / len(v)
    ss = lambda v: sum((a - mean(v)) ** 2 for a in v)
    groups = list(subjects.values())
    ds = [[y - x for x, y in g] for g in groups]
    tail = mp.mpf(alpha) / 2
    if model == "varying":
        bias = sum(sum(d) for d in ds) / N
        msb = sum(len(d) * (mean(d) - bias) ** 2 for d in ds) / (n - 1)
        msw = sum(ss(d) for d in ds) / (N - n) if N > n else F(0)
        m2 = sum(len(d) ** 2 for d in ds)
        m0 = (F(N) ** 2 - m2) / ((n - 1) * N)
        between, within = (msb - msw) / m0, msw
        variance = R(msb / m0 + (1 - 1 / m0) * msw)
        se2 = R(max(between, 0) * F(m2, N * N) + msw / N)
        bounds = mover(variance, [(R(msb / m0), n - 1), (R((1 - 1 / m0) * msw), N - n)], tail)
        extra = {}
    else:
        means = [mean(d) for d in ds]
        bias = mean(means)
        sd2 = sum((m - bias) ** 2 for m in means) / (n - 1)
        wx = sum(ss([x for x, _ in g]) for g in groups) / (N - n)
        wy = sum(ss([y for _, y in g]) for g in groups) / (N - n)
        mh = n / sum(F(1, len(g)) for g in groups)
        share = 1 - 1 / mh
        between, within = sd2 - (wx + wy) / mh, wx + wy
        variance = R(sd2 + share * (wx + wy))
        se2 = R(sd2 / n)
        bounds = mover(variance, [(R(sd2), n - 1), (R(share * wx), N - n), (R(share * wy), N - n)], tail)
        extra = {"standard within": wx, "tested within": wy}
    zz, t = z(alpha), t_upper(tail, n - 1)
    sd = mp.sqrt(variance)
    half = t * mp.sqrt(se2)
    lo, hi = mp.sqrt(bounds[0]), mp.sqrt(bounds[1])
    dist = lambda part: mp.sqrt(half ** 2 + (zz * part) ** 2)
    lower, upper = R(bias) - zz * sd, R(bias) + zz * sd
    out = {"bias": R(bias), "bias interval": (R(bias) - half, R(bias) + half),
           "between": R(between), "within": R(within), "sd": sd, "lower": lower, "upper": upper,
           "lower interval": (lower - dist(hi - sd), lower + dist(sd - lo)),
           "upper interval": (upper - dist(sd - lo), upper + dist(hi - sd))}
    out.update({k: R(v) for k, v in extra.items()})
    return out


def least_squares(a, v):
    n = len(a)
    ma, mv = sum(a) / n, sum(v) / n
    slope = sum((x - ma) * (y - mv) for x, y in zip(a, v)) / sum((x - ma) ** 2 for x in a)
    return mv - slope * ma, slope


def by_level(x, y, alpha=0.05):
    d = [b - a for a, b in zip(x, y)]
    b0, b1 = least_squares(x, d)
    c0, c1 = least_squares(x, [abs(e - b0 - b1 * a) for a, e in zip(x, d)])
    k, zz = mp.sqrt(mp.pi / 2), z(alpha)
    b0, b1, c0, c1 = R(b0), R(b1), R(c0), R(c1)
    return {"bias": (b0, b1), "sd": (k * c0, k * c1),
            "lower": (b0 - zz * k * c0, b1 - zz * k * c1), "upper": (b0 + zz * k * c0, b1 + zz * k * c1)}


def binomial_at_most(n, p, k):
    if k < 0:
        return F(0)
    from math import comb
    return sum(comb(n, j) * p ** j * (1 - p) ** (n - j) for j in range(0, min(k, n) + 1))


def quantile6(values, p):
    v = sorted(values)
    n = len(v)
    h = (n + 1) * p
    if h <= 1:
        return v[0]
    if h >= n:
        return v[-1]
    j = int(h)
    return v[j - 1] + (h - j) * (v[j] - v[j - 1])


def ranks(n, p, tail):
    r = max([k for k in range(1, n + 1) if binomial_at_most(n, p, k - 1) <= tail], default=0)
    s = min([k for k in range(1, n + 1) if 1 - binomial_at_most(n, p, k - 1) <= tail], default=0)
    coverage = binomial_at_most(n, p, s - 1) - binomial_at_most(n, p, r - 1) if r and s else None
    return r, s, coverage


def show(name, v):
    if isinstance(v, tuple):
        print(f"  {name}: [{mp.nstr(R(v[0]), 17)}, {mp.nstr(R(v[1]), 17)}]")
    else:
        print(f"  {name}: {mp.nstr(R(v), 17)}")


def main():
    rows = [(int(s), binary(ic), binary(rv)) for s, rv, ic in (r.split(",") for r in EJECTION.split())]
    for model in ("varying", "fixed"):
        print(f"ejection fraction, standard IC, tested RV, {model}")
        for k, v in repeated(rows, model).items():
            show(k, v)
    # Few subjects, one with a single pair, ties and an offset of 10^6.
    few = [(7, F(1000000) + F(1, 2), F(1000001)), (7, F(1000000) + F(1, 2), F(1000001)), (7, F(1000002), F(1000002)),
           (3, F(1000001), F(1000003)), (9, F(1000004), F(1000004) + F(1, 4)), (9, F(1000003), F(1000004)),
           (9, F(1000003), F(1000004))]
    for model in ("varying", "fixed"):
        print(f"few subjects, {model}")
        for k, v in repeated(few, model).items():
            show(k, v)
    x = [binary(v) for v in TREES_VOLUME.split()]
    y = [binary(v) for v in TREES_PREDICTED.split()]
    print("trees, limits by level against the standard")
    for k, v in by_level(x, y).items():
        show(k, v)
    print("trees, limits by level against the mean of both (the level as a double)")
    m = [F(float((a + b) / 2)) for a, b in zip(x, y)]
    d = [F(float(b - a)) for a, b in zip(x, y)]
    for k, v in by_level([F(0)] * 0 + m, [a + e for a, e in zip(m, d)], ).items():
        pass
    b0, b1 = least_squares(m, d)
    c0, c1 = least_squares(m, [abs(e - b0 - b1 * a) for a, e in zip(m, d)])
    show("bias", (b0, b1))
    show("sd", (mp.sqrt(mp.pi / 2) * R(c0), mp.sqrt(mp.pi / 2) * R(c1)))
    # Non-parametric limits of 200 differences on a grid of tenths (ties).
    grid = [F((k * 37) % 61 - 30, 10) for k in range(200)]
    tail = F(1, 40)
    print("grid of 200 tenths")
    for p in (tail, 1 - tail):
        r, s, coverage = ranks(200, p, tail)
        v = sorted(grid)
        show(f"quantile {p}", quantile6(grid, p))
        print(f"  ranks {r}, {s}: [{float(v[r - 1])}, {float(v[s - 1])}], coverage {mp.nstr(R(coverage), 17)}")
    print("trees, 31 differences")
    dt = [b - a for a, b in zip(x, y)]
    for p in (tail, 1 - tail):
        print(f"  quantile {p}: {mp.nstr(R(quantile6(dt, p)), 17)}, ranks {ranks(31, p, tail)[:2]}")


if __name__ == "__main__":
    main()
