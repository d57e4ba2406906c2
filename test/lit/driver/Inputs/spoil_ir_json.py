# Writes a spoilt copy of a program's IR JSON: python3 spoil_ir_json.py KIND
# IN OUT. KIND "object": the first path named "pkt" is renamed "main" (a
# method called on the package instance, declared later); "constant": the first constant
# select label becomes 2^63, too wide for its key; "name": the first action's
# control-plane name becomes empty; "param": the first parameter of the last
# copy of the action "next_hop" loses its control-plane name, the annotation
# becoming a "noWarn", so the copies differ in a parameter name; "over" and
# "under": the first constant of type bit<8> becomes 300 or -1; "varbit": the
# first varbit width becomes -8; "field" and "error": the first header field
# (its member accesses too) or error member is renamed ""; "nul": the first
# action's control-plane name holds a NUL; "dag": the right side of the first
# assignment of a path becomes a chain of 23 exclusive ors, each referring to
# the one below by its Node_ID twice; "text=T": the value of the first constant
# is written as the raw text T; "bool=T": that of the first "absolute" flag of
# a path; "start": the first parser's state "start" is renamed "begin";
# "label": the second label of the first switch with two becomes the first
# (shared by its Node_ID); "consttype": the type of the first constant of
# type bit<8> becomes the first method type (referred to by its Node_ID);
# "table": the first table of the first control also stands, by its
# Node_ID, first in that control's apply block, and is declared there.
# "top": an empty statement and, by its Node_ID, the first error member stand
# last among the program's objects.
# "initializer": the first statement of the first function in an instance's
# initializer also stands, by its Node_ID, last in that initializer.
# "controllocal" and "parserlocal": the first method among the program's
# objects also stands, by its Node_ID, first among the declarations of the
# first control or parser.
# "errorcopy" and "enumcopy": the type of the first parameter of the
# first method among the program's objects becomes a copy, under Node_IDs
# of its own, of the program's error declaration or of the enum
# PNA_MeterColor_t.
# "nosuch" and "absolute": the first path "accept" written with a position
# is renamed "nosuch", or made absolute; "nomap": the last field of the
# first header becomes of width 0 and "Input_Sources" loses its line map.
# "twice-member" and "twice-local": the last member of the enum
# PNA_MeterColor_t, or the first extern instance among the locals of the
# last control (the deparser), also stands, by its Node_ID, last in its list.
# "index-only": the second state of the first parser stands in the index of
# its states only, not among them.
# "deep": the right side of the first assignment of a path is complemented
# 12000 times over, each complement holding the next: an IR JSON file
# nested more than 12000 levels deep, as the compiler writes one for a
# chain of as many operators.
# "twice-key": the statements of the first control's apply block are given
# a second time, as an empty "vec" after the first.
# "noselect": the first parser's state "start" has no transition.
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


def full_nodes(program):
    return {n["Node_ID"]: n for n in find(program, lambda n: "Node_ID" in n and len(n) > 1)}


def bit8_constant(program):
    nodes = full_nodes(program)

    def is_bit8(node):
        if node.get("Node_Type") != "Constant" or not isinstance(node.get("type"), dict):
            return False
        written = nodes.get(node["type"].get("Node_ID"), node["type"])
        return (written.get("Node_Type") == "Type_Bits" and written.get("size") == 8 and
                not written.get("isSigned"))
    return next(find(program, is_bit8))


kind, source, target = sys.argv[1:]
program = json.load(open(source))
raw = None
if kind.startswith("text="):
    raw = kind[len("text="):]
    next(find(program, lambda n: n.get("Node_Type") == "Constant"))["value"] = "@RAW@"
elif kind.startswith("bool="):
    raw = kind[len("bool="):]
    next(find(program, lambda n: n.get("Node_Type") == "Path"))["absolute"] = "@RAW@"
elif kind in ("over", "under"):
    bit8_constant(program)["value"] = 300 if kind == "over" else -1
