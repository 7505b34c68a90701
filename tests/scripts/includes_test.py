"""scripts/includes on small trees: what it must find, and what it must leave alone."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "includes")


def run(tree):
    """scripts/includes over a tree of {path: text}: (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(textwrap.dedent(text))
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout


class Includes(unittest.TestCase):
    def test_finds(self):
        cases = {
            "a circle of two folders": (
                {"kb/a.h": '#include "inference/b.h"\n', "inference/b.h": '#include "kb/a.h"\n'},
                ["circle between folders: inference kb",
                 'inference -> kb: inference/b.h:1 includes "kb/a.h"',
                 'kb -> inference: kb/a.h:1 includes "inference/b.h"']),
            "a circle through a third folder": (
                {"control/a.cpp": '#include "screen/b.h"\n', "screen/b.h": '#include "reader/c.h"\n',
                 "reader/c.h": '#include "control/a.h"\n', "control/a.h": ""},
                ["circle between folders: control reader screen"]),
            "a system header in the program": (
                {"kb/table.h": "#include <sys/mman.h>\n#include <vector>\n"},
                ["kb/table.h:1: host header <sys/mman.h>"]),
            "host calls in the program": (
                {"screen/s.cpp": "void f() {\n  ::mmap(0, 1);\n  std::free(p);\n  getenv(\"X\");\n}\n"},
                ["screen/s.cpp:2: host call ::mmap", "screen/s.cpp:3: host call std::free",
                 "screen/s.cpp:4: host call getenv"]),
            "a C++ way to the host": (
                {"control/c.cpp": "#include <thread>\nstd::thread t;\n"},
                ["control/c.cpp:1: host header <thread>", "control/c.cpp:2: host call std::thread"]),
        }
        for name, (tree, expected) in cases.items():
            with self.subTest(name):
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                for line in expected:
                    self.assertIn(line, out)

    def test_leaves_alone(self):
        cases = {
            "the program's own functions named like the host's": {
                "inference/d.cpp": "void W(const Sink& write) { write(x); open(y); Text::read(z); }\n"},
            "host names in comments and texts": {
                "kb/k.cpp": "// mmap( is the platform's\n/* getenv(\n */ const char* s = \"free(\";\n"},
            "the host in the platform and the tool": {
                "platform/p.cpp": "#include <unistd.h>\nvoid f() { ::write(1, b, 1); }\n",
                "kbtool/t.cpp": '#include <cstdio>\n#include "platform/p.h"\nvoid g() { std::printf("x"); }\n',
                "platform/p.h": ""},
            "a folder that includes its own and lower ones": {
                "control/a.cpp": '#include "control/a.h"\n#include "kb/k.h"\n', "control/a.h": "",
                "kb/k.h": "#include <vector>\n"},
        }
        for name, tree in cases.items():
            with self.subTest(name):
                code, out = run(tree)
                self.assertEqual(code, 0, out)
                self.assertIn("no circle", out)


if __name__ == "__main__":
    unittest.main()
