"""Prints the parser operations ("P") and the action primitives ("A") of a
pipeline description, one a line: the operation, the primitive a parser
operation calls, and the values of its parameters (an expression as "?", or,
after --expressions, written out as op(left, right) with its operands' values)."""
import json
import sys

expressions = "--expressions" in sys.argv
if expressions:
    sys.argv.remove("--expressions")


def written(operand):
    if not isinstance(operand, dict):
        return str(operand)
    v = operand.get("value")
    if "op" in operand:
        parts = [written(operand[k]) for k in ("cond", "left", "right") if operand.get(k) is not None]
        return operand["op"] + "(" + ", ".join(parts) + ")"
    if isinstance(v, dict):
        return written(v)
    if isinstance(v, list):
        return ".".join(str(p) for p in v)
    return str(v)


def value(parameter):
    v = parameter.get("value")
    if isinstance(v, dict):
        return written(v) if expressions else "?"
    return v


doc = json.load(open(sys.argv[1]))
for parser in doc["parsers"]:
    for state in parser["parse_states"]:
        for op in state["parser_ops"]:
            params = op["parameters"]
            inner = params[0] if params and "op" in params[0] else None
            shown = inner["parameters"] if inner else params
            print("P", op["op"], inner["op"] if inner else "", [value(p) for p in shown])
for action in doc["actions"]:
    for primitive in action["primitives"]:
        print("A", primitive["op"], [value(p) for p in primitive["parameters"]])