elif kind == "consttype":
    method = next(find(program, lambda n: n.get("Node_Type") == "Type_Method" and len(n) > 1))
    bit8_constant(program)["type"] = {"Node_ID": method["Node_ID"]}
elif kind == "varbit":
    next(find(program, lambda n: n.get("Node_Type") == "Type_Varbits"))["size"] = -8
elif kind in ("field", "error"):
    if kind == "field":
        members = next(find(program, lambda n: n.get("Node_Type") == "Type_Header"))["fields"]
    else:
        members = next(find(program, lambda n: n.get("Node_Type") == "Type_Error"))["members"]
    old = members["vec"][0]["name"]
    members["vec"][0]["name"] = ""
    members["declarations"] = {("" if k == old else k): v
                               for k, v in members["declarations"].items()}
    for member in find(program, lambda n: n.get("Node_Type") == "Member" and n["member"] == old):
        member["member"] = ""
elif kind == "nul":
    action = next(find(program, lambda n: n.get("Node_Type") == "P4Action" and
                       "annotations" in n))
    literal = next(find(action["annotations"], lambda n: n.get("Node_Type") == "StringLiteral"))
    literal["value"] = literal["value"][:1] + "\0" + literal["value"][1:]
elif kind == "dag":
    assignment = next(find(program, lambda n: n.get("Node_Type") == "AssignmentStatement" and
                           n["right"].get("Node_Type") == "PathExpression" and
                           len(n["left"].get("type", {})) == 1))
    # The type the left side refers to is read before the right side.
    type_ref = dict(assignment["left"]["type"])
    expression = assignment["right"]
    next_id = max(full_nodes(program)) + 1
    for level in range(23):
        expression = {"Node_ID": next_id + level, "Node_Type": "BXor", "type": dict(type_ref),
                      "left": expression, "right": {"Node_ID": expression["Node_ID"]}}
    assignment["right"] = expression
elif kind == "deep":
    assignment = next(find(program, lambda n: n.get("Node_Type") == "AssignmentStatement" and
                           n["right"].get("Node_Type") == "PathExpression" and
                           len(n["left"].get("type", {})) == 1))
    type_ref = json.dumps(assignment["left"]["type"])
    next_id = max(full_nodes(program)) + 1
    # Written as text: too deep for the json module.
    raw = "".join('{"Node_ID": %d, "Node_Type": "Cmpl", "type": %s, "expr": ' %
                  (next_id + level, type_ref) for level in range(12000))
    raw += json.dumps(assignment["right"]) + "}" * 12000
    assignment["right"] = "@RAW@"
elif kind == "object":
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
elif kind == "start":
    states = next(find(program, lambda n: n.get("Node_Type") == "IndexedVector<ParserState>"))
    for state in states["vec"]:
        if state.get("name") == "start":
            state["name"] = "begin"
    states["declarations"] = {("begin" if k == "start" else k): v
                              for k, v in states["declarations"].items()}
elif kind == "label":
    switch = next(find(program, lambda n: n.get("Node_Type") == "SwitchStatement" and
                       len(n["cases"]["vec"]) >= 2))
    cases = switch["cases"]["vec"]
    cases[1]["label"] = {"Node_ID": cases[0]["label"]["Node_ID"]}
elif kind == "table":
    control = next(find(program, lambda n: n.get("Node_Type") == "P4Control"))
    table = next(find(control, lambda n: n.get("Node_Type") == "P4Table"))
    components = control["body"]["components"]
    components["vec"].insert(0, {"Node_ID": table["Node_ID"]})
    components["declarations"][table["name"]] = {"Node_ID": table["Node_ID"]}
elif kind == "top":
    member = next(find(program, lambda n: n.get("Node_Type") == "Declaration_ID"))
    fresh = max(full_nodes(program)) + 1
    program["objects"]["vec"] += [{"Node_ID": fresh, "Node_Type": "EmptyStatement"},
                                  {"Node_ID": member["Node_ID"]}]
