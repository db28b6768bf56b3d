#!/usr/bin/python3
"""Our real FFT (2^19 points) and FFT correlation (two traces of 480000 samples) against numpy's
FFT on the same samples.

    python3 bench/dsp_vs_numpy.py [build/bench/bench_dsp_speed]

bench_dsp_speed writes the samples and times one run of each of our transforms (after a warm-up
run, in its own process); this script times numpy.fft.rfft of the same 2^19 samples and the
circular correlation through numpy's FFT at the traces' own length (rfft, product with the
conjugate, irfft) right before or after it, in alternating order. It checks that both give the
same results and prints the median of the per-pair ratios numpy / ours with their spread: how
many times faster ours is (above 1: faster than numpy).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = 9


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "bench", "bench_dsp_speed")
    try:
        import numpy as np
    except ImportError as error:
        print(f"dsp_vs_numpy: numpy is needed ({error}); scripts/setup installs it")
        return 1
    with tempfile.TemporaryDirectory(prefix="dsp-vs-numpy-") as folder:
        subprocess.run([program, "--emit", folder], check=True, stdout=subprocess.DEVNULL)
        x = np.fromfile(os.path.join(folder, "fft.f64"), dtype=np.float64)
        ref = np.fromfile(os.path.join(folder, "ref.f64"), dtype=np.float64)
        other = np.fromfile(os.path.join(folder, "x.f64"), dtype=np.float64)
        n = len(ref)

        def numpy_fft():
            start = time.perf_counter()
            spectrum = np.fft.rfft(x)
            return time.perf_counter() - start, spectrum

        def numpy_correlation():
            # r[i] = sum_k ref[(i + k) mod n] * other[k]
            start = time.perf_counter()
            r = np.fft.irfft(np.fft.rfft(ref) * np.conj(np.fft.rfft(other)), n)
            return time.perf_counter() - start, r

        def ours():
            out = subprocess.run([program, "--once", folder], check=True, capture_output=True, text=True)
            values = dict(line.split() for line in out.stdout.splitlines())
            return float(values["fft"]), float(values["correlation"])

        _, spectrum = numpy_fft()  # warm-up, and the results to compare
        _, correlation = numpy_correlation()
        ours()
        mine = np.fromfile(os.path.join(folder, "spectrum.c128"), dtype=np.complex128)
        mine_r = np.fromfile(os.path.join(folder, "correlation.f64"), dtype=np.float64)
        fft_error = np.max(np.abs(mine - spectrum)) / np.max(np.abs(spectrum))
        correlation_error = np.max(np.abs(mine_r - correlation)) / np.max(np.abs(correlation))

        fft_ratios, correlation_ratios = [], []
        times = {"numpy fft": [], "ours fft": [], "numpy correlation": [], "ours correlation": []}
        for pair in range(PAIRS):
            if pair % 2 == 0:
                nf, nc = numpy_fft()[0], numpy_correlation()[0]
                of, oc = ours()
            else:
                of, oc = ours()
                nf, nc = numpy_fft()[0], numpy_correlation()[0]
            fft_ratios.append(nf / of)
            correlation_ratios.append(nc / oc)
            for key, value in (("numpy fft", nf), ("ours fft", of), ("numpy correlation", nc),
                               ("ours correlation", oc)):
                times[key].append(value)

    def line(what, ratios, a, b):
        print(f"{what:<44} {statistics.median(ratios):6.2f}  (pairs {len(ratios)}: {min(ratios):.2f} .. "
              f"{max(ratios):.2f}; {statistics.median(times[a]) * 1e3:.2f} ms / "
              f"{statistics.median(times[b]) * 1e3:.2f} ms)")

    print(f"real FFT of {len(x)} points; circular correlation of two traces of {n} samples")
    load = os.getloadavg()
    print(f"conditions: {os.cpu_count()} processors, load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} "
          f"(at the end of the run); threads: one on each side")
    print(f"reference: numpy {np.__version__} FFT (numpy.fft.rfft, irfft at the traces' length) on the same samples")
    line("real FFT 2^19: numpy / ours", fft_ratios, "numpy fft", "ours fft")
    line("FFT correlation: numpy / ours", correlation_ratios, "numpy correlation", "ours correlation")
    print(f"largest difference from numpy: FFT {fft_error:.1e}, correlation {correlation_error:.1e} "
          f"of the largest value")
    print("(ratios: how many times faster ours is)")
    return 0 if fft_error < 1e-9 and correlation_error < 1e-9 else 1


if __name__ == "__main__":
    sys.exit(main())
