"""Prints each conditional of a pipeline description with what its two
outcomes run first: the primitives of the action a table of the compiler's
own (one without a key) runs, or the name of the next node."""
import json
import sys

sys.path.insert(0, __file__.rsplit("/", 3)[0] + "/backend/Inputs")
from assignments import infix  # noqa: E402


def main(path):
    with open(path) as f:
        doc = json.load(f)
    actions = {action["id"]: action for action in doc["actions"]}
    tables = {table["name"]: table for pipeline in doc["pipelines"]
              for table in pipeline["tables"]}

    def runs(name):
        table = tables.get(name)
        if table is None or table["key"]:
            return str(name)
        action = actions[table["default_entry"]["action_id"]]
        return "; ".join(primitive["op"] + " " + ", ".join(infix(p) for p in primitive["parameters"])
                         for primitive in action["primitives"])

    for pipeline in doc["pipelines"]:
        for conditional in pipeline["conditionals"]:
            print(f"if {infix(conditional['expression'])} then {runs(conditional['true_next'])}"
                  f" else {runs(conditional['false_next'])}")


if __name__ == "__main__":
    main(sys.argv[1])
