#!/usr/bin/python3
"""Designs the acquisition server's sample-filter tables with scipy.signal and writes

  server/filter_tables.inc            the tables as exact C++ hexadecimal constants
  tests/data/filter/filter_golden.txt every entry's sections and what one test block becomes

Tables: high-pass 24 dB/octave (4th-order Butterworth, two sections, each with sqrt(gain),
larger a1 first), high-pass 12 dB/octave (2nd-order Butterworth, one section), notch 50 and
60 Hz (Chebyshev type II band-stop of prototype order 4, four sections of unit gain at 0 Hz;
at 100 Hz the 50 Hz entry is an 8th-order Chebyshev type II low-pass at 46 Hz and the 60 Hz
entry four pass-through sections). A high-pass whose corner lies above half the rate is all 0.

The outputs are the blocks run through the sections in direct form II in double precision
(checked here against scipy.signal.sosfilt), clamped and rounded to int32 by adding 0.5 and
truncating toward zero, so that the server's filter must reproduce them bit for bit.

Run from anywhere: /usr/bin/python3 tests/data/filter/make_filter_golden.py
"""
import math
import os

import numpy as np
import scipy
from scipy import signal

RATES = [50000, 25000, 10000, 5000, 2500, 1000, 500, 250, 100]
AS_50 = [30, 60, 30, 30, 30, 25, 25, 30]
AS_60 = [48, 30, 30, 30, 18, 30, 30, 30]
PASS = (1.0, 0.0, 0.0, 0.0, 0.0)
ZERO = (0.0, 0.0, 0.0, 0.0, 0.0)
BLOCK = 4096

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))


def pairs(roots):
    """One root of each conjugate pair (upper half plane), sorted for a fixed order."""
    upper = [r for r in roots if r.imag > 0]
    assert len(upper) * 2 == len(roots), roots
    return sorted(upper, key=lambda r: (r.real, r.imag))


