#!/usr/bin/env python3
"""Generated rule files for the whole-run benchmarks, one generator a workload: the four
plain workloads of bench/workloads.h, and shapes made to break an index. Each workload
has a known result and a known number of questions, each answered with its first value.

Plain workloads (N rules):
  chain      rule i concludes a<i> from a<i-1>; the goal a<N> goes N attributes deep.
  fan        N candidate rules conclude g, each from its own value of key; the last holds.
  wide       N independent rules, rule i concluding q<i> from p<i>; the goal is q<N>.
  deep       one rule of N premises p1..pN concludes g; one more gives them all from s.
Shapes (N conclusions, values, names or questions):
  deepfail   a failing rule of N conclusions, one rule for each of them, then one rule of
             the N premises: every conclusion's next rule is sought after the failing one.
  multiconc  two rules concluding the same N names, the first of them failing.
  prefixes   a chain of N rules whose names share their first 200 characters.
  menu       one question of N values, each concluding the goal by a rule of its own.
  goalvalues one rule gives the goal N values, all shown in the result.
  derived    N failing candidates for the goal, each failing on a premise that a rule of
             its own derives.
  questions  one rule of N premises, each asked.
  premises   the same as deep: a rule of N premises.

As a script: workloads.py NAME N FILE writes the rule file and prints its facts as JSON
(rules, questions, result), for other benchmarks to use.
"""
import json
import sys

PREFIX = ("a shared beginning of two hundred characters " * 5)[:200].replace(" ", "-")


def _clauses(w, clauses, first, joint):
    """Writes clauses a line each: 'first c1' then 'joint cI'."""
    for i, c in enumerate(clauses):
        w((first if i == 0 else joint) + c + "\n")


def chain(w, n):
    w("goal (a%d)\n" % n)
    for i in range(1, n + 1):
        w("if a%d = y then a%d = y.\n" % (i - 1, i))
    return {"rules": n, "questions": 1, "result": "a%d = y" % n}


def fan(w, n):
    w("goal (g)\nif start = yes then key = k%d.\n" % n)
    for i in range(1, n + 1):
        w("if key = k%d then g = yes.\n" % i)
    return {"rules": n + 1, "questions": 1, "result": "g = yes"}


def wide(w, n):
    w("goal (q%d)\n" % n)
    for i in range(1, n + 1):
        w("if p%d = y then q%d = y.\n" % (i, i))
    return {"rules": n, "questions": 1, "result": "q%d = y" % n}


def deep(w, n):
    w("goal (g)\n")
    names = ["p%d = y" % i for i in range(1, n + 1)]
    _clauses(w, names, "if s = y then ", "& ")
    w(".\n")
    _clauses(w, names, "if ", "& ")
    w("then g = y.\n")
    return {"rules": 2, "questions": 1, "result": "g = y"}


def _failing_first(w, n, further):
    """The goal g from c1..cN; s is asked and answered a, so a rule 'if s = b' fails."""
    w("goal (g)\nif s = a then t = y.\n")
    concluded = ["c%d = y" % i for i in range(1, n + 1)]
    _clauses(w, concluded, "if s = b then ", "& ")
    w(".\n")
    further(concluded)
    _clauses(w, concluded, "if ", "& ")
    w("then g = y.\n")


def deepfail(w, n):
    _failing_first(w, n, lambda concluded: [w("if s = a then %s.\n" % c) for c in concluded])
    return {"rules": n + 3, "questions": 1, "result": "g = y"}


def multiconc(w, n):
    def again(concluded):
        _clauses(w, concluded, "if s = a then ", "& ")
        w(".\n")
    _failing_first(w, n, again)
    return {"rules": 4, "questions": 1, "result": "g = y"}


def prefixes(w, n):
    w("goal (%s%d)\n" % (PREFIX, n))
    for i in range(1, n + 1):
        w("if %s%d = y\nthen %s%d = y.\n" % (PREFIX, i - 1, PREFIX, i))
    return {"rules": n, "questions": 1, "result": "%s%d = y" % (PREFIX, n)}


def menu(w, n):
    w("goal (g)\n")
    for i in range(1, n + 1):
        w("if m = v%d then g = y%d.\n" % (i, i))
    return {"rules": n, "questions": 1, "result": "g = y1"}


def goalvalues(w, n):
    w("goal (g)\n")
    _clauses(w, ["g = v%d" % i for i in range(1, n + 1)], "if s = y then ", "& ")
    w(".\n")
    return {"rules": 1, "questions": 1, "result": None}  # scrolled away by the values


def derived(w, n):
    w("goal (g)\n")
    for i in range(1, n + 1):
        w("if s = a then d%d = n.\nif d%d = y then g = y.\n" % (i, i))
    w("if s = a then g = z.\n")
    return {"rules": 2 * n + 1, "questions": 1, "result": "g = z"}


def questions(w, n):
    w("goal (g)\n")
    _clauses(w, ["q%d = y" % i for i in range(1, n + 1)], "if ", "& ")
    w("then g = y.\n")
    return {"rules": 1, "questions": n, "result": "g = y"}


PLAIN = {"chain": chain, "fan": fan, "wide": wide, "deep": deep}
SHAPES = {"deepfail": deepfail, "multiconc": multiconc, "prefixes": prefixes, "menu": menu,
          "goalvalues": goalvalues, "derived": derived, "questions": questions, "premises": deep}
ALL = dict(PLAIN, **SHAPES)


def write(name, n, path):
    """Writes workload NAME of size N to PATH; returns its facts."""
    with open(path, "w") as f:
        return ALL[name](f.write, n)


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ALL:
        sys.exit("usage: workloads.py {%s} N FILE" % ",".join(ALL))
    print(json.dumps(write(sys.argv[1], int(sys.argv[2]), sys.argv[3])))
