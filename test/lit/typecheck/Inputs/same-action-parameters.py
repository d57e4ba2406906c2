"""Exits non-zero, showing both, unless two compiled programs' actions hold
the same primitives with the same parameters, in order (where in the source
they came from is not compared)."""
import json
import sys


def primitives(path):
    with open(path) as f:
        program = json.load(f)
    return [(p["op"], p["parameters"]) for a in program["actions"] for p in a["primitives"]]


first, second = (primitives(path) for path in sys.argv[1:3])
if first != second:
    sys.exit("actions differ:\n%s\n%s" % (json.dumps(first), json.dumps(second)))
