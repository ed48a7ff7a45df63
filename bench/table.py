#!/usr/bin/env python3
"""Gathers the figures of the benchmarks into one table.

Reads the log that bench/run writes on stdin. Each benchmark run sits between
"BENCHSTART|name" and "BENCHRUN|name|exit code"; inside it:
  BENCH|figure|ours|reference|unit|target   one sample of a figure (one per round)
  BENCHFAIL|figure|reason                   a self-check of the benchmark failed
  BENCHEND|failures                         the run went through to its end
"BENCHMISSING|name|reason" stands for a benchmark that could not be run.

Every figure shows the median of its samples and their spread (min-max); the
ratio is ours/reference per round, so both sides of a round share the
machine's state. A figure is FAILED when a self-check of it failed, when its
run ended with a non-zero exit code or did not reach its end, or when it has
fewer than MIN_SAMPLES samples. Exits 1 when anything FAILED.

Target forms: "ratio <= X", "ratio >= X", "ours < X", "ours <= X", or "-".
"""
import re
import sys

MIN_SAMPLES = 3


class Run:
    def __init__(self, name):
        self.name = name
        self.rc = None
        self.ended = False
        self.figures = {}  # figure -> Figure, in order of appearance
        self.missing = None


class Figure:
    def __init__(self, name):
        self.name = name
        self.samples = []  # (ours, reference or None)
        self.unit = ""
        self.target = "-"
        self.failures = []


def read_runs(lines):
    runs = []
    current = None
    for line in lines:
        line = line.rstrip("\n")
        parts = line.split("|")
        tag = parts[0]
        if tag == "BENCHSTART" and len(parts) >= 2:
            current = Run(parts[1])
            runs.append(current)
        elif tag == "BENCHMISSING" and len(parts) >= 3:
            run = Run(parts[1])
            run.missing = parts[2]
            runs.append(run)
        elif current is None:
            continue
        elif tag == "BENCHRUN" and len(parts) >= 3:
            try:
                current.rc = int(parts[2])
            except ValueError:
                current.rc = -1
            current = None
        elif tag == "BENCHEND":
            current.ended = True
        elif tag == "BENCH" and len(parts) == 6:
            figure = current.figures.setdefault(parts[1], Figure(parts[1]))
            ours, ref = number(parts[2]), number(parts[3])
            if ours is None:
                figure.failures.append(f"no figure ({parts[2]})")
            else:
                figure.samples.append((ours, ref))
            figure.unit, figure.target = parts[4], parts[5]
        elif tag == "BENCHFAIL" and len(parts) >= 3:
            figure = current.figures.setdefault(parts[1], Figure(parts[1]))
            figure.failures.append("|".join(parts[2:]))
    return runs


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def judge(target, ours, ratio):
    m = re.match(r"(ratio|ours)\s*(<=|>=|<|>)\s*([\d.]+)", target)
    if not m:
        return ""
    value = ours if m[1] == "ours" else ratio
    if value is None:
        return "?"
    limit = float(m[3])
    ok = {"<=": value <= limit, ">=": value >= limit, "<": value < limit, ">": value > limit}[m[2]]
    return "met" if ok else "MISSED"


def median(values):
    values = sorted(values)
    n = len(values)
    if n == 0:
        return None
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


def short(value):
    if value is None:
        return "-"
    if abs(value) >= 100:
        return f"{value:.0f}"
    if abs(value) >= 1:
        return f"{value:.2f}"
    return f"{value:.3f}"


def spread(values, unit=""):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    text = short(median(values))
    if len(values) > 1:
        text += f" ({short(min(values))}–{short(max(values))})"
    return text + unit


def rows_of(runs):
    rows = []
    for run in runs:
        if run.missing is not None:
            rows.append([f"{run.name}: not run", "-", "-", "-", "-", "-", f"FAILED: {run.missing}"])
            continue
        run_fault = None
        if run.rc is None:
            run_fault = "run did not finish"
        elif run.rc != 0:
            run_fault = f"run exit code {run.rc}"
        elif not run.ended:
            run_fault = "run incomplete"
        if not run.figures:
            rows.append([f"{run.name}: no figures", "-", "-", "-", "-", "-", f"FAILED: {run_fault or 'nothing measured'}"])
            continue
        for figure in run.figures.values():
            ours = [s[0] for s in figure.samples]
            refs = [s[1] for s in figure.samples if s[1] is not None]
            ratios = [s[0] / s[1] for s in figure.samples if s[1]]
            unit = f" {figure.unit}" if figure.unit else ""
            if figure.failures:
                verdict = "FAILED: " + "; ".join(sorted(set(figure.failures)))
            elif run_fault:
                verdict = f"FAILED: {run_fault}"
            elif len(figure.samples) < MIN_SAMPLES:
                verdict = f"FAILED: {len(figure.samples)} of {MIN_SAMPLES} runs"
            else:
                verdict = judge(figure.target, median(ours), median(ratios) if ratios else None)
            rows.append([figure.name, str(len(figure.samples)), spread(ours, unit), spread(refs, unit),
                         spread(ratios, "x") if ratios else "-", figure.target, verdict])
    return rows


def main():
    rows = rows_of(read_runs(sys.stdin))
    header = ["figure", "runs", "ours: median (min–max)", "reference: median (min–max)", "ratio", "target", ""]
    if not rows:
        print("(no figures)")
        return 1
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    failed = sum(1 for r in rows if r[-1].startswith("FAILED"))
    if failed:
        print(f"\n{failed} FAILED")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
