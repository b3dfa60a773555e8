#!/usr/bin/env python3
"""Runs an old and a new build of one Google Benchmark binary in alternation and prints, for every
benchmark both report, the median of its real-time ratio (the "rtf" counter) and new / old.

Alternating rounds put both binaries under the same load, so a slow spell of the machine costs
both alike; pin the run to one core so that neither moves between cores mid-measurement:

    taskset -c 6 bench/paired.py OLD/processor_bench NEW/processor_bench \
        --filter 'PluginProcess' --rounds 5
"""

import argparse
import json
import statistics
import subprocess
import sys


def run_once(binary, pattern, min_time, counter):
    command = [binary, "--benchmark_format=json", "--benchmark_min_time=" + str(min_time)]
    if pattern:
        command.append("--benchmark_filter=" + pattern)
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    ratios = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("run_type", "iteration") == "iteration" and counter in entry:
            ratios[entry["name"]] = entry[counter]
    return ratios


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default="", help="benchmark name pattern (regular expression)")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each binary, alternating")
    parser.add_argument("--min-time", type=float, default=0.5, help="seconds per benchmark and run")
    parser.add_argument("--counter", default="rtf", help="the counter to compare (default: the real-time ratio)")
    args = parser.parse_args()

    old, new = {}, {}
    for round_index in range(args.rounds):
        # Swap which binary goes first each round, so neither always meets a warmer cache.
        order = [(args.old, old), (args.new, new)]
        if round_index % 2 == 1:
            order.reverse()
        for binary, into in order:
            for name, ratio in run_once(binary, args.filter, args.min_time, args.counter).items():
                into.setdefault(name, []).append(ratio)
        print(f"round {round_index + 1} of {args.rounds} done", file=sys.stderr)

    names = [name for name in new if name in old]
    if not names:
        sys.exit(f"no benchmark reported the counter {args.counter} in both binaries")
    width = max(len(name) for name in names)
    print(f"{'benchmark':<{width}}  {'old ' + args.counter:>12}  {'new ' + args.counter:>12}  {'new/old':>7}")
    for name in names:
        o, n = statistics.median(old[name]), statistics.median(new[name])
        print(f"{name:<{width}}  {o:12.2f}  {n:12.2f}  {n / o:7.3f}")


if __name__ == "__main__":
    main()
