"""Runs the `set` operations of the parser states, then the `assign`
primitives of the actions, of a pipeline description in the order they are
listed, every field starting as 0xaa, and prints the fields of header `h` that
were written with their final values. Knows the operators the tests use."""
import json
import sys

OPS = {
    "+": lambda a, b: a + b,
    "-": lambda a, b: a - b,
    "&": lambda a, b: a & b,
    "|": lambda a, b: a | b,
    "^": lambda a, b: a ^ b,
    "<<": lambda a, b: a << b,
    ">>": lambda a, b: a >> b,
}

doc = json.load(open(sys.argv[1]))
types = {t["name"]: t for t in doc["header_types"]}
width = {}
for header in doc["headers"]:
    for name, bits, *_ in types[header["header_type"]]["fields"]:
        width[(header["name"], name)] = bits
values = {}


def value(node):
    kind = node.get("type")
    if kind == "field":
        return values.get(tuple(node["value"]), 0xAA)
    if kind == "hexstr":
        return int(node["value"], 16)
    if kind == "expression":
        return value(node["value"])
    if node.get("op") == "~":
        return ~value(node["right"])
    return OPS[node["op"]](value(node["left"]), value(node["right"]))


def assign(destination, source):
    field = tuple(destination["value"])
    values[field] = value(source) & ((1 << width[field]) - 1)


for parser in doc["parsers"]:
    for state in parser["parse_states"]:
        for op in state["parser_ops"]:
            if op["op"] == "set":
                assign(*op["parameters"])
for action in doc["actions"]:
    for primitive in action["primitives"]:
        if primitive["op"] == "assign":
            assign(*primitive["parameters"])
for (header, name), v in sorted(values.items()):
    if header == "h":
        print(f"h.{name} {v:#x}")
