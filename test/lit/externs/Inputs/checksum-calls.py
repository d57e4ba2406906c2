"""Prints the main parser's init state, then one line per extract and per
primitive of each parser state, and per deparser primitive: the operation
or the primitive called, and the instance a checksum call names; with
--transitions also each state's next states ("state: -> next")."""
import json
import sys

transitions = "--transitions" in sys.argv
if transitions:
    sys.argv.remove("--transitions")
program = json.load(open(sys.argv[1]))


def call(primitive):
    op = primitive["op"]
    if op.startswith("_InternetChecksum_"):
        return op + " " + primitive["parameters"][0]["value"]
    return op


parser = [p for p in program["parsers"] if p["name"] == "main_parser"][0]
print("init " + parser["init_state"])
for state in parser["parse_states"]:
    for op in state["parser_ops"]:
        if op["op"] == "primitive":
            print(state["name"] + ": " + call(op["parameters"][0]))
        elif op["op"] == "extract":
            print(state["name"] + ": extract")
    if transitions:
        for t in state["transitions"]:
            if t["next_state"] is not None:
                print(state["name"] + ": -> " + t["next_state"])
for primitive in program["deparsers"][0]["primitives"]:
    print("deparser: " + call(primitive))
