"""Prints the parser operations ("P") and the action primitives ("A") of a
pipeline description, one a line: the operation, the primitive a parser
operation calls, and the values of its parameters (an expression as "?")."""
import json
import sys


def value(parameter):
    v = parameter.get("value")
    return "?" if isinstance(v, dict) else v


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
