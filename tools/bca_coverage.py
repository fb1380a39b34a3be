#!/usr/bin/env python3
"""The BCa intervals' coverage, checked once by a seeded simulation (not a
test): DATASETS files of n pairs from a known line, both methods measured
with normal errors of equal variance (lambda = 1), each analysed by the built
program with --bootstrap; the rate at which the 95 % BCa interval of the
Deming slope holds the true slope, against the level's binomial error.

    python3 tools/bca_coverage.py build/errscope [DATASETS] [N] [RESAMPLES]
"""
import json
import math
import random
import subprocess
import sys
import tempfile

program = sys.argv[1]
datasets = int(sys.argv[2]) if len(sys.argv) > 2 else 400
n = int(sys.argv[3]) if len(sys.argv) > 3 else 40
resamples = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
slope, intercept, sd = 1.05, 2.0, 1.5
rng = random.Random(20270103)
held = {"deming": 0, "passing_bablok": 0}
with tempfile.TemporaryDirectory() as folder:
    for k in range(datasets):
        path = f"{folder}/d{k}.csv"
        with open(path, "w") as f:
            for _ in range(n):
                true = rng.uniform(10, 60)
                f.write(f"{true + rng.gauss(0, sd)!r} {intercept + slope * true + rng.gauss(0, sd)!r}\n")
        out = subprocess.run([program, "-q", "--format", "json", "-s", "1", "-t", "2", "--agreement",
                              "--bootstrap", str(resamples), "--seed", str(k + 1), path],
                             capture_output=True, text=True, check=True).stdout
        boot = json.loads(out)["agreement"]["bootstrap"]
        for name in held:
            lo, hi = boot[name + "_slope_interval"]
            held[name] += lo <= slope <= hi
error = math.sqrt(0.95 * 0.05 / datasets)
for name, count in held.items():
    rate = count / datasets
    print(f"{name} slope: {count}/{datasets} = {rate:.3f} (0.95 +/- {2 * error:.3f} at two standard errors)")
