#!/usr/bin/env python3
"""Rule files of the shapes made to break an index or a tool's search, each with the
answers that lead to a known result, written as a rule file, an answers file (for
`quimbrel-kb run --answers`) and a case file (for `quimbrel-kb test`).

  deepfail   a failing rule of N conclusions, one rule for each of them, then one rule
             of the N premises
  multiconc  two rules concluding the same N names, the first fails
  prefixes   a chain of N rules whose names share a prefix of 200 characters
  menu       one question of N values, the last one answered
  goals      N goal values, all but the last failing on the answer
  derived    N failing candidates, each on a derived premise of its own
  questions  one rule of N premises, each asked and answered
  premises   one rule of N premises, all of them concluded by one rule
  chain      rule i concludes a<i> from a<i-1>, the goal is a<N> (bench/workloads.h's)

Usage: bench/shapes.py SHAPE N FOLDER  (writes FOLDER/SHAPE-N.rules, .answers, .cases)
Imported: write(shape, n, folder) gives the three paths.
"""
import os
import sys

PREFIX = "p" * 200


def deepfail(n):
    rules = ["goal (g)", "if s = n"] + ["%s p%d = y" % ("then" if i == 1 else "&", i) for i in range(1, n + 1)]
    rules[-1] += "."
    rules += ["if s = y then p%d = y." % i for i in range(1, n + 1)]
    rules += ["%s p%d = y" % ("if" if i == 1 else "&", i) for i in range(1, n + 1)] + ["then g = y."]
    return rules, [("s", "y")], "g = y"


def multiconc(n):
    rules = ["goal (g)"]
    for answer in ("n", "y"):
        rules += ["if s = " + answer] + ["%s p%d = y" % ("then" if i == 1 else "&", i) for i in range(1, n + 1)]
        rules[-1] += "."
    rules += ["%s p%d = y" % ("if" if i == 1 else "&", i) for i in range(1, n + 1)] + ["then g = y."]
    return rules, [("s", "y")], "g = y"


def prefixes(n):
    rules = ["goal (%s%d)" % (PREFIX, n)]
    for i in range(1, n + 1):
        rules += ["if %s%d = y" % (PREFIX, i - 1), "then %s%d = y." % (PREFIX, i)]
    return rules, [(PREFIX + "0", "y")], "%s%d = y" % (PREFIX, n)


def menu(n):
    rules = ["goal (g)"] + ["if q = v%d then g = yes." % i for i in range(1, n + 1)]
    return rules, [("q", "v%d" % n)], "g = yes"


def goals(n):
    rules = ["goal (g)"] + ["if s = n then g = r%d." % i for i in range(1, n)] + ["if s = y then g = r%d." % n]
    return rules, [("s", "y")], "g = r%d" % n


def derived(n):
    rules = ["goal (g)"] + ["if d%d = y then g = r%d." % (i, i) for i in range(1, n + 1)]
    rules += ["if s = y then d%d = n." % i for i in range(1, n + 1)] + ["if s = y then g = yes."]
    return rules, [("s", "y")], "g = yes"


def questions(n):
    rules = ["goal (g)"] + ["%s q%d = y" % ("if" if i == 1 else "&", i) for i in range(1, n + 1)] + ["then g = y."]
    return rules, [("q%d" % i, "y") for i in range(1, n + 1)], "g = y"


def premises(n):
    rules = ["goal (g)", "if s = y"] + ["%s p%d = y" % ("then" if i == 1 else "&", i) for i in range(1, n + 1)]
    rules[-1] += "."
    rules += ["%s p%d = y" % ("if" if i == 1 else "&", i) for i in range(1, n + 1)] + ["then g = y."]
    return rules, [("s", "y")], "g = y"


def chain(n):
    rules = ["goal (a%d)" % n] + ["if a%d = y then a%d = y." % (i - 1, i) for i in range(1, n + 1)]
    return rules, [("a0", "y")], "a%d = y" % n


# The shapes made to break an index; chain is the plain one, for time and memory.
SHAPES = {f.__name__: f for f in (deepfail, multiconc, prefixes, menu, goals, derived, questions, premises)}
PLAIN = {"chain": chain}


def write(shape, n, folder):
    rules, answers, result = {**SHAPES, **PLAIN}[shape](n)
    base = os.path.join(folder, "%s-%d" % (shape, n))
    with open(base + ".rules", "w") as f:
        f.write("\n".join(rules) + "\n")
    with open(base + ".answers", "w") as f:
        f.write("".join("%s = %s\n" % a for a in answers))
    with open(base + ".cases", "w") as f:
        f.write("case: %s of %d\n" % (shape, n) + "".join("  %s = %s\n" % a for a in answers) +
                "  expect: %s\n" % result)
    return base + ".rules", base + ".answers", base + ".cases"


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in {**SHAPES, **PLAIN}:
        sys.exit(__doc__)
    print("\n".join(write(sys.argv[1], int(sys.argv[2]), sys.argv[3])))
