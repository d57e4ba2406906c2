"""Prints the parse states of a pipeline description, one a line, in their
order: the parser, the state's name, its operations (the primitive a parser
operation calls, and the header or field it works on) and, after "->", the
states its transitions go to (accept as "accept")."""
import json
import sys


def operand(parameter):
    v = parameter.get("value")
    if isinstance(v, list):
        return ".".join(v)
    return "?" if isinstance(v, dict) else str(v)


doc = json.load(open(sys.argv[1]))
for parser in doc["parsers"]:
    print(parser["name"], "init", parser["init_state"])
    for state in parser["parse_states"]:
        ops = []
        for op in state["parser_ops"]:
            params = op["parameters"]
            inner = params[0] if params and "op" in params[0] else None
            shown = inner["parameters"] if inner else params
            ops.append((inner["op"] if inner else op["op"]) + "(" +
                       ",".join(operand(p) for p in shown) + ")")
        nexts = [t["next_state"] or "accept" for t in state["transitions"]]
        print(parser["name"], state["name"], " ".join(ops), "->", " ".join(nexts))
