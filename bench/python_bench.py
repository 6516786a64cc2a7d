#!/usr/bin/python3
"""Times orbtools.run(server, mesh, ...) on a Mesh in memory: orbbench's grid, written as LWO2
by orbbenchgrid and read with Mesh.read, so that the figure can be set against orbbench's
given/ runs of the same command on the same mesh (the runner without Python). Each figure is
the least of the repetitions (one run each, after one run that warms the module and the heap).
Prints, and writes with --out, a JSON document that orbbenchcheck --python=FILE compares:

    {"repetitions": N, "figures": {"python/SERVER/quads:Q": milliseconds, ...}}

usage: PYTHONPATH=BUILD/python python3 bench/python_bench.py --grid=BUILD/bench/orbbenchgrid
           [--quads=N ...] [--repetitions=N] [--out=FILE.json]"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import orbtools

# The commands and options of orbbench's given/ runs (bench_given.cpp).
COMMANDS = [
    ("RoundUVValue", {"points": "all", "resolution": 64}),
    ("UV_SetAlign", {"points": "all"}),
]


def least_ms(server, mesh, options, repetitions):
    orbtools.run(server, mesh, **options)
    least = float("inf")
    for _ in range(repetitions):
        start = time.perf_counter()
        orbtools.run(server, mesh, **options)
        least = min(least, time.perf_counter() - start)
    return least * 1e3


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", required=True, help="orbbenchgrid, the program that writes the grid")
    parser.add_argument("--quads", type=int, action="append", help="grid sizes (default 100000 and 1000000)")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--out", help="where the JSON document goes besides stdout")
    args = parser.parse_args()
    figures = {}
    with tempfile.TemporaryDirectory(prefix="orbtools-pybench-") as folder:
        for quads in args.quads or [100000, 1000000]:
            path = os.path.join(folder, f"grid{quads}.lwo")
            subprocess.run([args.grid, str(quads), path], check=True)
            mesh = orbtools.Mesh.read(path)
            for server, options in COMMANDS:
                figures[f"python/{server}/quads:{quads}"] = least_ms(server, mesh, options, args.repetitions)
    document = {"repetitions": args.repetitions, "figures": figures}
    text = json.dumps(document, indent=2)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as out:
            out.write(text + "\n")
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
