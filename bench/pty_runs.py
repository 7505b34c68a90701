#!/usr/bin/env python3
"""Whole runs of the real quimbrel binary in a pseudo-terminal, and of SWI-Prolog on the
same logic: start, load, the one question, the result, the end.

For each plain workload of bench/workloads.py and each size, the rule file is written to
a temporary directory; each quimbrel binary given runs in an 80x25 pseudo-terminal with
TERM=xterm, the question is answered with its first value (Down, Enter), "n" declines the
reasoning and "n" a further consultation. Measured: the wall time from the start to the
question showing and to the process's end, and the process's peak resident memory
(VmHWM, read at the last question). The binaries and SWI-Prolog take turns, run by run,
so that they share the machine's state alike.

SWI-Prolog (swipl, if installed) consults the same knowledge base written as Prolog
clauses of v(Attribute, Value) and proves the goal by its own backward chaining, the
answer to the question being a fact:
    chain:    v(aI, y) :- v(aI-1, y).        v(a0, y).       ?- v(aN, y).
    fan:      v(g, yes) :- v(key, kI).      v(key, kN) :- v(start, yes).  v(start, yes).
    wide:     v(qI, y) :- v(pI, y).          v(pN, y).       ?- v(qN, y).
    deep:     v(g, y) :- v(p1, y), ..., v(pN, y).   v(pI, y) :- v(s, y).   v(s, y).

Usage: bench/pty_runs.py [LABEL=]QUIMBREL_BINARY... [--sizes 10000,100000,...]
                         [--workloads chain,...] [--repeat K] [--no-prolog]
Prints a Markdown table: a row a workload, size and binary (best of K runs for time,
the median beside it; memory of the best run).
"""
import argparse
import fcntl
import os
import pty
import resource
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

import workloads


def write_prolog(path, kind, n):
    with open(path, "w") as f:
        w = f.write
        w(":- style_check(-singleton).\n:- discontiguous v/2.\n")
        if kind == "chain":
            w("v(a0, y).\n")
            for i in range(1, n + 1):
                w("v(a%d, y) :- v(a%d, y).\n" % (i, i - 1))
            goal = "v(a%d, y)" % n
        elif kind == "fan":
            w("v(start, yes).\nv(key, k%d) :- v(start, yes).\n" % n)
            for i in range(1, n + 1):
                w("v(g, yes) :- v(key, k%d).\n" % i)
            goal = "v(g, yes)"
        elif kind == "wide":
            w("v(p%d, y).\n" % n)
            for i in range(1, n + 1):
                w("v(q%d, y) :- v(p%d, y).\n" % (i, i))
            goal = "v(q%d, y)" % n
        elif kind == "deep":
            w("v(s, y).\n")
            for i in range(1, n + 1):
                w("v(p%d, y) :- v(s, y).\n" % i)
            w("v(g, y) :- " + ", ".join("v(p%d, y)" % i for i in range(1, n + 1)) + ".\n")
            goal = "v(g, y)"
    return goal


def run_quimbrel(binary, directory, name, timeout=600):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm")
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        if slave > 2:
            os.close(slave)
        os.chdir(directory)
        os.execve(binary, [binary, name], env)
    os.close(slave)
    seen = b""
    asked = None
    peak = 0
    keys = [(b"value", b"\x1b[B\r"), (b"reasoning", b"n"), (b"consultation", b"n")]
    while True:
        ready, _, _ = select.select([master], [], [], 1.0)
        if time.monotonic() - start > timeout:
            os.kill(pid, 9)
            raise RuntimeError("timeout waiting for %r; last output %r" % (keys[0][0] if keys else None, seen[-300:]))
        if not ready:
            continue
        try:
            data = os.read(master, 1 << 16)
        except OSError:
            break
        if not data:
            break
        seen = (seen + data)[-4096:]
        while keys and keys[0][0] in seen:
            if asked is None:
                asked = time.monotonic() - start
            if len(keys) == 1:
                # The peak is behind us (the reset only gives back). The kernel's own
                # figure for the process, since rusage would count what the forked
                # interpreter held before the exec.
                peak = high_water(pid)
            os.write(master, keys[0][1])
            seen = seen[seen.index(keys[0][0]) + len(keys[0][0]):]
            keys.pop(0)
    _, status, usage = os.wait4(pid, 0)
    total = time.monotonic() - start
    os.close(master)
    if os.waitstatus_to_exitcode(status) != 0 or keys:
        raise RuntimeError("quimbrel did not end normally (status %d)" % status)
    return asked, total, peak