elif kind == "initializer":
    instance = next(find(program, lambda n: n.get("Node_Type") == "Declaration_Instance" and
                         isinstance(n.get("initializer"), dict)))
    components = instance["initializer"]["components"]["vec"]
    function = next(c for c in components if c.get("Node_Type") == "Function")
    statement = function["body"]["components"]["vec"][0]
    components.append({"Node_ID": statement["Node_ID"]})
elif kind in ("nosuch", "absolute"):
    path = next(find(program, lambda n: n.get("Node_Type") == "Path" and
                     n.get("name") == "accept" and "Source_Info" in n))
    if kind == "nosuch":
        path["name"] = "nosuch"
    else:
        path["absolute"] = True
elif kind in ("controllocal", "parserlocal"):
    block = next(o for o in program["objects"]["vec"] if o.get("Node_Type") ==
                 ("P4Control" if kind == "controllocal" else "P4Parser"))
    locals_ = block["controlLocals" if kind == "controllocal" else "parserLocals"]
    method = next(o for o in program["objects"]["vec"] if o.get("Node_Type") == "Method")
    locals_["vec"].insert(0, {"Node_ID": method["Node_ID"]})
    locals_["declarations"][method["name"]] = {"Node_ID": method["Node_ID"]}
elif kind in ("errorcopy", "enumcopy"):
    wanted = "Type_Error" if kind == "errorcopy" else "Type_Enum"
    declaration = next(o for o in program["objects"]["vec"] if o.get("Node_Type") == wanted and
                       (kind == "errorcopy" or o["name"] == "PNA_MeterColor_t"))
    renumbered = {}
    fresh = [max(full_nodes(program)) + 1]

    def renumber(node):
        if isinstance(node, list):
            return [renumber(value) for value in node]
        if not isinstance(node, dict):
            return node
        copy = {key: renumber(value) for key, value in node.items()}
        if "Node_ID" in node:
            if len(node) > 1:
                renumbered[node["Node_ID"]] = fresh[0]
                fresh[0] += 1
            copy["Node_ID"] = renumbered.get(node["Node_ID"], node["Node_ID"])
        return copy
    method = next(o for o in program["objects"]["vec"] if o.get("Node_Type") == "Method")
    method["type"]["parameters"]["parameters"]["vec"][0]["type"] = renumber(declaration)
elif kind == "nomap":
    header = next(find(program, lambda n: n.get("Node_Type") == "Type_Header" and "fields" in n))
    header["fields"]["vec"][-1]["type"]["size"] = 0
    program["Input_Sources"]["line_map"] = []
elif kind in ("twice-member", "twice-local"):
    if kind == "twice-member":
        enum = next(find(program, lambda n: n.get("Node_Type") == "Type_Enum" and
                         n.get("name") == "PNA_MeterColor_t"))
        members = enum["members"]["vec"]
        twice = members[-1]
    else:
        control = list(find(program, lambda n: n.get("Node_Type") == "P4Control"))[-1]
        members = control["controlLocals"]["vec"]
        twice = next(m for m in members if m.get("Node_Type") == "Declaration_Instance")
    members.append({"Node_ID": twice["Node_ID"]})
elif kind == "index-only":
    states = next(find(program, lambda n: n.get("Node_Type") == "P4Parser"))["states"]
    state = states["vec"].pop(1)
    states["declarations"][state["name"]] = state
elif kind == "noselect":
    start = next(find(program, lambda n: n.get("Node_Type") == "ParserState" and
                      n.get("name") == "start"))
    del start["selectExpression"]
elif kind == "twice-key":
    control = next(find(program, lambda n: n.get("Node_Type") == "P4Control"))
    control["body"]["components"]["@TWICE@"] = []
    raw = '"vec"'
else:
    case = next(find(program, lambda n: n.get("Node_Type") == "SelectCase" and
                     isinstance(n.get("keyset"), dict) and
                     n["keyset"].get("Node_Type") == "Constant"))
    case["keyset"]["value"] = 2 ** 63
text = json.dumps(program)
if raw is not None:
    text = text.replace('"@TWICE@"' if kind == "twice-key" else '"@RAW@"', raw, 1)
open(target, "w").write(text)
