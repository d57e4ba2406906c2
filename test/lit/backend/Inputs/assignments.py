"""Prints the assignments of every action of a pipeline description (with
--parser, the `set` operations of its parser states), one a line, as
`destination = expression` with the operators written infix: fields by name,
small constants in decimal, a run of ones as onesN."""
import json
import sys


def constant(text):
    value = int(text, 16)
    if value < 1 << 16:
        return str(value)
    if value & (value + 1) == 0:
        return f"ones{value.bit_length()}"
    return text


def infix(node):
    kind = node.get("type")
    if kind == "field":
        return ".".join(node["value"])
    if kind == "hexstr":
        return constant(node["value"])
    if kind == "expression":
        return infix(node["value"])
    if "op" in node:
        right = infix(node["right"])
        if "cond" in node:
            return f"({infix(node['cond'])} ? {infix(node['left'])} : {right})"
        if node.get("left") is None:
            return f"({node['op']} {right})"
        return f"({infix(node['left'])} {node['op']} {right})"
    return json.dumps(node)


def main(path, parser=False):
    with open(path) as f:
        doc = json.load(f)
    if parser:
        operations = [op for p in doc["parsers"] for state in p["parse_states"]
                      for op in state["parser_ops"] if op["op"] == "set"]
    else:
        operations = [op for action in doc["actions"] for op in action["primitives"]
                      if op["op"] == "assign"]
    for operation in operations:
        destination, source = operation["parameters"]
        print(f"{infix(destination)} = {infix(source)}")


if __name__ == "__main__":
    main(sys.argv[-1], parser="--parser" in sys.argv[1:-1])
