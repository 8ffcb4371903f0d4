#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Loads every test tape of tests/data/loaders with two builds of mirva side by side.

Each tape is loaded RUNS times (7 unless given) by each program, the two taking turns, so that
both meet the same load of the machine: `mirva --load TAPE OUT.scr`, from process start. The
time of a run is the processor time of the process (user and system, from getrusage, in
microseconds). For each tape it prints the median and the maximum of each program, in
milliseconds, and says when a program's screen is not the tape's NAME.scr; then the median
over the tapes of the medians, and the largest median.

Usage: load_compare.py MIRVA_BEFORE MIRVA_AFTER [RUNS]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile

TAPES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "loaders")


def processor_ms(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime
    return used * 1000


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    programs = [os.path.abspath(path) for path in sys.argv[1:3]]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    tapes = sorted(name for name in os.listdir(TAPES) if name.endswith((".tap", ".tzx", ".pzx")))
    medians = {program: [] for program in programs}
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.scr")
        print("tape", *(f"median max ({os.path.basename(os.path.dirname(p))})" for p in programs))
        for tape in tapes:
            path = os.path.join(TAPES, tape)
            with open(os.path.splitext(path)[0] + ".scr", "rb") as expected_file:
                expected = expected_file.read()
            times = {program: [] for program in programs}
            wrong = set()
            for _ in range(runs):
                for program in programs:
                    if os.path.exists(out):
                        os.remove(out)
                    times[program].append(processor_ms([program, "--load", path, out]))
                    if not os.path.exists(out) or open(out, "rb").read() != expected:
                        wrong.add(program)
            line = [tape]
            for program in programs:
                medians[program].append(statistics.median(times[program]))
                line.append(f"{medians[program][-1]:.1f} {max(times[program]):.1f}")
                if program in wrong:
                    line.append("(wrong screen)")
            print(*line)
    for program in programs:
        print(program, "median of medians %.1f, largest median %.1f" %
              (statistics.median(medians[program]), max(medians[program])))


if __name__ == "__main__":
    main()
