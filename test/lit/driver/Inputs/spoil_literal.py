# Writes a copy of a program's IR JSON whose first integer token of an
# annotation is changed: python3 spoil_literal.py IN OUT FIELD=JSON... sets
# each FIELD of the token's "constInfo" to the JSON value; the FIELD
# "token.text" sets the token's own text, and "drop" removes its "constInfo".
import json
import sys


def first_token(node):
    if isinstance(node, dict):
        if isinstance(node.get("constInfo"), dict):
            return node
        for value in node.values():
            found = first_token(value)
            if found is not None:
                return found
    elif isinstance(node, list):
        for value in node:
            found = first_token(value)
            if found is not None:
                return found
    return None


with open(sys.argv[1]) as f:
    program = json.load(f)
token = first_token(program)
for change in sys.argv[3:]:
    if change == "drop":
        del token["constInfo"]
        continue
    field, value = change.split("=", 1)
    if field == "token.text":
        token["text"] = json.loads(value)
    else:
        token["constInfo"][field] = json.loads(value)
with open(sys.argv[2], "w") as f:
    json.dump(program, f)
