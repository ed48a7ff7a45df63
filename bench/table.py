#!/usr/bin/env python3
"""Gathers the figures of the benchmarks into one table.

Reads benchmark logs on stdin. Lines "BENCH|figure|ours|reference|unit|target"
are figures; the updater benchmark's own lines are read as they stand.
Target forms: "ratio <= X", "ratio >= X", "<= Xx", ">= Xx ...", "ours < X", "ours <= X", or "-".
"""
import re
import sys


def figures(lines):
    for line in lines:
        line = line.rstrip("\n")
        if line.startswith("BENCH|"):
            parts = line.split("|")
            if len(parts) == 6:
                yield parts[1:]
            continue
        m = re.match(r"download (\d+) MB: engine ([\d.]+) s \(([\d.]+) MB/s, result (-?\d+)\), "
                     r"curl ([\d.]+) s \(([\d.]+) MB/s\)", line)
        if m:
            yield [f"download {m[1]} MB from 127.0.0.1 vs curl", m[3], m[6], "MB/s", "ratio >= 0.8"]
            continue
        m = re.match(r"peak memory: (\d+) KB before, (\d+) KB after the download \(growth (-?\d+) KB\)", line)
        if m:
            yield ["download: peak memory growth", f"{int(m[3]) / 1024:.1f}", "-", "MB", "flat"]
            continue
        m = re.match(r"install (\d+) files, (\d+) MB: installer ([\d.]+) s .*bsdtar -x ([\d.]+) s", line)
        if m:
            yield [f"install {m[1]} files ({m[2]} MB) vs bsdtar -x", m[3], m[4], "s", "ratio <= 1.3"]


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def judge(target, ours, ratio):
    m = re.match(r"(ratio|ours)\s*(<=|>=|<|>)\s*([\d.]+)", target)
    if not m:
        # "<= 2x", ">= 5x hugo": a bound on the ratio.
        m = re.match(r"()(<=|>=|<|>)\s*([\d.]+)x\b", target)
    if not m:
        return ""
    value = ours if m[1] == "ours" else ratio
    if value is None:
        return "?"
    limit = float(m[3])
    ok = {"<=": value <= limit, ">=": value >= limit, "<": value < limit, ">": value > limit}[m[2]]
    return "met" if ok else "MISSED"


def short(value):
    if value is None:
        return "-"
    if value >= 100:
        return f"{value:.0f}"
    if value >= 1:
        return f"{value:.2f}"
    return f"{value:.3f}"


def main():
    rows = []
    for figure, ours_text, ref_text, unit, target in figures(sys.stdin):
        ours, ref = number(ours_text), number(ref_text)
        ratio = ours / ref if ours is not None and ref else None
        rows.append([figure, f"{short(ours)} {unit}", f"{short(ref)} {unit}" if ref is not None else "-",
                     f"{ratio:.2f}x" if ratio is not None else "-", target, judge(target, ours, ratio)])
    header = ["figure", "ours", "reference", "ratio", "target", ""]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    if not rows:
        print("(no figures)")


if __name__ == "__main__":
    main()
