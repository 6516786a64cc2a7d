#!/usr/bin/env python3
"""The result documents of every verb, as a pipeline gets them, checked against the schema.

    result_documents.py OUT ORBHOST MODULE [--wine WINE --native ORBHOST MODULE]

Makes the example model with the native orbhost, then runs run (one file and a folder), tool,
draw and info with --json in OUT/<build>, each with file names relative to that folder. Every
document must match docs/result.schema.json and its status must be the exit status. With
--wine, ORBHOST and MODULE are the Windows build, played under Wine, and each document must
equal the native one apart from the module (its path and digest).
"""
import json
import os
import shutil
import subprocess
import sys

import jsonschema

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA = os.path.join(HERE, "..", "docs", "result.schema.json")

# (arguments, the exit status); NAME stands for a file name beyond ASCII.
NAME = "\u0416\u0443\u043a"  # Cyrillic
CASES = [
    (["run", "UV_GetLength", "in/strip.obj", "--points", "0,1"], 0),
    (["run", "RoundUVValue", "in", "--points", "all", "--resolution", "64", "--output-dir", "out", "-j", "2"], 0),
    (["run", "UV_RotX", "in/strip.lwo", "--points", "0,6", "--map", "nothing"], 2),
    (["tool", "in/strip.lwo", "--mark", "0.1,0.5", "--apply", "0.551,0.5", "-o", "tool.lwo"], 0),
    (["tool", "in/strip.lwo", "--mark", "0.1,0.52"], 2),
    (["draw", "in/strip.lwo", "-o", "uv.svg"], 0),
    (["info", "in/strip.lwo", "in/" + NAME + ".obj", "in/none.obj"], 2),
]


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def prepare(folder, native):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "in"))
    model = os.path.join(folder, "model")
    subprocess.run([native[0], "example", model, "--module", native[1]], check=True, capture_output=True)
    shutil.copy(os.path.join(model, "strip.lwo"), os.path.join(folder, "in", "strip.lwo"))
    shutil.copy(os.path.join(model, "strip.obj"), os.path.join(folder, "in", NAME + ".obj"))
    shutil.copy(os.path.join(model, "strip.obj"), os.path.join(folder, "in", "strip.obj"))


def documents(folder, command, module):
    validator = jsonschema.Draft202012Validator(json.load(open(SCHEMA, encoding="utf-8")))
    found = []
    for args, status in CASES:
        extra = [] if args[0] == "info" else ["--module", module]
        run = subprocess.run(command + args + extra + ["--json"], cwd=folder, capture_output=True)
        what = " ".join(args)
        if run.returncode != status:
            fail(f"{what}: exit {run.returncode}, expected {status}\n{run.stderr.decode(errors='replace')}")
        try:
            doc = json.loads(run.stdout)
        except ValueError as e:
            fail(f"{what}: stdout is no JSON document ({e}):\n{run.stdout!r}")
        errors = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(doc)]
        if errors:
            fail(f"{what}: the document does not match the schema:\n" + "\n".join(errors))
        if doc["status"] != status or doc["command"] != args[0]:
            fail(f"{what}: the document says {doc['command']} with status {doc['status']}")
        found.append(doc)
    return found


def main(argv):
    if len(argv) not in (4, 9):
        fail(__doc__)
    out, orbhost, module = argv[1:4]
    wine = argv[5] if len(argv) == 9 else None
    native = (argv[7], argv[8]) if wine else (orbhost, module)
    built = os.path.join(out, "wine" if wine else "native")
    prepare(built, native)
    docs = documents(built, [wine, orbhost] if wine else [orbhost], module)
    if not wine:
        return 0
    os.environ.setdefault("WINEDEBUG", "-all")
    reference = os.path.join(out, "reference")
    prepare(reference, native)
    for (args, _), doc, ref in zip(CASES, docs, documents(reference, [native[0]], native[1])):
        doc.pop("module", None)
        ref.pop("module", None)
        if doc != ref:
            fail(f"{' '.join(args)}: the document under Wine differs from the native one:\n"
                 f"{json.dumps(doc, indent=1)}\n{json.dumps(ref, indent=1)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
