#!/usr/bin/env python3
"""Times converters on documents; writes a Markdown table and a gnuplot data file.

    compare_run.py --runs N --md OUT.md --dat OUT.dat --tool NAME=CMD ... -- LABEL=PATH ...

CMD is a shell command with {in} (the .docx) and {out} (a scratch folder)
in it. Each command runs once untimed (warm caches, LibreOffice's profile),
then N times; the wall time and the CPU time of the process and all its
children (user + sys) are recorded and their medians reported. A run that
fails or times out is reported as such, not timed.
"""
import argparse
import os
import resource
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(cmd, timeout):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    try:
        rc = subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return None, None, "timeout"
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, None if rc == 0 else f"exit {rc}"


def fmt(seconds):
    if seconds is None:
        return "—"
    return f"{seconds * 1000:.0f} ms" if seconds < 1 else f"{seconds:.2f} s"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--md", required=True)
    ap.add_argument("--dat", required=True)
    ap.add_argument("--note", action="append", default=[])
    ap.add_argument("--tool", action="append", default=[], help="NAME=CMD")
    ap.add_argument("docs", nargs="+", help="LABEL=PATH")
    args = ap.parse_args()

    tools = [t.split("=", 1) for t in args.tool]
    docs = [d.split("=", 1) for d in args.docs]
    results = {}  # (doc, tool) -> (wall median, cpu median, error)
    for label, path in docs:
        for name, template in tools:
            scratch = tempfile.mkdtemp(prefix="compare-")
            cmd = template.format(**{"in": shlex.quote(path), "out": shlex.quote(scratch)})
            print(f"compare: {name} on {label}", file=sys.stderr, flush=True)
            _, _, err = run_once(cmd, args.timeout)  # warm-up, not counted
            walls, cpus = [], []
            for _ in range(args.runs if err is None else 0):
                wall, cpu, err = run_once(cmd, args.timeout)
                if err:
                    break
                walls.append(wall)
                cpus.append(cpu)
            shutil.rmtree(scratch, ignore_errors=True)
            if err:
                results[(label, name)] = (None, None, err)
            else:
                results[(label, name)] = (statistics.median(walls), statistics.median(cpus), None)

    base = tools[0][0]
    lines = [f"Median of {args.runs} runs after one untimed run. Wall = elapsed time; CPU = user + sys of the"
             " process and its children, steadier on a shared machine. Ratios are against "
             f"{base}, on CPU time.", ""]
    lines += args.note
    if args.note:
        lines.append("")
    head = "| document | size | " + " | ".join(f"{n} wall | {n} CPU" for n, _ in tools)
    head += "".join(f" | {n}/{base}" for n, _ in tools[1:]) + " |"
    lines.append(head)
    lines.append("|---|---:|" + "---:|" * (2 * len(tools) + len(tools) - 1))
    for label, path in docs:
        size = os.path.getsize(path)
        row = f"| {label} | {size / 1e6:.2f} MB |"
        for name, _ in tools:
            wall, cpu, err = results[(label, name)]
            row += f" {err} | {err} |" if err else f" {fmt(wall)} | {fmt(cpu)} |"
        b = results[(label, base)][1]
        for name, _ in tools[1:]:
            c = results[(label, name)][1]
            row += f" {c / b:.0f}× |" if b and c else " — |"
        lines.append(row)
    with open(args.md, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")

    # gnuplot: one row per document, one column of median wall seconds per tool; NaN when absent.
    with open(args.dat, "w", encoding="utf-8") as f:
        f.write("document " + " ".join(n for n, _ in tools) + "\n")
        for label, _ in docs:
            vals = []
            for name, _ in tools:
                wall = results[(label, name)][0]
                vals.append(f"{wall:.6f}" if wall else "NaN")
            f.write(f'"{label}" ' + " ".join(vals) + "\n")


if __name__ == "__main__":
    main()
