#!/usr/bin/python3
"""The acquisition server's filter stage against scipy.signal.sosfilt on the same sections and
samples (one board: 12 channels of 485000 samples, 24 dB/octave 30 Hz high-pass and 50 Hz notch
at 1000 Hz).

    python3 bench/filter_vs_scipy.py [build/bench/bench_filter_stage]

bench_filter_stage writes the samples and sections and times one run of the server's stage (after
a warm-up run, in its own process) from the int32 samples to int32 samples; this script times the
same work with sosfilt - the int32 samples converted to float64, filtered, rounded and converted
back to int32, all timed - right before or after it, in alternating order, and prints the median
of the per-pair ratios scipy / server stage with their spread: how many times faster the server's
stage is (goal: at least 2; the exit status is 1 when it is missed).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = 7


def main():
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "bench", "bench_filter_stage")
    try:
        import numpy as np
        from scipy.signal import sosfilt
    except ImportError as error:
        print(f"filter_vs_scipy: numpy and scipy are needed ({error}); scripts/setup installs them")
        return 1
    with tempfile.TemporaryDirectory(prefix="filter-vs-scipy-") as folder:
        subprocess.run([program, "--emit", folder], check=True, stdout=subprocess.DEVNULL)
        sos = []
        with open(os.path.join(folder, "sos.txt")) as text:
            for line in text:
                if line.startswith("#"):
                    channels, samples = int(line.split()[2]), int(line.split()[4])
                else:
                    sos.append([float.fromhex(v) if v != "1" else 1.0 for v in line.split()])
        sos = np.array(sos)
        samples_in = np.fromfile(os.path.join(folder, "samples.i32"), dtype="<i4").reshape(channels, samples)

        def scipy_run():
            # As the stage: int32 in, int32 out (rounded as the stage rounds, clipped to int32).
            start = time.perf_counter()
            y = sosfilt(sos, samples_in.astype(np.float64), axis=-1)
            out = np.clip(np.trunc(y + 0.5), -2147483648.0, 2147483647.0).astype(np.int32)
            seconds = time.perf_counter() - start
            assert out.shape == samples_in.shape
            return seconds

        def server_run():
            out = subprocess.run([program, "--once", folder], check=True, capture_output=True, text=True)
            return float(out.stdout.split()[-1])

        scipy_run()  # warm-up
        ratios, scipy_times, server_times = [], [], []
        for pair in range(PAIRS):
            if pair % 2 == 0:
                a, b = scipy_run(), server_run()
            else:
                b, a = server_run(), scipy_run()
            scipy_times.append(a)
            server_times.append(b)
            ratios.append(a / b)
    print(f"filter stage: {channels} channels x {samples} samples, {len(sos)} sections")
    load = os.getloadavg()
    print(f"conditions: {os.cpu_count()} processors, load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} "
          f"(at the end of the run); threads: one on each side")
    print("reference: scipy.signal.sosfilt on the same int32 samples, int32 to float64 and back timed")
    print(f"scipy sosfilt / server filter stage           {statistics.median(ratios):6.2f}  "
          f"(pairs {len(ratios)}: {min(ratios):.2f} .. {max(ratios):.2f}; "
          f"{statistics.median(scipy_times):.4f} s / {statistics.median(server_times):.4f} s)")
    met = statistics.median(ratios) >= 2.0
    print(f"(goal: at least 2.00: {'met' if met else 'MISSED'})")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
