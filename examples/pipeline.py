#!/usr/bin/env python3
"""A pipeline's step over a folder of meshes: orbhost run with --json, read as a program would.

    pipeline.py [--orbhost PATH] [--module PATH] SERVER FOLDER OUTDIR [ORBHOST-OPTION...]

Runs `orbhost run SERVER FOLDER --output-dir OUTDIR --json ORBHOST-OPTION...` and prints on
stdout what each file came to, as JSON:

    {"changed":   [{"input": ..., "maps": {"Texture": 14}, "written": ["out/a.lwo"]}],
     "unchanged": ["in/c.lwo"],
     "failed":    [{"input": ..., "status": 2, "code": "read-failed", "error": "..."}]}

A file is "changed" when a value of it changed, "unchanged" when none did (the command kept an
edit that moved nothing, status 0, or ended without one, 3). The job fails (exit status 1)
when a file failed (status 1), was refused (2), could not be run (4) or was stopped. When
orbhost refuses the run before any file (no document), its own status is the job's. Only the
standard library is used.
"""
import argparse
import json
import subprocess
import sys

SCHEMA = "orbhost-result/1"
KEPT, NO_CHANGE = 0, 3


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--orbhost", default="orbhost", help="the orbhost program (default: from PATH)")
    parser.add_argument("--module", help="the module orbhost loads (default: the one beside it)")
    parser.add_argument("server")
    parser.add_argument("folder")
    parser.add_argument("outdir")
    parser.add_argument("options", nargs=argparse.REMAINDER, help="more options of orbhost run")
    args = parser.parse_args()

    command = [args.orbhost, "run", args.server, args.folder, "--output-dir", args.outdir, "--json"]
    if args.module:
        command += ["--module", args.module]
    command += args.options
    # orbhost's human lines (stderr) go to ours; stdout holds the document alone.
    run = subprocess.run(command, stdout=subprocess.PIPE)
    if not run.stdout.strip():
        print(f"pipeline: orbhost refused the run (exit status {run.returncode})", file=sys.stderr)
        return run.returncode or 1
    document = json.loads(run.stdout)
    if document.get("schema") != SCHEMA:
        print(f"pipeline: expected a {SCHEMA} document, found {document.get('schema')!r}", file=sys.stderr)
        return 1

    report = {"changed": [], "unchanged": [], "failed": []}
    for entry in document["files"]:
        if entry["status"] not in (KEPT, NO_CHANGE):
            report["failed"].append({key: entry[key] for key in ("input", "status", "code", "error")})
        elif entry["changed"]:
            report["changed"].append({
                "input": entry["input"],
                "maps": {c["map"]: c["shared"] + c["perPolygon"] for c in entry["changed"]},
                "written": [w["path"] for w in entry["written"]],
            })
        else:
            # Kept without a changed value, or no change: the file is as it was.
            report["unchanged"].append(entry["input"])
    print(json.dumps(report, indent=2, ensure_ascii=False))
    for failed in report["failed"]:
        print(f"pipeline: {failed['input']}: {failed['code']}: {failed['error']}", file=sys.stderr)
    return 1 if report["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
