# Writes a spoilt copy of a program's IR JSON: python3 spoil_ir_json.py KIND
# IN OUT. KIND "object": the first path named "pkt" is renamed "main" (a
# method called on the package instance); "constant": the first constant
# select label becomes 2^63, too wide for its key; "name": the first action's
# control-plane name becomes empty; "param": the first parameter of the last
# copy of the action "next_hop" loses its control-plane name, the annotation
# becoming a "noWarn", so the copies differ in a parameter name.
import json
import sys


def find(node, test):
    if isinstance(node, dict):
        if test(node):
            yield node
        for value in node.values():
            yield from find(value, test)
    elif isinstance(node, list):
        for value in node:
            yield from find(value, test)


kind, source, target = sys.argv[1:]
program = json.load(open(source))
if kind == "object":
    path = next(find(program, lambda n: n.get("Node_Type") == "Path" and n.get("name") == "pkt"))
    path["name"] = "main"
elif kind == "name":
    action = next(find(program, lambda n: n.get("Node_Type") == "P4Action" and
                       "annotations" in n))
    literal = next(find(action["annotations"], lambda n: n.get("Node_Type") == "StringLiteral"))
    literal["value"] = ""
elif kind == "param":
    copies = list(find(program, lambda n: n.get("Node_Type") == "P4Action" and
                       n.get("name") == "next_hop"))
    parameter = copies[-1]["parameters"]["parameters"]["vec"][0]
    next(a for a in parameter["annotations"]["vec"] if a.get("name") == "name")["name"] = "noWarn"
else:
    case = next(find(program, lambda n: n.get("Node_Type") == "SelectCase" and
                     isinstance(n.get("keyset"), dict) and
                     n["keyset"].get("Node_Type") == "Constant"))
    case["keyset"]["value"] = 2 ** 63
json.dump(program, open(target, "w"))
