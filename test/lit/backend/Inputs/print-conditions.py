"""Prints the condition of each conditional of a pipeline description in
infix form, one a line, then where each outcome goes: "d2b" and "b2d" conversions are left out, a field is
"header.field"."""
import json
import sys


def show(operand):
    if operand is None:
        return ""
    kind, value = operand["type"], operand["value"]
    if kind == "expression":
        if value["op"] in ("d2b", "b2d"):
            return show(value["right"])
        if value["left"] is None:
            return value["op"] + " " + show(value["right"])
        return "(" + show(value["left"]) + " " + value["op"] + " " + show(value["right"]) + ")"
    if kind in ("field", "stack_field"):
        return ".".join(value)
    return str(value)


doc = json.load(open(sys.argv[1]))
for pipeline in doc["pipelines"]:
    for conditional in pipeline["conditionals"]:
        print(conditional["name"], show(conditional["expression"]),
              "?", conditional["true_next"], ":", conditional["false_next"])
