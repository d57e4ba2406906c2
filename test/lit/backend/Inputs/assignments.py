"""Prints the assignments of every action of a pipeline description (with
--parser, the `set` operations of its parser states and the `assign`
primitives they call), one a line, as `destination = expression` with the
operators written infix: fields by name, small constants in decimal, a run
of ones as onesN, a lookahead as lookahead(offset, bits), an element of a
stack picked at run time as stack[index] and its field by number."""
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
    if kind == "header_stack":
        return node["value"]
    if kind == "lookahead":
        offset, bits = node["value"]
        return f"lookahead({offset}, {bits})"
    if node.get("op") == "access_field":
        return f"{infix(node['left'])}.{node['right']}"
    if node.get("op") == "dereference_header_stack":
        return f"{infix(node['left'])}[{infix(node['right'])}]"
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
        operations = []
        for op in (op for p in doc["parsers"] for state in p["parse_states"]
                   for op in state["parser_ops"]):
            if op["op"] == "set":
                operations.append(op)
            elif op["op"] == "primitive" and op["parameters"][0].get("op") == "assign":
                operations.append(op["parameters"][0])
    else:
        operations = [op for action in doc["actions"] for op in action["primitives"]
                      if op["op"] == "assign"]
    for operation in operations:
        destination, source = operation["parameters"]
        print(f"{infix(destination)} = {infix(source)}")


if __name__ == "__main__":
    main(sys.argv[-1], parser="--parser" in sys.argv[1:-1])
