#!/usr/bin/python3
"""The acquisition server's filter stage against scipy.signal.sosfilt on the same sections and
samples (one board: 12 channels of 485000 samples, 24 dB/octave 30 Hz high-pass and 50 Hz notch
at 1000 Hz).

    python3 bench/filter_vs_scipy.py [build/bench/bench_filter_stage]

bench_filter_stage writes the samples and sections and times one run of the server's stage (after
a warm-up run, in its own process, its work space kept) from the int32 samples to int32 samples;
this script times the same work with sosfilt - the int32 samples converted to float64, filtered,
rounded and converted back to int32, all timed - after a warm-up run in a process of its own,
right before or after it, in alternating order, and prints the median of the per-pair ratios
scipy / server stage with their spread: how many times faster the server's stage is (goal: at
least 2; the exit status is 1 when it is missed).

scipy is given memory used before, as the server's stage is: the conversions write into arrays
made once, and its process runs with glibc told to keep freed memory and to take every block
from the heap (MALLOC_MMAP_MAX_=0, MALLOC_TRIM_THRESHOLD_), so that the filtered copy sosfilt
makes at every call (it has no output argument) reuses pages touched before.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = 7
# glibc keeps freed memory: no block is mapped on its own (sosfilt's copy of 12 x 485000 doubles
# is above the largest mmap threshold glibc takes) and the heap is never trimmed.
KEEP_MEMORY = {"MALLOC_MMAP_MAX_": "0", "MALLOC_TRIM_THRESHOLD_": str(1 << 40), "MALLOC_TOP_PAD_": str(64 << 20)}


def load_inputs(np, folder):
    sos = []
    with open(os.path.join(folder, "sos.txt")) as text:
        for line in text:
            if line.startswith("#"):
                channels, samples = int(line.split()[2]), int(line.split()[4])
            else:
                sos.append([float.fromhex(v) if v != "1" else 1.0 for v in line.split()])
    samples_in = np.fromfile(os.path.join(folder, "samples.i32"), dtype="<i4").reshape(channels, samples)
    return np.array(sos), samples_in


def scipy_worker(folder):
    """One warm-up run, then one timed run; prints its seconds."""
    import numpy as np
    from scipy.signal import sosfilt
    sos, samples_in = load_inputs(np, folder)
    x = np.empty(samples_in.shape, dtype=np.float64)
    out = np.empty(samples_in.shape, dtype=np.int32)

    def run():
        # As the stage: int32 in, int32 out (rounded as the stage rounds, clipped to int32).
        start = time.perf_counter()
        np.copyto(x, samples_in, casting="unsafe")
        y = sosfilt(sos, x, axis=-1)
        np.add(y, 0.5, out=y)
        np.trunc(y, out=y)
        np.clip(y, -2147483648.0, 2147483647.0, out=y)
        np.copyto(out, y, casting="unsafe")
        return time.perf_counter() - start

    run()
    print(f"{run():.6f}")
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--scipy":
        return scipy_worker(sys.argv[2])
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "bench", "bench_filter_stage")
    try:
        import numpy as np
        import scipy.signal  # noqa: F401
    except ImportError as error:
        print(f"filter_vs_scipy: numpy and scipy are needed ({error}); scripts/setup installs them")
        return 1
    env = dict(os.environ, **KEEP_MEMORY)
    me = [sys.executable, os.path.abspath(__file__), "--scipy"]
    with tempfile.TemporaryDirectory(prefix="filter-vs-scipy-") as folder:
        subprocess.run([program, "--emit", folder], check=True, stdout=subprocess.DEVNULL)
        sos, samples_in = load_inputs(np, folder)
        channels, samples = samples_in.shape

        def scipy_run():
            out = subprocess.run(me + [folder], check=True, capture_output=True, text=True, env=env)
            return float(out.stdout.split()[-1])

        def server_run():
            out = subprocess.run([program, "--once", folder], check=True, capture_output=True, text=True)
            return float(out.stdout.split()[-1])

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
    print("reference: scipy.signal.sosfilt on the same int32 samples, int32 to float64 and back timed,"
          " into arrays made once, glibc keeping freed memory")
    print(f"scipy sosfilt / server filter stage           {statistics.median(ratios):6.2f}  "
          f"(pairs {len(ratios)}: {min(ratios):.2f} .. {max(ratios):.2f}; "
          f"{statistics.median(scipy_times):.4f} s / {statistics.median(server_times):.4f} s)")
    met = statistics.median(ratios) >= 2.0
    print(f"(goal: at least 2.00: {'met' if met else 'MISSED'})")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
