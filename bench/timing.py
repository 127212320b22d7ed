"""Timing whole commands, shared by the benchmark scripts."""
import statistics
import subprocess
import time


def median_ms(command, runs):
    """Median wall time in milliseconds of `runs` runs after one warm-up run."""
    times = []
    for i in range(runs + 1):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if i:
            times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)
