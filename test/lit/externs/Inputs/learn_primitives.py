"""Prints the primitives of the action "learn" of a pipeline description, one
a line: the operation and its parameters, a field as header.field, a header
as header:name, a string quoted, a list as LIST[...]. Then, as "header NAME",
each header instance add_entry passes."""
import json
import sys


def show(parameter):
    if isinstance(parameter, list):
        return "LIST[" + ",".join(show(p) for p in parameter) + "]"
    kind, value = parameter.get("type"), parameter.get("value")
    if kind == "field":
        return ".".join(value)
    if kind == "header":
        return "header:" + value
    if kind == "string":
        return json.dumps(value)
    if kind == "hexstr":
        return value
    return json.dumps(parameter, sort_keys=True)


def main(path):
    with open(path) as f:
        doc = json.load(f)
    passed = []
    for action in doc["actions"]:
        if action["name"].rsplit(".", 1)[-1] != "learn":
            continue
        for primitive in action["primitives"]:
            parameters = primitive["parameters"]
            print(primitive["op"], " ".join(show(p) for p in parameters))
            if primitive["op"] == "add_entry":
                passed += [p["value"] for p in parameters
                           if isinstance(p, dict) and p.get("type") == "header"]
    instances = {h["name"] for h in doc["headers"]}
    for name in passed:
        if name in instances:
            print("header", name)


if __name__ == "__main__":
    main(sys.argv[1])
