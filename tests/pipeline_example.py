#!/usr/bin/env python3
"""examples/pipeline.py as a job runs it: over a generated folder with a broken file (the job
fails and names it), without it (the job passes and tells what changed and where it went),
and over its own outputs (nothing changes: the job still passes).

    pipeline_example.py OUT ORBHOST MODULE
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PIPELINE = os.path.join(HERE, "..", "examples", "pipeline.py")


def fail(text):
    print(text, file=sys.stderr)
    sys.exit(1)


def pipeline(folder, outdir, orbhost, module, cwd):
    run = subprocess.run([sys.executable, PIPELINE, "--orbhost", orbhost, "--module", module, "RoundUVValue",
                          folder, outdir, "--points", "all", "--resolution", "64"],
                         cwd=cwd, capture_output=True, text=True)
    try:
        return run.returncode, json.loads(run.stdout), run.stderr
    except ValueError:
        fail(f"pipeline over {folder}: exit {run.returncode}, stdout is no JSON:\n{run.stdout}\n{run.stderr}")


def main(argv):
    out, orbhost, module = argv[1:4]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(os.path.join(out, "in"))
    subprocess.run([orbhost, "example", os.path.join(out, "model"), "--module", module], check=True,
                   capture_output=True)
    for name, source in (("a.lwo", "strip.lwo"), ("b.obj", "strip.obj")):
        shutil.copy(os.path.join(out, "model", source), os.path.join(out, "in", name))
    with open(os.path.join(out, "in", "c.obj"), "w") as f:
        f.write("v 0 0 0\nf 1 oops\n")

    status, report, err = pipeline("in", "out", orbhost, module, out)
    if status != 1 or [f["input"] for f in report["failed"]] != ["in/c.obj"]:
        fail(f"with a broken file: exit {status}, report {report}\n{err}")
    if report["failed"][0]["code"] != "read-failed" or report["failed"][0]["status"] != 2:
        fail(f"the broken file's entry: {report['failed'][0]}")
    if "pipeline: in/c.obj: read-failed: " not in err:
        fail(f"the job's log does not name the broken file:\n{err}")

    os.remove(os.path.join(out, "in", "c.obj"))
    status, report, err = pipeline("in", "out", orbhost, module, out)
    expected = [{"input": "in/a.lwo", "written": ["out/a.lwo"]}, {"input": "in/b.obj", "written": ["out/b.obj"]}]
    if status != 0 or [{k: c[k] for k in ("input", "written")} for c in report["changed"]] != expected:
        fail(f"without it: exit {status}, report {report}\n{err}")
    for change in report["changed"]:
        if list(change["maps"]) != ["Texture"] or change["maps"]["Texture"] <= 0:
            fail(f"{change['input']}: the changed values are {change['maps']}")
        if not os.path.isfile(os.path.join(out, change["written"][0])):
            fail(f"{change['written'][0]} is not there")

    status, report, err = pipeline("out", "again", orbhost, module, out)
    if status != 0 or report["unchanged"] != ["out/a.lwo", "out/b.obj"] or report["changed"] or report["failed"]:
        fail(f"over its own outputs: exit {status}, report {report}\n{err}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
