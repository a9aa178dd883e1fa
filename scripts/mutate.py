#!/usr/bin/env python3
"""Mutation testing: small faults put into the code one at a time, to see
whether the tests notice.

    scripts/mutate.py [--count N] [--seed S] [--build-dir DIR] FILE...

Picks N mutants at random (a fixed seed gives the same sample) from the
given source files: a comparison or boolean operator flipped, an integer
constant moved by one, a statement deleted, a condition negated, two plain
arguments swapped. Each is written into its file, the test program rebuilt
incrementally and run; the file is put back whatever happens. A mutant
the tests pass is a survivor: it is listed with its place and change, for a
case-table row or to be named equivalent. Mutants that don't compile are
counted apart. Prints the figure killed / (killed + survived).

The build directory must be configured (scripts/test.sh makes build/test).
"""
import argparse
import random
import re
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# (name, pattern, replacement); patterns are applied to code with strings
# and comments blanked out, so they never match inside those.
OPERATORS = [
    ("< to <=", re.compile(r"(?<=[\w)\]] )<(?= [\w(!-])"), "<="),
    ("<= to <", re.compile(r"(?<= )<=(?= )"), "<"),
    ("> to >=", re.compile(r"(?<=[\w)\]] )>(?= [\w(!-])"), ">="),
    (">= to >", re.compile(r"(?<= )>=(?= )"), ">"),
    ("== to !=", re.compile(r"(?<= )==(?= )"), "!="),
    ("!= to ==", re.compile(r"(?<= )!=(?= )"), "=="),
    ("&& to ||", re.compile(r"(?<= )&&(?= )"), "||"),
    ("|| to &&", re.compile(r"(?<= )\|\|(?= )"), "&&"),
    ("true to false", re.compile(r"\btrue\b"), "false"),
    ("false to true", re.compile(r"\bfalse\b"), "true"),
]
CONSTANT = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
CONDITION = re.compile(r"\b(if|while) \((.*)\)(?= \{$| return\b| continue;| break;|$)")
STATEMENT = re.compile(r"^(\s+)(?!return\b|break\b|continue\b|case\b|default\b)([a-z_][\w.:>\[\]-]*\s*(\(|[+\-*/|&]?=).*;)\s*$")
CALL_ARGS = re.compile(r"\b(\w+)\((\w+), (\w+)\)")


def blank_strings_and_comments(line, in_block):
    """The line with string/char literals and comments replaced by spaces
    (same length), and whether a block comment is still open after it."""
    out = list(line)
    i, n = 0, len(line)
    while i < n:
        if in_block:
            end = line.find("*/", i)
            stop = n if end < 0 else end + 2
            for k in range(i, stop):
                out[k] = " "
            i, in_block = stop, end < 0
            continue
        c = line[i]
        if line.startswith("//", i):
            for k in range(i, n):
                out[k] = " "
            break
        if line.startswith("/*", i):
            in_block = True
            continue
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            for k in range(i, min(j + 1, n)):
                out[k] = " "
            i = j + 1
            continue
        i += 1
    return "".join(out), in_block


def candidates(path):
    lines = path.read_text().split("\n")
    found = []
    in_block = False
    for no, line in enumerate(lines):
        code, in_block = blank_strings_and_comments(line, in_block)
        stripped = code.strip()
        if not stripped or stripped.startswith("#") or "static_assert" in code:
            continue
        for name, pattern, repl in OPERATORS:
            for m in pattern.finditer(code):
                found.append((path, no, m.start(), m.end(), repl, name))
        for m in CONSTANT.finditer(code):
            if "[" in code[: m.start()] and "]" in code[m.end():] and "=" not in code:
                continue  # an array's size: a different type, not a fault
            value = int(m.group(1))
            found.append((path, no, m.start(), m.end(), str(value + 1), f"{value} to {value + 1}"))
        m = CONDITION.search(code)
        if m and "constexpr" not in code:
            start, end = m.start(2), m.end(2)
            found.append((path, no, start, end, "!(" + line[start:end] + ")", "condition negated"))
        m = STATEMENT.match(code)
        if m and "{" not in code and "}" not in code:
            found.append((path, no, m.start(2), len(line.rstrip()), ";", "statement deleted"))
        for m in CALL_ARGS.finditer(code):
            a, b = m.group(2), m.group(3)
            if a != b:
                found.append((path, no, m.start(2), m.end(3), f"{b}, {a}", "arguments swapped"))
    return found


def run(cmd, timeout):
    try:
        r = subprocess.run(cmd, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        return r.returncode
    except subprocess.TimeoutExpired:
        return "timeout"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="+", type=Path)
    ap.add_argument("--count", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--build-dir", default="build/test")
    ap.add_argument("--target", default="docx_tests")
    ap.add_argument("--test", default=None, help="test command (default: BUILD/tests/docx_tests --gtest_brief=1)")
    ap.add_argument("--timeout", type=int, default=600, help="seconds for one test run")
    ap.add_argument("--list", action="store_true", help="only list the sample, change nothing")
    args = ap.parse_args()

    paths = [(p if p.is_absolute() else Path.cwd() / p).resolve() for p in args.files]
    pool = [c for p in paths for c in candidates(p)]
    if not pool:
        sys.exit("mutate.py: no mutation sites in the given files")
    random.Random(args.seed).shuffle(pool)
    sample = sorted(pool[: args.count], key=lambda c: (str(c[0]), c[1], c[2]))
    if args.list:
        for path, no, start, end, repl, name in sample:
            line = path.read_text().split("\n")[no]
            print(f"{path.relative_to(ROOT)}:{no + 1}  {name}\n  - {line.strip()}\n  + {(line[:start] + repl + line[end:]).strip()}")
        print(f"{len(sample)} of {len(pool)} sites")
        return 0
    build = ["cmake", "--build", args.build_dir, "-j2", "--target", args.target]
    test = args.test.split() if args.test else [f"{args.build_dir}/tests/docx_tests", "--gtest_brief=1"]
    if run(build, 3600) != 0:
        sys.exit("mutate.py: the unmutated build fails")
    if run(test, args.timeout) != 0:
        sys.exit("mutate.py: the tests fail without any mutant")

    killed, survived, broken = [], [], []
    started = time.time()
    for i, (path, no, start, end, repl, name) in enumerate(sample, 1):
        original = path.read_text()
        lines = original.split("\n")
        before = lines[no]
        lines[no] = before[:start] + repl + before[end:]
        where = f"{path.relative_to(ROOT)}:{no + 1}"
        try:
            path.write_text("\n".join(lines))
            if run(build, 3600) != 0:
                outcome = "does not compile"
                broken.append(where)
            else:
                rc = run(test, args.timeout)
                outcome = "killed" if rc != 0 else "SURVIVED"
                (killed if rc != 0 else survived).append((where, name, before.strip(), lines[no].strip()))
        finally:
            path.write_text(original)
        print(f"[{i}/{len(sample)}] {outcome:16} {where}  {name}", flush=True)
    run(build, 3600)  # leave the build as the sources are

    tested = len(killed) + len(survived)
    print(f"\n{len(sample)} mutants (seed {args.seed}, from {len(pool)} sites): {len(killed)} killed, "
          f"{len(survived)} survived, {len(broken)} did not compile; "
          f"{100 * len(killed) / tested if tested else 0:.0f} % killed; {time.time() - started:.0f} s")
    for where, name, was, now in survived:
        print(f"\nsurvived: {where} ({name})\n  - {was}\n  + {now}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
