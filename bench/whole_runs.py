#!/usr/bin/env python3
"""Whole headless runs of bench_consultation, each workload and size in a process of its
own (one run, as the program makes one), so that the process's peak resident memory is
that run's and no run finds memory warm from another; prints a Markdown table.

Usage: bench/whole_runs.py BUILD_DIR [--sizes 1000,...] [--workloads chain,...] [--repeat K]
(BUILD_DIR: a Release build with -DQUIMBREL_BENCH=ON.) Time figures are the best of K
processes; the growth column is the whole run's time over the one at a tenth of the size.
"""
import argparse
import json
import os
import subprocess


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--sizes", default="1000,10000,100000,1000000")
    ap.add_argument("--workloads", default="chain,fan,wide,premises")
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    bench = os.path.join(args.build, "bench", "bench_consultation")
    print("| workload | N | whole run | to the question | question to result | reset and end |"
          " growth | heap / N | peak RSS | RSS / N |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for kind in args.workloads.split(","):
        previous = None
        for n in [int(s) for s in args.sizes.split(",")]:
            if kind == "premises" and n > 100000:
                continue
            runs = []
            for _ in range(args.repeat):
                out = subprocess.run([bench, "--benchmark_filter=^%s/%d/" % (kind, n), "--benchmark_format=json"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
                b = json.loads(out)["benchmarks"][0]
                if b.get("error_occurred"):
                    raise RuntimeError("%s/%d: %s" % (kind, n, b.get("error_message")))
                runs.append(b)
            best = min(runs, key=lambda b: b["whole_s"])
            growth = "%.1fx" % (best["whole_s"] / previous) if previous else ""
            previous = best["whole_s"]
            print("| %s | %s | %.4f s | %.4f s | %.4f s | %.4f s | %s | %.0f B | %.1f MB | %.0f B |" % (
                kind, format(n, ","), best["whole_s"], best["load_s"], best["solve_s"], best["reset_s"], growth,
                best["heap_per_n"], min(b["rss_peak"] for b in runs) / 1e6, min(b["rss_per_n"] for b in runs)), flush=True)


if __name__ == "__main__":
    main()
