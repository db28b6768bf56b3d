#!/usr/bin/python3
"""Golden amplitude spectra for the FFT tests, made with numpy.

Writes spectrum_<n>.txt for n = 1024 (a power of two) and n = 1000 (zero-padded to 1024 and
resampled to n entries). Each line: input sample, spectrum without a window, spectrum with the
Hanning window 0.5*(1 - cos(2*pi*i/(n-1))). A spectrum entry k <= L/2 is |X[k]|/L, above L/2 the
mirror |X[L-k]|/L; for n below L entry k takes bin floor(k*L/n + 0.5).
Run from this folder with the Debian python3-numpy: /usr/bin/python3 make_golden.py
"""
import numpy as np


def amplitude(x, length):
    padded = np.zeros(length)
    padded[: len(x)] = x
    mag = np.abs(np.fft.fft(padded)) / length  # |X[L-k]| = |X[k]| for real input
    n = len(x)
    idx = [int(np.floor(k * length / n + 0.5)) for k in range(n)]
    return mag[idx]


def write(n, rng):
    length = 1 << (n - 1).bit_length()
    t = np.arange(n)
    x = (rng.normal(0.0, 1.0, n) + 3.0 * np.sin(2 * np.pi * 37.0 * t / n)
         + 0.75)
    hann = 0.5 * (1.0 - np.cos(2 * np.pi * t / (n - 1)))
    plain = amplitude(x, length)
    windowed = amplitude(x * hann, length)
    with open("spectrum_%d.txt" % n, "w") as f:
        f.write("# input  amplitude(no window)  amplitude(Hanning); n=%d L=%d\n" % (n, length))
        for a, b, c in zip(x, plain, windowed):
            f.write("%.17g %.17g %.17g\n" % (a, b, c))


def main():
    rng = np.random.default_rng(20240517)
    write(1024, rng)
    write(1000, rng)


if __name__ == "__main__":
    main()
