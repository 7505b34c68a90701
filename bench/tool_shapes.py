#!/usr/bin/env python3
"""quimbrel-kb's check, graph, run and test on the shapes of bench/shapes.py at N, 2N and
4N: instructions counted by callgrind (children included, for test's workers), or with
--rss the wall time (user and system time beside it) and peak resident memory of plain
runs, with the memory over N; prints a Markdown table whose
steps are each size's figure over the one before (linear work gives 2.0x).

Usage: bench/tool_shapes.py BUILD_DIR [--before OTHER_BUILD_DIR] [--n 25000]
       [--shapes deepfail,...,chain] [--commands check,graph,graph-text,run,test]
       [--rss | --outside-load] [--timeout S] [-j K]
(BUILD_DIR: a Release build; callgrind comes from valgrind.) With --before, each row
gives the other build's figures first, measured in the same run. --outside-load counts
only what is not the program's own loading (LoadRuleFile and what it calls), so that a
shape that breaks the program's index shows what the tool itself adds.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import subprocess
import tempfile

import shapes


def command_line(tool, command, rules, answers, cases):
    return {
        "check": [tool, "check", rules],
        "graph": [tool, "graph", rules],
        "graph-text": [tool, "graph", "--format=text", rules],
        "run": [tool, "run", rules, "--answers", answers],
        "test": [tool, "test", rules, cases, "-j", "1"],
    }[command]


def loading(callgrind_file):
    """The instructions inside the program's LoadRuleFile, callees included."""
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", callgrind_file], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    m = re.search(r"^\s*([\d,]+) .*LoadRuleFile\(\)", text, re.M)
    return int(m.group(1).replace(",", "")) if m else 0


def instructions(argv, folder, timeout, n, outside_load=False):
    out = os.path.join(folder, "callgrind.%s.%%p" % os.path.basename(folder))
    try:
        subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes", "--callgrind-out-file=" + out] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "over %d s" % timeout
    total = 0
    for f in glob.glob(out.replace("%p", "*")):
        with open(f) as text:
            m = re.search(r"^(?:summary|totals): (\d+)", text.read(), re.M)
        total += int(m.group(1)) if m else 0
        if outside_load:
            total -= loading(f)
        os.remove(f)
    return total, "%.3g" % total if total else "failed"


def resident(argv, folder, timeout, n):
    try:
        p = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M %x"] + argv, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "over %d s" % timeout
    seconds, user, system, kb, code = p.stderr.strip().splitlines()[-1].split()
    note = "" if code in ("0", "1") else " (exit %s)" % code
    return float(kb) * 1024, "%s s (cpu %.2f s), %.1f MB, %d B/N%s" % (
        seconds, float(user) + float(system), float(kb) / 1024, float(kb) * 1024 / n, note)


def measure(job):
    build, shape, command, n, rss, timeout, outside_load = job
    with tempfile.TemporaryDirectory(prefix="quimbrel-shapes-") as folder:
        rules, answers, cases = shapes.write(shape, n, folder)
        argv = command_line(os.path.join(build, "quimbrel-kb"), command, rules, answers, cases)
        if rss:
            return resident(argv, folder, timeout, n)
        return instructions(argv, folder, timeout, n, outside_load)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--before", default="")
    ap.add_argument("--n", type=int, default=25000)
    ap.add_argument("--shapes", default=",".join(shapes.SHAPES))
    ap.add_argument("--commands", default="check,graph,graph-text,run,test")
    ap.add_argument("--rss", action="store_true")
    ap.add_argument("--outside-load", action="store_true")
    ap.add_argument("--timeout", type=int, default=300)
    ap.add_argument("-j", type=int, default=4)
    args = ap.parse_args()
    sizes = [args.n, 2 * args.n, 4 * args.n]
    rows = [(s, c) for s in args.shapes.split(",") for c in args.commands.split(",")]
    builds = [args.before, args.build] if args.before else [args.build]
    jobs = [(b, s, c, n, args.rss, args.timeout, args.outside_load) for s, c in rows for b in builds for n in sizes]
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        results = list(pool.map(measure, jobs))
    what = "time, peak RSS" if args.rss else "instructions outside loading" if args.outside_load else "instructions"
    sized = "N = %s | 2N | 4N" % format(args.n, ",")
    if args.before:
        print("| shape | command | before: %s | | | steps | after: %s | | | steps |" % (what, what))
        print("|---|---|---:|---:|---:|---|---:|---:|---:|---|")
        print("| | | %s | | %s | |" % (sized, sized))
    else:
        print("| shape | command | %s |  |  | steps |" % what)
        print("|---|---|---:|---:|---:|---|")
        print("| | | %s | |" % sized)
    per_row = 3 * len(builds)
    for i, (shape, command) in enumerate(rows):
        cells = []
        for k in range(len(builds)):
            row = results[per_row * i + 3 * k:per_row * i + 3 * k + 3]
            steps = ", ".join("%.2fx" % (b[0] / a[0]) if a[0] and b[0] else "-" for a, b in zip(row, row[1:]))
            cells.append("%s | %s" % (" | ".join(r[1] for r in row), steps))
        print("| %s | %s | %s |" % (shape, command, " | ".join(cells)), flush=True)


if __name__ == "__main__":
    main()
