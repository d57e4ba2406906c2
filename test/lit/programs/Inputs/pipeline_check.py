"""Checks of a pipeline description that hold for every program: the JSON
parses, ids are unique within their arrays, and every reference by id or by
name points at an entry that exists. Returns a list of fault texts."""
import json


def check(text):
    try:
        doc = json.loads(text)
    except ValueError as e:
        return [f"the pipeline JSON does not parse: {e}"]
    faults = []

    def ids(key, entries=None):
        entries = doc.get(key, []) if entries is None else entries
        seen = [e.get("id") for e in entries]
        if len(seen) != len(set(seen)):
            faults.append(f'"{key}": ids repeat: {seen}')
        return {e.get("id"): e for e in entries}

    header_types = {t["name"] for t in doc["header_types"]}
    headers = ids("headers")
    header_names = {h["name"] for h in headers.values()}
    ids("header_types")
    union_types = {t["name"] for t in doc["header_union_types"]}
    for h in headers.values():
        if h["header_type"] not in header_types:
            faults.append(f'header {h["name"]}: no header type {h["header_type"]}')
    for u in ids("header_unions").values():
        if u["union_type"] not in union_types:
            faults.append(f'union {u["name"]}: no union type {u["union_type"]}')
        for i in u["header_ids"]:
            if i not in headers:
                faults.append(f'union {u["name"]}: no header id {i}')
    actions = ids("actions")
    for parser in ids("parsers").values():
        states = {s["name"] for s in parser["parse_states"]}
        if parser["init_state"] not in states:
            faults.append(f'parser {parser["name"]}: no init state {parser["init_state"]}')
        for s in parser["parse_states"]:
            for t in s["transitions"]:
                if t["next_state"] is not None and t["next_state"] not in states:
                    faults.append(f'state {s["name"]}: no state {t["next_state"]}')
    for pipeline in ids("pipelines").values():
        tables = {t["name"]: t for t in pipeline["tables"]}
        nodes = set(tables) | {c["name"] for c in pipeline["conditionals"]}
        ids("tables", pipeline["tables"])
        ids("conditionals", pipeline["conditionals"])

        def node(where, name):
            if name is not None and name not in nodes:
                faults.append(f"{where}: no table or conditional {name}")

        node(f'pipeline {pipeline["name"]}', pipeline["init_table"])
        for t in tables.values():
            for i, name in zip(t["action_ids"], t["actions"]):
                if i not in actions or actions[i]["name"] != name:
                    faults.append(f'table {t["name"]}: action {i} is not {name}')
            for target in t["next_tables"].values():
                node(f'table {t["name"]}', target)
            node(f'table {t["name"]}', t.get("base_default_next"))
            entry = t.get("default_entry")
            if entry and entry["action_id"] not in actions:
                faults.append(f'table {t["name"]}: no default action {entry["action_id"]}')
        for c in pipeline["conditionals"]:
            node(f'conditional {c["name"]}', c["true_next"])
            node(f'conditional {c["name"]}', c["false_next"])
    # Every header and field operand names a header instance.
    def operands(value, where):
        if isinstance(value, dict):
            kind = value.get("type")
            if kind == "header" and isinstance(value.get("value"), str):
                if value["value"] not in header_names:
                    faults.append(f"{where}: no header {value['value']}")
            elif kind == "field" and isinstance(value.get("value"), list):
                if value["value"][0] not in header_names:
                    faults.append(f"{where}: no header {value['value'][0]}")
            for v in value.values():
                operands(v, where)
        elif isinstance(value, list):
            for v in value:
                operands(v, where)

    for key in ("actions", "parsers", "pipelines", "deparsers"):
        operands(doc[key], f'"{key}"')
    for deparser in ids("deparsers").values():
        for name in deparser["order"]:
            if name not in header_names:
                faults.append(f'deparser {deparser["name"]}: no header {name}')
    return faults
