#!/usr/bin/env python3
"""Scores docx2html on every Word 97-2003 .doc of the corpus against LibreOffice.

    scripts/doc_scores.py [--cli PATH] [--cache DIR] [--corpus DIR] [FILE.doc ...]

Each .doc of CORPUS/doc/MANIFEST.tsv is converted to .docx by LibreOffice
(soffice --convert-to docx; kept in the cache folder, outside the clone,
and redone only when the .doc is newer) and to HTML by our CLI. The
shared scorer (../shared/tools/score.py) reads the truth from LibreOffice's
.docx and scores our HTML against it. Prints one Markdown row per file:
text recall and precision, and our count / LibreOffice's count of
headings, list items, tables, cells, images, links and notes; the last
column says whether the file meets the bar (recall >= 0.99, precision
>= 0.98, every count the same). Exits 1 when the corpus is missing or a
conversion fails.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.join(os.path.dirname(ROOT), "shared")
COUNTS = [("headings", "headings"), ("list items", "list_items"), ("tables", "tables"), ("cells", "cells"),
          ("images", "images"), ("links", "links"), ("notes", "notes")]
MIN_RECALL, MIN_PRECISION = 0.99, 0.98


def fail(message):
    print(f"doc_scores.py: {message}", file=sys.stderr)
    sys.exit(1)


def manifest(doc_dir):
    with open(os.path.join(doc_dir, "MANIFEST.tsv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f][1:]
    return [r[0] for r in rows if r and r[0]]


def libreoffice_docx(doc_dir, files, cache):
    """LibreOffice's .docx of each file, converting only those missing or stale."""
    os.makedirs(cache, exist_ok=True)
    out = {f: os.path.join(cache, os.path.splitext(f)[0] + ".docx") for f in files}
    stale = [f for f in files
             if not os.path.exists(out[f]) or os.path.getmtime(out[f]) < os.path.getmtime(os.path.join(doc_dir, f))]
    if stale:
        if not shutil.which("soffice"):
            fail("soffice (LibreOffice) is not installed: apt-get install libreoffice-writer")
        profile = os.path.join(cache, ".profile")
        print(f"LibreOffice: converting {len(stale)} file(s) into {cache}", file=sys.stderr)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "docx",
                        "--outdir", cache] + [os.path.join(doc_dir, f) for f in stale],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800, check=False)
    for f in files:
        if not os.path.exists(out[f]):
            fail(f"LibreOffice made no .docx of {f}")
    return out


def score(reference, html):
    r = subprocess.run([sys.executable, os.path.join(SHARED, "tools", "score.py"), reference, html],
                       capture_output=True, text=True, check=False)
    if r.returncode != 0:
        fail(f"score.py failed on {html}: {r.stderr.strip()}")
    return json.loads(r.stdout.strip().splitlines()[-1])


def row(name, s):
    cats = s["cats"]
    meets = s["text_recall"] >= MIN_RECALL and s["text_precision"] >= MIN_PRECISION
    cells = []
    for _, key in COUNTS:
        ours, theirs = cats[key]["found"], cats[key]["truth"]
        meets = meets and ours == theirs
        cells.append(f"{ours}/{theirs}" if ours == theirs else f"**{ours}/{theirs}**")
    return (f"| {name} | {s['text_recall']:.3f} | {s['text_precision']:.3f} | " + " | ".join(cells) +
            f" | {'yes' if meets else 'no'} |"), meets


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cli", default=os.path.join(ROOT, "build", "test", "cli", "docx2html"))
    ap.add_argument("--cache", default=os.path.join(os.path.dirname(ROOT), "tmp", "cache", "doc-libreoffice"))
    ap.add_argument("--corpus", default=os.path.join(SHARED, "corpus"))
    ap.add_argument("files", nargs="*", help="only these .doc files of the corpus")
    a = ap.parse_args()

    doc_dir = os.path.join(a.corpus, "doc")
    if not os.path.isfile(os.path.join(doc_dir, "MANIFEST.tsv")):
        fail(f"*** NO CORPUS: {doc_dir}/MANIFEST.tsv is missing; nothing was scored ***")
    if not os.access(a.cli, os.X_OK):
        fail(f"no CLI at {a.cli}: build the docx2html target first")
    files = manifest(doc_dir)
    if a.files:
        unknown = [f for f in a.files if f not in files]
        if unknown:
            fail("not in the manifest: " + ", ".join(unknown))
        files = a.files
    reference = libreoffice_docx(doc_dir, files, a.cache)

    print("| file | recall | precision | " + " | ".join(label for label, _ in COUNTS) + " | bar |")
    print("|---|---:|---:|" + "---:|" * len(COUNTS) + "---|")
    failed, below = [], 0
    with tempfile.TemporaryDirectory() as work:
        for f in files:
            html = os.path.join(work, f + ".html")
            r = subprocess.run([a.cli, "-q", "-o", html, os.path.join(doc_dir, f)],
                               capture_output=True, text=True, check=False)
            if r.returncode != 0:
                failed.append(f)
                print(f"| {f} | failed: {r.stderr.strip()} |")
                continue
            line, meets = row(f, score(reference[f], html))
            below += not meets
            print(line, flush=True)
    print(f"\n{len(files)} files, {below} below the bar, {len(failed)} failed", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
