#!/usr/bin/env python3
"""Loading the benchmark documents through the Python module against the
same load in C++ alone, measured in the same process (CPU time, the
machines are shared): the cost of the binding is the ratio.

    bench_python.py DIR    DIR holds bench_descriptor.xml and bench_settings.xml
                           (ostrel_bench_files DIR writes them)
"""

import gc
import pathlib
import statistics
import sys
import time

import ostrel

GOAL = 1.05
ROUNDS = 9


def cpu_seconds(action):
    start = time.process_time()
    action()
    return time.process_time() - start


def load_each(source, repeat):
    for _ in range(repeat):
        ostrel.load(source)  # dropped at once, as the C++ loop frees each tree


def measure(source, repeat):
    """Median over interleaved rounds of (Python time, C++ time) per load."""
    python, reference = [], []
    ostrel._load_in_cpp(source, 1)  # warm caches and the key map alike
    ostrel.load(source)
    for _ in range(ROUNDS):
        gc.collect()
        reference.append(cpu_seconds(lambda: ostrel._load_in_cpp(source, repeat)) / repeat)
        python.append(cpu_seconds(lambda: load_each(source, repeat)) / repeat)
    return statistics.median(python), statistics.median(reference)


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    directory = pathlib.Path(argv[1])
    worst = 0.0
    for name in ("bench_descriptor.xml", "bench_settings.xml"):
        path = directory / name
        for kind, source in (("memory", path.read_bytes()), ("file", str(path))):
            python, reference = measure(source, repeat=5)
            ratio = python / reference
            worst = max(worst, ratio)
            print(
                f"python_load/{kind}/{name.split('_')[1].split('.')[0]:<10} {python * 1e3:8.2f} ms"
                f"  C++ {reference * 1e3:8.2f} ms  ratio {ratio:.3f}"
            )
    verdict = "met" if worst <= GOAL else f"missed by {worst / GOAL - 1:.1%}"
    print(f"goal: Python load at most {GOAL}x the C++ load: worst ratio {worst:.3f}, {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