def highpass(order, fc, fs):
    if fc > fs / 2:
        return [ZERO] * (order // 2)
    z, p, k = signal.butter(order, fc, btype="highpass", fs=fs, output="zpk")
    assert np.allclose(z, 1.0)
    b0 = math.sqrt(k) if order == 4 else float(k)
    sections = []
    for pole in pairs(p):
        a1 = float(-2.0 * pole.real)
        a2 = float(abs(pole) ** 2)
        sections.append((b0, -2.0 * b0, b0, a1, a2))
    sections.sort(key=lambda s: -s[3])  # the larger a1 first
    return sections


def unit_dc_sections(z, p):
    """Pairs each conjugate pole pair with its nearest conjugate zero pair; unit gain at 0 Hz."""
    zeros = pairs(z)
    sections = []
    for pole in pairs(p):
        zero = min(zeros, key=lambda q: abs(q - pole))
        zeros.remove(zero)
        b1 = float(-2.0 * zero.real)
        b2 = float(abs(zero) ** 2)
        a1 = float(-2.0 * pole.real)
        a2 = float(abs(pole) ** 2)
        g = (1.0 + a1 + a2) / (1.0 + b1 + b2)
        sections.append((g, g * b1, g * b2, a1, a2))
    sections.sort(key=lambda s: (s[3], s[4]))
    return sections


def notch(mains, fs_ix):
    fs = RATES[fs_ix]
    if fs_ix == 8:
        if mains == 60:
            return [PASS] * 4
        z, p, k = signal.cheby2(8, 30, 46, btype="lowpass", fs=fs, output="zpk")
    else:
        edges = [46, 55] if mains == 50 else [56, 65]
        rs = (AS_50 if mains == 50 else AS_60)[fs_ix]
        z, p, k = signal.cheby2(4, rs, edges, btype="bandstop", fs=fs, output="zpk")
    assert len(z) == 8 and len(p) == 8
    return unit_dc_sections(z, p)


def run_df2(sections, x):
    """Direct form II, section after section, in the order of the server's cascade."""
    y = [float(v) for v in x]
    for b0, b1, b2, a1, a2 in sections:
        s1 = 0.0
        s2 = 0.0
        out = [0.0] * len(y)
        for i, v in enumerate(y):
            w = v - a1 * s1 - a2 * s2
            out[i] = b0 * w + b1 * s1 + b2 * s2
            s2 = s1
            s1 = w
        y = out
    return y


def to_int32(y):
    v = y + 0.5
    if v != v:
        return 0
    if v >= 2147483647.0:
        return 2147483647
    if v <= -2147483648.0:
        return -2147483648
    return int(v)  # truncates toward zero


def fnv1a64(values):
    h = 0xCBF29CE484222325
    for v in values:
        for byte in int(v & 0xFFFFFFFF).to_bytes(4, "little"):
            h ^= byte
            h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def test_block():
    """Drift, hum, a shot-like burst, noise, DC offset, then full-scale steps that overshoot."""
    rng = np.random.default_rng(20240101)
    n = np.arange(BLOCK)
    x = (3000.0 + 400000.0 * np.sin(2 * np.pi * n / 1500.0)
         + 20000.0 * np.sin(2 * np.pi * n / 37.0 + 0.3)
         + 300.0 * rng.standard_normal(BLOCK))
    burst = (n >= 1200) & (n < 1400)
    x[burst] += 2.0e6 * np.sin(2 * np.pi * (n[burst] - 1200) / 23.0) * np.exp(-(n[burst] - 1200) / 60.0)
    x = np.round(x)
    x[3000:3300] = 2147483647.0
    x[3300:3600] = -2147483648.0
    x[3600:3610] = [-3, -2, -1, 0, 1, 2, 3, 7, -7, 0]
    return [int(v) for v in x]


def check_against_sosfilt(sections, x, y):
    sos = np.array([[b0, b1, b2, 1.0, a1, a2] for b0, b1, b2, a1, a2 in sections])
    ref = signal.sosfilt(sos, np.array(x, dtype=float))
    scale = max(1.0, float(np.max(np.abs(ref))))
    diff = float(np.max(np.abs(ref - np.array(y))))
    assert diff <= 1e-6 * scale, (diff, scale)


def hexlit(v):
    return float(v).hex()


def main():
    tables = {
        "hp24": [[highpass(4, 15 * (co + 1), RATES[fs]) for co in range(16)] for fs in range(9)],
        "hp12": [[highpass(2, 12 * (co + 1), RATES[fs]) for co in range(16)] for fs in range(9)],
        "notch50": [notch(50, fs) for fs in range(9)],
        "notch60": [notch(60, fs) for fs in range(9)],
    }

    with open(os.path.join(ROOT, "server", "filter_tables.inc"), "w") as f:
        f.write("// The sample filter's coefficient tables {b0, b1, b2, a1, a2}, written by\n")
        f.write("// tests/data/filter/make_filter_golden.py from scipy.signal designs. Do not edit.\n")
        for name, count in (("hp24", 2), ("hp12", 1)):
            f.write("static const dsp::BiquadSection k_%s[9 * 16][%d] = {\n" % (name, count))
            for fs in range(9):
                for co in range(16):
                    secs = ", ".join("{%s}" % ", ".join(hexlit(c) for c in s) for s in tables[name][fs][co])
                    f.write("    {%s}, // %d Hz, %d Hz\n" % (secs, RATES[fs], (15 if count == 2 else 12) * (co + 1)))
            f.write("};\n")
        for name in ("notch50", "notch60"):
            f.write("static const dsp::BiquadSection k_%s[9][4] = {\n" % name)
            for fs in range(9):
                f.write("    { // %d Hz\n" % RATES[fs])
                for s in tables[name][fs]:
                    f.write("        {%s},\n" % ", ".join(hexlit(c) for c in s))
                f.write("    },\n")
            f.write("};\n")

    x = test_block()
    with open(os.path.join(HERE, "filter_golden.txt"), "w") as f:
        f.write("# Sample filter golden data from make_filter_golden.py (scipy %s).\n" % scipy.__version__)
        f.write("# input <count>, then the block; per entry: entry <table> <fs_ix> <co_ix> <rate> <cut-off>\n")
        f.write("# <sections>, one line of b0 b1 b2 a1 a2 per section, then: output <fnv1a64 of the int32\n")
        f.write("# little-endian output> <the first 16 outputs>.\n")
        f.write("input %d\n" % len(x))
        for i in range(0, len(x), 16):
            f.write(" ".join(str(v) for v in x[i:i + 16]) + "\n")
        entries = []
        for fs in range(9):
            for co in range(16):
                entries.append(("hp24", fs, co, 15 * (co + 1)))
                entries.append(("hp12", fs, co, 12 * (co + 1)))
            entries.append(("notch50", fs, 0, 50))
            entries.append(("notch60", fs, 0, 60))
        for name, fs, co, cut in entries:
            secs = tables[name][fs][co] if name.startswith("hp") else tables[name][fs]
            y = run_df2(secs, x)
            check_against_sosfilt(secs, x, y)
            out = [to_int32(v) for v in y]
            f.write("entry %s %d %d %d %d %d\n" % (name, fs, co, RATES[fs], cut, len(secs)))
            for s in secs:
                f.write(" ".join(repr(float(c)) for c in s) + "\n")
            f.write("output %016x %s\n" % (fnv1a64(out), " ".join(str(v) for v in out[:16])))


if __name__ == "__main__":
    main()
