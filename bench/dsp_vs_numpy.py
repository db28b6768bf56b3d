#!/usr/bin/python3
"""Our real FFT (2^19 points) and FFT correlation (two traces of 480000 samples) against numpy's
FFT on the same samples, with memory reused on both sides.

    python3 bench/dsp_vs_numpy.py [build/bench/bench_dsp_speed]

Ours keeps its work arrays between calls; numpy takes fresh arrays at every call, and glibc
hands large freed blocks back to the system, so that by default every numpy call also pays for
faulting its arrays in again. The comparison that counts therefore runs numpy with glibc told
to keep freed memory (MALLOC_MMAP_THRESHOLD_ and MALLOC_TRIM_THRESHOLD_ in its environment): its
arrays then reuse pages touched before, as ours do. numpy's default (fresh memory at each call)
is printed after it for comparison only.

bench_dsp_speed writes the samples; each side then runs in a process of its own that makes one
warm-up run and times TIMED runs of each computation (the median counts): ours is
`bench_dsp_speed --time DIR`, numpy's this script with --numpy DIR (numpy.fft.rfft of the 2^19
samples; the circular correlation at the traces' own length: rfft, product with the conjugate,
irfft). Each round runs numpy with memory kept, ours and numpy by default, in reverse order every
other round; the ratios are time ours / numpy per round, of which the median is printed with
the spread. Goals, with memory reused on both sides: the real FFT at most 1.0, the correlation
at most 1.2. The script also checks that both give the same results, and exits with 1 when a
goal is missed or the results differ.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = 11
TIMED = 5
# glibc keeps freed memory: blocks up to 32 MB (its largest threshold) come from the heap, and the
# heap is never trimmed.
KEEP_MEMORY = {"MALLOC_MMAP_THRESHOLD_": str(32 * 1024 * 1024), "MALLOC_TRIM_THRESHOLD_": str(1 << 40)}
GOALS = {"fft": 1.0, "correlation": 1.2}


def load_samples(np, folder):
    x = np.fromfile(os.path.join(folder, "fft.f64"), dtype=np.float64)
    ref = np.fromfile(os.path.join(folder, "ref.f64"), dtype=np.float64)
    other = np.fromfile(os.path.join(folder, "x.f64"), dtype=np.float64)
    return x, ref, other


def numpy_fft(np, x):
    return np.fft.rfft(x)


def numpy_correlation(np, ref, other):
    # r[i] = sum_k ref[(i + k) mod n] * other[k]
    return np.fft.irfft(np.fft.rfft(ref) * np.conj(np.fft.rfft(other)), len(ref))


def numpy_worker(folder):
    """Times numpy in this process: one warm-up run, then the median of TIMED runs of each."""
    import numpy as np
    x, ref, other = load_samples(np, folder)
    numpy_fft(np, x)
    numpy_correlation(np, ref, other)
    times = {"fft": [], "correlation": []}
    for _ in range(TIMED):
        start = time.perf_counter()
        numpy_fft(np, x)
        times["fft"].append(time.perf_counter() - start)
        start = time.perf_counter()
        numpy_correlation(np, ref, other)
        times["correlation"].append(time.perf_counter() - start)
    for key, values in times.items():
        print(f"{key} {statistics.median(values):.6f}")
    return 0


def environment(keep_memory):
    env = {k: v for k, v in os.environ.items() if k not in KEEP_MEMORY}
    if keep_memory:
        env.update(KEEP_MEMORY)
    return env


def timed(command, keep_memory):
    out = subprocess.run(command, check=True, capture_output=True, text=True, env=environment(keep_memory))
    values = dict(line.split() for line in out.stdout.splitlines())
    return float(values["fft"]), float(values["correlation"])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--numpy":
        return numpy_worker(sys.argv[2])
    program = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "bench", "bench_dsp_speed")
    try:
        import numpy as np
    except ImportError as error:
        print(f"dsp_vs_numpy: numpy is needed ({error}); scripts/setup installs it")
        return 1
    me = [sys.executable, os.path.abspath(__file__), "--numpy"]
    with tempfile.TemporaryDirectory(prefix="dsp-vs-numpy-") as folder:
        subprocess.run([program, "--emit", folder], check=True, stdout=subprocess.DEVNULL)
        x, ref, other = load_samples(np, folder)

        runs = {
            "numpy kept": lambda: timed(me + [folder], True),
            "ours": lambda: timed([program, "--time", folder], True),
            "numpy fresh": lambda: timed(me + [folder], False),
        }
        order = list(runs)
        times = {name: [] for name in order}
        for round_ in range(ROUNDS):
            for name in order if round_ % 2 == 0 else reversed(order):
                times[name].append(runs[name]())

        # The results of the last run of ours against numpy's.
        spectrum = numpy_fft(np, x)
        correlation = numpy_correlation(np, ref, other)
        mine = np.fromfile(os.path.join(folder, "spectrum.c128"), dtype=np.complex128)
        mine_r = np.fromfile(os.path.join(folder, "correlation.f64"), dtype=np.float64)
        fft_error = np.max(np.abs(mine - spectrum)) / np.max(np.abs(spectrum))
        correlation_error = np.max(np.abs(mine_r - correlation)) / np.max(np.abs(correlation))

    def ratios(reference, index):
        return [o[index] / r[index] for o, r in zip(times["ours"], times[reference])]

    def median_ms(name, index):
        return statistics.median(t[index] for t in times[name]) * 1e3

    def line(what, reference, index):
        r = ratios(reference, index)
        return (f"  {what:<36} {statistics.median(r):5.2f}  (rounds {len(r)}: {min(r):.2f} .. {max(r):.2f}; "
                f"{median_ms('ours', index):.2f} ms / {median_ms(reference, index):.2f} ms)")

    print(f"real FFT of {len(x)} points; circular correlation of two traces of {len(ref)} samples")
    load = os.getloadavg()
    print(f"conditions: {os.cpu_count()} processors, load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} "
          f"(at the end of the run); threads: one on each side, each side in a process of its own, "
          f"median of {TIMED} timed runs after a warm-up run")
    print(f"reference: numpy {np.__version__} FFT (numpy.fft.rfft; irfft at the traces' length) on the same samples")
    missed = []
    print("time ours / numpy, memory reused on both sides (numpy with glibc keeping freed memory):")
    for what, index, key in (("real FFT 2^19: ours / numpy", 0, "fft"),
                             ("FFT correlation: ours / numpy", 1, "correlation")):
        value = statistics.median(ratios("numpy kept", index))
        verdict = "met" if value <= GOALS[key] else "MISSED"
        if value > GOALS[key]:
            missed.append(key)
        print(f"{line(what, 'numpy kept', index)}  goal at most {GOALS[key]:.1f}: {verdict}")
    print("for comparison only, numpy taking fresh memory at every call (glibc's default; ours keeps its arrays):")
    print(line("real FFT 2^19: ours / numpy", "numpy fresh", 0))
    print(line("FFT correlation: ours / numpy", "numpy fresh", 1))
    agree = fft_error < 1e-9 and correlation_error < 1e-9
    print(f"largest difference from numpy: FFT {fft_error:.1e}, correlation {correlation_error:.1e} "
          f"of the largest value{'' if agree else ' (MISSED: at most 1e-9)'}")
    print("(ratios: time ours / numpy, below 1: ours is faster)")
    return 0 if agree and not missed else 1


if __name__ == "__main__":
    sys.exit(main())