def high_water(pid):
    """The process's peak resident memory in bytes (VmHWM)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    raise RuntimeError("no VmHWM")


def run_prolog(path, goal):
    # GNU time reports swipl's own peak: a child of this interpreter would count the
    # interpreter's pages too.
    timed = ["/usr/bin/time", "-f", "maxrss %M"] if os.path.exists("/usr/bin/time") else []
    start = time.monotonic()
    p = subprocess.run(timed + ["swipl", "-q", "-g",
                        "consult('%s'), (%s -> writeln(yes) ; writeln(no))" % (path, goal), "-t", "halt"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    total = time.monotonic() - start
    out = p.stdout.decode().strip()
    if out != "yes":
        raise RuntimeError("swipl: %r %r" % (out, p.stderr[-500:]))
    rss = [line for line in p.stderr.decode().splitlines() if line.startswith("maxrss ")]
    return total, int(rss[-1].split()[1]) * 1024 if rss else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaries", nargs="+", help="[LABEL=]PATH")
    ap.add_argument("--sizes", default="10000,100000,1000000")
    ap.add_argument("--workloads", default="chain,fan,wide,deep")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--no-prolog", action="store_true")
    args = ap.parse_args()
    binaries = []
    for b in args.binaries:
        label, _, path = b.rpartition("=")
        binaries.append((label or os.path.basename(path), os.path.abspath(path)))
    prolog = not args.no_prolog and shutil.which("swipl")
    if not args.no_prolog and not prolog:
        print("(swipl is not installed: no comparison)", file=sys.stderr)
    sizes = [int(s) for s in args.sizes.split(",")]
    directory = tempfile.mkdtemp(prefix="quimbrel-pty-")
    print("| workload | N | run | to the question | whole run (best) | median | peak RSS | RSS / N |" +
          (" SWI-Prolog (best) | SWI RSS | SWI / run |" if prolog else ""))
    print("|---|---:|---|---:|---:|---:|---:|---:|" + ("---:|---:|---:|" if prolog else ""))
    try:
        for kind in args.workloads.split(","):
            for n in sizes:
                name = "%s-%d.rules" % (kind, n)
                workloads.write(kind, n, os.path.join(directory, name))
                ppath = os.path.join(directory, "%s-%d.pl" % (kind, n))
                goal = write_prolog(ppath, kind, n) if prolog else None
                runs = {label: [] for label, _ in binaries}
                pruns = []
                for _ in range(args.repeat):
                    for label, binary in binaries:
                        runs[label].append(run_quimbrel(binary, directory, name))
                    if prolog:
                        try:
                            pruns.append(run_prolog(ppath, goal))
                        except RuntimeError as e:
                            print("(swipl failed on %s: %s)" % (name, str(e)[:200]), file=sys.stderr)
                pbest = min(pruns, key=lambda r: r[0]) if pruns else None
                for label, _ in binaries:
                    best = min(runs[label], key=lambda r: r[1])
                    median = sorted(r[1] for r in runs[label])[len(runs[label]) // 2]
                    row = "| %s | %s | %s | %.3f s | %.3f s | %.3f s | %.1f MB | %d B |" % (
                        kind, format(n, ","), label, best[0], best[1], median, best[2] / 1e6, best[2] / n)
                    if pbest:
                        row += " %.3f s | %.1f MB | %.1fx |" % (pbest[0], pbest[1] / 1e6, pbest[0] / best[1])
                    elif prolog:
                        row += " failed | | |"
                    print(row, flush=True)
                os.remove(os.path.join(directory, name))
                if prolog:
                    os.remove(ppath)
    finally:
        shutil.rmtree(directory)


if __name__ == "__main__":
    main()
