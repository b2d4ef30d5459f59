#!/usr/bin/env python3
"""Times pandas.read_csv (whitespace-separated, float32) on the conversion
benchmark's file, for comparison with kst_conversion_bench. Needs
python3-pandas; the file is the one the benchmark generated:
    python3 bench/pandas_read_csv.py /tmp/kst_cnv_bench_200.asc
"""
import os
import sys
import time

try:
    import pandas as pd
except ImportError:
    print("pandas is not installed; nothing to compare")
    sys.exit(0)

path = sys.argv[1] if len(sys.argv) > 1 else "/tmp/kst_cnv_bench_200.asc"
start = time.perf_counter()
frame = pd.read_csv(path, sep=r"\s+", header=None, skiprows=1, dtype="float32", engine="c")
seconds = time.perf_counter() - start
size = os.path.getsize(path)
print(f"pandas.read_csv: {seconds:.3f} s, {size / seconds / 1e6:.1f} MB/s, {len(frame)} records")
