#!/usr/bin/env python3
"""quimbrel-kb check on the four plain workloads of bench/workloads.py, each run a process
of its own: wall time (best of K, the median beside it) and peak resident memory, with the
memory over N and over the file's bytes. With --before, each row gives the other build's
figures first, the two run in turn in the same run of this script. Prints a Markdown table.

Usage: bench/check_runs.py BUILD_DIR [--before OTHER_BUILD_DIR] [--sizes 100000,1000000]
       [--workloads chain,fan,wide,deep] [--repeat K]
(BUILD_DIR: a Release build.) Findings go to /dev/null; a million findings are written too.
"""
import argparse
import os
import statistics
import subprocess
import tempfile

import workloads


def run(tool, rules):
    p = subprocess.run(["/usr/bin/time", "-f", "%e %M", tool, "check", rules], stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    seconds, kb = p.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kb) * 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--before", default="")
    ap.add_argument("--sizes", default="100000,1000000")
    ap.add_argument("--workloads", default="chain,fan,wide,deep")
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    builds = ([("before", args.before)] if args.before else []) + [("after" if args.before else "", args.build)]
    print("| workload | N | file | build | time (best) | median | peak RSS | RSS / N | RSS / file byte |")
    print("|---|---:|---:|---|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory(prefix="quimbrel-check-runs-") as folder:
        for kind in args.workloads.split(","):
            for n in [int(s) for s in args.sizes.split(",")]:
                rules = os.path.join(folder, "%s-%d.rules" % (kind, n))
                workloads.write(kind, n, rules)
                size = os.path.getsize(rules)
                runs = {name: [] for name, _ in builds}
                for _ in range(args.repeat):
                    for name, build in builds:
                        runs[name].append(run(os.path.join(build, "quimbrel-kb"), rules))
                for name, _ in builds:
                    times = [t for t, _ in runs[name]]
                    rss = max(r for _, r in runs[name])
                    print("| %s | %s | %.1f MB | %s | %.2f s | %.2f s | %.0f MB | %d B | %.1f |" % (
                        kind, format(n, ","), size / 1e6, name, min(times), statistics.median(times), rss / 1e6,
                        rss / n, rss / size), flush=True)
                os.remove(rules)


if __name__ == "__main__":
    main()
