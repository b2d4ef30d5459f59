#!/usr/bin/env python3
"""Prints every benchmark beside its baseline as a table.

Runs the benchmark programs (default: every kst_*_bench in build/bench) with
JSON output, or reads JSON files written with --benchmark_out, and prints
per benchmark the median time per call of the operation, of its baseline
measured in the same run, and their ratio (above 1: slower than the
baseline), and the speed-up where a benchmark counts one. Arguments after
`--` go to every benchmark program, for example
`-- --benchmark_filter=Svd`.

    scripts/bench_table.py [programs or .json files] [-- benchmark options]
"""
import json
import pathlib
import subprocess
import sys


def load(source, extra):
    if source.endswith(".json"):
        return json.loads(pathlib.Path(source).read_text())
    out = subprocess.run([source, "--benchmark_format=json", *extra],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def time_text(us):
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    return f"{us:.2f} us"


def main(argv):
    extra = []
    if "--" in argv:
        cut = argv.index("--")
        argv, extra = argv[:cut], argv[cut + 1:]
    sources = argv
    if not sources:
        root = pathlib.Path(__file__).resolve().parent.parent
        sources = sorted(str(p) for p in (root / "build" / "bench").glob("kst_*_bench"))
    if not sources:
        sys.exit("no benchmark programs: build them first (scripts/build.sh)")
    rows = []
    for source in sources:
        for b in load(source, extra).get("benchmarks", []):
            if "ratio" not in b:
                continue
            name = b["name"].replace("/manual_time", "")
            note = f"speed-up {b['speedup']:.2f}x" if "speedup" in b else ""
            rows.append((name, time_text(b["us"]), time_text(b["base_us"]), f"{b['ratio']:.2f}", note))
    head = ("benchmark", "time", "baseline", "ratio", "")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
    line = lambda r: " | ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths)))
    print(line(head))
    print("-+-".join("-" * w for w in widths))
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main(sys.argv[1:])
