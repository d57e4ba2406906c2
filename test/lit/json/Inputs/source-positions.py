"""Prints the source_info of each conditional and primitive of a pipeline
JSON, one line each, as its kind, its line and column and its fragment (or
"none"), sorted and each line once."""
import json
import sys


def where(o):
    s = o.get("source_info")
    if s is None:
        return "none"
    return "%d:%d %s" % (s["line"], s["column"], s["source_fragment"])


doc = json.load(open(sys.argv[1]))
lines = set()
for p in doc["pipelines"]:
    for c in p["conditionals"]:
        lines.add("conditional " + where(c))
for a in doc["actions"]:
    for x in a["primitives"]:
        lines.add("primitive %s %s" % (x["op"], where(x)))
for line in sorted(lines):
    print(line)
