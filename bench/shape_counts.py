#!/usr/bin/env python3
"""Instruction counts (callgrind) of whole runs on the shapes of bench/workloads.py at N,
2N and 4N, and how much each step grows: a linear program grows 2x a step.

Each column is a command run on every file, with {file} and {questions} in it replaced by
the rule file's path and its number of questions, e.g.
    --column 'program=build-rel/bench/bench_headless_run {file} {questions}'
    --column 'check=build-rel/quimbrel-kb check {file}'
Columns given as LABEL=COMMAND; several of them are measured side by side, on the same
files, in the same run. A run that takes longer than --timeout seconds under callgrind
is shown as such.

Usage: bench/shape_counts.py --column LABEL=COMMAND [--column ...] [--n 25000]
                             [--shapes deepfail,...] [--timeout 600]
Prints a Markdown table.
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import tempfile

import workloads


def instructions(command, timeout):
    """The instructions callgrind counts for Command, or a note why there is no count."""
    try:
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "over %d s" % timeout
    counted = re.search(rb"Collected : (\d+)", p.stderr)
    if not counted:
        return None, "no count (exit %d)" % p.returncode
    return int(counted.group(1)), "" if p.returncode == 0 else "exit %d" % p.returncode


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--column", action="append", required=True, help="LABEL=COMMAND")
    ap.add_argument("--n", type=int, default=25000)
    ap.add_argument("--shapes", default=",".join(workloads.SHAPES))
    ap.add_argument("--timeout", type=int, default=600)
    args = ap.parse_args()
    columns = [c.split("=", 1) for c in args.column]
    sizes = [args.n, 2 * args.n, 4 * args.n]
    directory = tempfile.mkdtemp(prefix="quimbrel-shapes-")
    print("| shape | run | %s | %s | %s | 2N / N | 4N / 2N |" % tuple(format(n, ",") for n in sizes))
    print("|---|---|---:|---:|---:|---:|---:|")
    try:
        for shape in args.shapes.split(","):
            counts = {label: [] for label, _ in columns}
            for n in sizes:
                path = os.path.join(directory, "%s-%d.rules" % (shape, n))
                facts = workloads.write(shape, n, path)
                for label, command in columns:
                    words = [w.replace("{file}", path).replace("{questions}", str(facts["questions"]))
                             for w in shlex.split(command)]
                    counts[label].append(instructions(words, args.timeout))
                os.remove(path)
            for label, _ in columns:
                cells = ["%s%s" % (format(c, ",") if c else "", " (%s)" % note if note else "")
                         for c, note in counts[label]]
                steps = []
                for (a, _), (b, _) in zip(counts[label], counts[label][1:]):
                    steps.append("%.2fx" % (b / a) if a and b else "")
                print("| %s | %s | %s | %s |" % (shape, label, " | ".join(cells), " | ".join(steps)), flush=True)
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
