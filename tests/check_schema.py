#!/usr/bin/env python3
"""Checks result documents against docs/result.schema.json with a real validator.

    check_schema.py SCHEMA DOCUMENT...   (a DOCUMENT of - is standard input)

Prints each error with the place in the document it is at; exit status 0 when every
document is valid, 1 when one is not, 2 when a file cannot be read or is not JSON.
"""
import json
import sys

import jsonschema


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    status = 0
    for name in argv[2:]:
        try:
            if name == "-":
                document = json.load(sys.stdin)
            else:
                with open(name, encoding="utf-8") as f:
                    document = json.load(f)
        except (OSError, ValueError) as e:
            print(f"{name}: {e}", file=sys.stderr)
            return 2
        # best_match names the deepest error of a oneOf, which is the one that tells.
        errors = sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))
        for error in errors:
            best = jsonschema.exceptions.best_match([error])
            place = "/".join(str(p) for p in best.absolute_path) or "(the document)"
            print(f"{name}: {place}: {best.message}", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
