#!/usr/bin/env python3
"""Simulator of the VESKA NIC pipeline JSON written by qzm-pna.

It runs one packet through the blocks the NIC runs (the parser `main_parser`,
the pipeline `main_control`, the deparser `main_deparser`) the way the NIC's
notes (facts/veska-nic.md) describe, and reports the output packet, the
drop decision and the output port.

Usage (command line):
    veska_sim.py PROG.json PACKET_HEX [--port N] [--entries FILE.json]
                 [--trace] [--json]

    PACKET_HEX   the packet as hex digits (spaces and ':' allowed)
    --port N     receive port (default 0)
    --entries    extra table entries, a JSON list of objects:
                 {"table": "C.t", "action": "C.set", "data": [5],
                  "key": [K, ...], "priority": 1}
                 (numbers as JSON integers or strings such as "0x0a000000")
                 where each K is, by the key's match type: exact: V;
                 ternary/optional: [V, MASK]; lpm: [V, PREFIX_LEN_IN_FIELD_BITS];
                 range: [LO, HI].  On the table of an action profile or
                 selector, an entry stands for one member.  The default
                 action of a table can be set with
                 {"table": T, "default": true, "action": A, "data": [...]}.
    --trace      print what each node does, on stderr
    --json       print the result as one JSON object

Library use:
    sim = Simulator(json.load(open(path)))
    result = sim.run(bytes.fromhex("..."), port=0)
    result.packet, result.port, result.dropped, result.parser_error, result.mirrors

State (registers, extern counters, header fields left by an earlier packet,
which the NIC does not clear) stays in the Simulator between run() calls.
Anything of the JSON that is not implemented raises Unsupported, so that a
result is never a guess.
"""

import argparse
import json
import sys


class Unsupported(Exception):
    """The JSON uses something this simulator does not implement."""


class SimError(Exception):
    """The NIC would stop or abort on this program or packet."""


class _Exit(Exception):
    """The `exit` primitive: the rest of the pipeline is skipped."""


class _ParserStop(Exception):
    def __init__(self, code):
        super().__init__(code)
        self.code = code


def _hex(value):
    """A hexstr value of the JSON as an integer (optional '-' and '0x')."""
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, int):
        # A JSON number is read through its decimal text as hex.
        return int(str(value), 16)
    text = str(value).strip()
    neg = text.startswith("-")
    if neg:
        text = text[1:]
    if text[:2].lower() == "0x":
        text = text[2:]
    result = 0
    for ch in text:
        result = result * 16 + (int(ch, 16) if ch in "0123456789abcdefABCDEF" else 0)
    return -result if neg else result


def _num(value):
    """A number of the entries file: a JSON integer or a string such as "0x0a00"."""
    if isinstance(value, str):
        return int(value, 0)
    return int(value)


def _mask(width):
    return (1 << width) - 1


def _to_signed(value, width):
    value &= _mask(width)
    if width and value >> (width - 1):
        value -= 1 << width
    return value


def L_or(node, key):
    if node.get(key) is None:
        raise SimError("missing operand %s" % key)
    return node[key]


class Result:
    def __init__(self, packet, port, dropped, parser_error, trace, mirrors=()):
        self.packet = packet
        self.mirrors = list(mirrors)  # (slot, session) of each mirror_packet call
        self.port = port
        self.dropped = dropped
        self.parser_error = parser_error
        self.trace = trace

    def as_dict(self):
        return {"packet": self.packet.hex(), "port": self.port, "dropped": self.dropped,
                "parser_error": self.parser_error}


class Header:
    def __init__(self, name, htype, metadata):
        self.name = name
        self.type = htype  # {"fields": [[name, width, signed], ...]}
        self.metadata = metadata
        self.fields = {}
        self.widths = {}
        self.signed = {}
        # A varbit field ("*") is as wide as the last extract made it.
        self.varfield = None
        self.max_length = htype.get("max_length")
        for f in htype["fields"]:
            fname, width = f[0], f[1]
            if width == "*" and self.varfield is None and self.max_length is not None:
                self.varfield = fname
                width = 0
            elif not isinstance(width, int):
                raise Unsupported("variable-length field %s.%s" % (name, fname))
            self.widths[fname] = width
            self.signed[fname] = bool(f[2]) if len(f) > 2 else False
            self.fields[fname] = 0
        self.valid = metadata

    def bits(self):
        return sum(self.widths.values())

    def clear(self):
        for k in self.fields:
            self.fields[k] = 0

    def get(self, fname):
        if fname == "$valid$":
            return int(self.valid)
        if fname not in self.fields:
            raise SimError("no field %s.%s" % (self.name, fname))
        v = self.fields[fname]
        return _to_signed(v, self.widths[fname]) if self.signed[fname] else v

    def set(self, fname, value):
        if fname == "$valid$":
            self.valid = bool(value & 1)
            return
        if fname not in self.fields:
            raise SimError("no field %s.%s" % (self.name, fname))
        self.fields[fname] = value & _mask(self.widths[fname])

    def copy_from(self, other):
        if self.varfield is not None:
            self.widths[self.varfield] = other.widths[other.varfield]
        for k in self.fields:
            self.fields[k] = other.fields[k]
        self.valid = other.valid


class Simulator:
    def __init__(self, prog, trace=False):
        self.prog = prog
        self.tracing = trace
        self.trace_lines = []
        meta = prog.get("__meta__", {})
        version = meta.get("version")
        if version is not None and (version[0] != 2 or version[1] > 24):
            raise SimError("format version %r refused" % (version,))
        self.header_types = {t["name"]: t for t in prog.get("header_types", [])}
        self.headers = {}
        self.header_order = []
        for h in prog.get("headers", []):
            self.headers[h["name"]] = Header(h["name"], self.header_types[h["header_type"]],
                                             bool(h.get("metadata")))
            self.header_order.append(h["name"])
        self.stacks = {}
        id_to_header = {h["id"]: h["name"] for h in prog.get("headers", [])}
        for s in prog.get("header_stacks", []):
            self.stacks[s["name"]] = [id_to_header[i] for i in s["header_ids"]]
        self.stack_next = {name: 0 for name in self.stacks}
        self.unions = {u["name"]: [id_to_header[i] for i in u["header_ids"]]
                       for u in prog.get("header_unions", [])}
        id_to_union = {u["id"]: u["name"] for u in prog.get("header_unions", [])}
        self.union_stacks = {s["name"]: [id_to_union[i] for i in s["header_union_ids"]]
                             for s in prog.get("header_union_stacks", [])}
        self.ustack_next = {name: 0 for name in self.union_stacks}
        if prog.get("header_unions") or prog.get("header_union_stacks"):
            self._unions_present = True
        else:
            self._unions_present = False
        self.actions = {a["id"]: a for a in prog.get("actions", [])}
        self.errors = {name: num for name, num in prog.get("errors", [])}
        if not self.errors:
            self.errors = {n: i for i, n in enumerate(
                ["NoError", "PacketTooShort", "NoMatch", "StackOutOfBounds", "HeaderTooShort",
                 "ParserTimeout", "ParserInvalidArgument"])}
        else:
            nxt = max(self.errors.values()) + 1
            for n in ["NoError", "PacketTooShort", "NoMatch", "StackOutOfBounds",
                      "HeaderTooShort", "ParserTimeout", "ParserInvalidArgument"]:
                if n not in self.errors:
                    self.errors[n] = nxt
                    nxt += 1
        self.registers = {}
        for r in prog.get("register_arrays", []):
            self.registers[r["name"]] = {"width": r["bitwidth"], "cells": [0] * r["size"]}
        self.externs = {}
        for e in prog.get("extern_instances", []):
            self.externs[e["name"]] = e
        self.counters = {}
        for e in prog.get("extern_instances", []):
            if e["type"] == "Counter":
                self.counters[e["name"]] = {}
        self.direct_counters = {}
        self.checksums = {}
        self.parser = self._find("parsers", "main_parser")
        self.pipeline = self._find("pipelines", "main_control")
        self.deparser = self._find("deparsers", "main_deparser")
        self.nodes = {}
        for t in self.pipeline.get("tables", []):
            # An entry of an action profile's or selector's table names one
            # member (an action and its data): which member of a group a
            # selector picks is the NIC's own and is not modelled.
            if t.get("type", "simple") not in ("simple", "indirect", "indirect_ws"):
                raise Unsupported("table type %s (%s)" % (t.get("type"), t["name"]))
            self.nodes[t["name"]] = ("table", t)
        for c in self.pipeline.get("conditionals", []):
            self.nodes[c["name"]] = ("cond", c)
        for c in self.pipeline.get("action_calls", []) or []:
            self.nodes[c["name"]] = ("call", c)
        self.extra_entries = {}
        self.extra_defaults = {}
        self.start_time = 0

    # ------------------------------------------------------------ helpers
    def _find(self, section, name):
        for b in self.prog.get(section, []):
            if b["name"] == name:
                return b
        raise SimError("no %s named %s: the NIC crashes on the first packet" % (section, name))

    def log(self, text):
        if self.tracing:
            self.trace_lines.append(text)

    def _action_by_name(self, table, name):
        ids = table.get("action_ids")
        for aid in ids:
            if self.actions[aid]["name"] == name:
                return aid
        raise SimError("table %s has no action %s" % (table["name"], name))

    def add_entries(self, entries):
        """Extra control-plane entries in the form described in the docstring."""
        tables = {t["name"]: t for t in self.pipeline.get("tables", [])}
        for e in entries:
            t = tables.get(e["table"])
            if t is None:
                raise SimError("no table %s" % e["table"])
            aid = self._action_by_name(t, e["action"])
            data = [_num(d) for d in e.get("data", [])]
            if e.get("default"):
                self.extra_defaults[t["name"]] = (aid, data)
                continue
            keys = []
            for spec, k in zip(t["key"], e["key"]):
                mt = spec["match_type"]
                if mt in ("exact", "valid"):
                    keys.append({"match_type": mt, "key": _num(k)})
                elif mt in ("ternary", "optional"):
                    keys.append({"match_type": mt, "key": _num(k[0]), "mask": _num(k[1])})
                elif mt == "lpm":
                    keys.append({"match_type": mt, "key": _num(k[0]), "plen_field": _num(k[1])})
                elif mt == "range":
                    keys.append({"match_type": mt, "start": _num(k[0]), "end": _num(k[1])})
                else:
                    raise Unsupported("match type %s" % mt)
            self.extra_entries.setdefault(t["name"], []).append(
                {"keys": keys, "action": aid, "data": data,
                 "priority": _num(e.get("priority", 1 << 30))})

    # ------------------------------------------------------------ values
    def field_ref(self, value):
        hname, fname = value
        if hname not in self.headers:
            raise SimError("no header instance %s" % hname)
        return self.headers[hname], fname

    def _stack_last(self, sname):
        idx = self.stack_next[sname] - 1
        if idx < 0:
            raise SimError("last element of an empty stack %s" % sname)
        return self.headers[self.stacks[sname][idx]]

    def _ustack_member(self, sname, idx, member):
        """The member header of element idx of a union stack."""
        uname = self.union_stacks[sname][idx]
        hname = "%s.%s" % (uname, member)
        if hname in self.unions[uname]:
            return self.headers[hname]
        raise SimError("union %s has no member %s" % (uname, member))

    def _ustack_last(self, sname, member):
        idx = self.ustack_next[sname] - 1
        if idx < 0:
            raise SimError("last element of an empty union stack %s" % sname)
        return self._ustack_member(sname, idx, member)

    def width_of(self, e):
        """Width of a field-like operand (for keys and transition keys)."""
        t = e["type"]
        if t == "field":
            h, f = self.field_ref(e["value"])
            return 1 if f == "$valid$" else h.widths[f]
        if t == "stack_field":
            s, f = e["value"]
            return self.headers[self.stacks[s][0]].widths[f]
        if t == "union_stack_field":
            s, m, f = e["value"]
            return self._ustack_member(s, 0, m).widths[f]
        if t == "lookahead":
            return e["value"][1]
        raise Unsupported("width of %s" % t)

    def eval(self, e, params=None, inner=False):
        """Evaluate a JSON expression node: an int (arbitrary precision) or a bool.

        `inner` is set inside an expression tree, where the NIC takes an
        action parameter only as a "local" operand."""
        if e is None:
            return None
        t = e["type"]
        v = e.get("value")
        if t == "runtime_data" and inner:
            raise SimError("runtime_data inside an expression (the NIC wants \"local\")")
        if t == "hexstr":
            return _hex(v)
        if t == "bool":
            return bool(v)
        if t == "field":
            h, f = self.field_ref(v)
            return h.get(f)
        if t == "runtime_data" or t == "local":
            if params is None or v >= len(params):
                raise SimError("action parameter %r out of range" % v)
            return params[v]
        if t == "stack_field":
            s, f = v
            return self._stack_last(s).get(f)
        if t == "union_stack_field":
            s, m, f = v
            return self._ustack_last(s, m).get(f)
        if t == "lookahead":
            return self._lookahead(v[0], v[1])
        if t == "register":
            name, idx = v
            reg = self.registers[name]
            i = self.eval(idx, params)
            if not 0 <= i < len(reg["cells"]):
                raise SimError("register %s index %d out of range" % (name, i))
            return reg["cells"][i]
        if t == "expression":
            return self._op(v, params)
        if t == "local" and not inner:
            raise SimError("local operand outside an expression")
        if t in ("header", "header_stack", "header_union", "header_union_stack"):
            return ("ref", t, v)
        raise Unsupported("expression operand type %s" % t)

    def _b(self, e, params):
        v = self.eval(e, params, True)
        if not isinstance(v, bool):
            raise SimError("boolean operand expected, got a value: %s" % json.dumps(e)[:200])
        return v

    def _v(self, e, params):
        v = self.eval(e, params, True)
        if isinstance(v, bool):
            raise SimError("value operand expected, got a boolean: %s" % json.dumps(e)[:200])
        return v

    def _op(self, node, params):
        if "op" not in node:
            # {"type": "expression", "value": {"type": ..., "value": ...}}
            return self.eval(node, params)
        op = node["op"]
        if op in ("and", "or", "not", "b2d"):
            if op == "and":
                return self._b(L_or(node, "left"), params) and self._b(node["right"], params)
            if op == "or":
                return self._b(L_or(node, "left"), params) or self._b(node["right"], params)
            if op == "not":
                return not self._b(node["right"], params)
            return 1 if self._b(node["right"], params) else 0
        if op == "d2b":
            return self._v(node["right"], params) != 0
        if op == "?":
            c = self._b(node["cond"], params)
            return self.eval(node["left"] if c else node["right"], params, True)
        L = node.get("left")
        R = node.get("right")
        if op == "valid":
            ref = self.eval(R, params)
            if isinstance(ref, tuple) and ref[1] == "header":
                return self.headers[ref[2]].valid
            raise Unsupported("valid of %r" % (ref,))
        if op == "valid_union":
            ref = self.eval(R, params)
            return any(self.headers[h].valid for h in self.unions[ref[2]])
        if op in ("last_stack_index", "size_stack"):
            ref = self.eval(R, params)
            fill = self.ustack_next if ref[1] == "header_union_stack" else self.stack_next
            return fill[ref[2]] - (1 if op == "last_stack_index" else 0)
        if op in ("dereference_header_stack", "dereference_union_stack"):
            ref = self.eval(L, params)
            i = self.eval(R, params)
            union = op == "dereference_union_stack"
            names = (self.union_stacks if union else self.stacks)[ref[2]]
            if not 0 <= i < len(names):
                raise SimError("%s index %d out of range" % ("union stack" if union else "stack", i))
            return ("ref", "header_union" if union else "header", names[i])
        if op == "access_union_header":
            ref = self.eval(L, params)
            return ("ref", "header", self.unions[ref[2]][R])
        if op == "access_field":
            ref = self.eval(L, params)
            h = self.headers[ref[2]]
            fname = list(h.fields)[R] if isinstance(R, int) else R
            return h.get(fname)
        a = self.eval(L, params, True) if L is not None else None
        b = self.eval(R, params, True)
        if op in ("+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "~", "<", ">", "<=",
                  ">=", "two_comp_mod", "sat_cast", "usat_cast") and \
                (isinstance(a, bool) or isinstance(b, bool)):
            # These take values only: a boolean operand is a fault of the JSON.
            raise SimError("value operand expected for %s, got a boolean" % op)
        if op == "~":
            return ~b
        if op == "-" and a is None:
            return -b
        if isinstance(a, bool):
            a = int(a)
        if isinstance(b, bool) and op not in ("==", "!="):
            b = int(b)
        if op == "+":
            return a + b
        if op == "-":
            return a - b
        if op == "*":
            return a * b
        if op == "/":
            if b == 0:
                raise SimError("division by zero")
            return a // b
        if op == "%":
            if b == 0:
                raise SimError("modulo by zero")
            return a % b
        if op == "<<":
            if b < 0:
                raise SimError("negative shift")
            return a << b
        if op == ">>":
            if b < 0:
                raise SimError("negative shift")
            return a >> b
        if op == "&":
            return a & b
        if op == "|":
            return a | b
        if op == "^":
            return a ^ b
        if op == "==":
            return a == b
        if op == "!=":
            return a != b
        if op == "<":
            return a < b
        if op == ">":
            return a > b
        if op == "<=":
            return a <= b
        if op == ">=":
            return a >= b
        if op == "two_comp_mod":
            return _to_signed(a, b)
        if op == "sat_cast":
            lo, hi = -(1 << (b - 1)), (1 << (b - 1)) - 1
            return max(lo, min(hi, a))
        if op == "usat_cast":
            return max(0, min(_mask(b), a))
        raise Unsupported("expression operator %s" % op)

    # ------------------------------------------------------------ assignment
    def assign(self, dst, value, params):
        t = dst["type"]
        if isinstance(value, bool):
            raise SimError("a boolean assigned as a value (the NIC wants b2d)")
        if t == "field":
            h, f = self.field_ref(dst["value"])
            h.set(f, value)
        elif t == "stack_field":
            s, f = dst["value"]
            self._stack_last(s).set(f, value)
        elif t == "register":
            name, idx = dst["value"]
            reg = self.registers[name]
            i = self.eval(idx, params)
            if not 0 <= i < len(reg["cells"]):
                raise SimError("register %s index %d out of range" % (name, i))
            reg["cells"][i] = value & _mask(reg["width"])
        elif t == "expression":
            inner = dst["value"]
            # A field of an element picked at run time comes wrapped twice.
            while "op" not in inner and inner.get("type") == "expression":
                inner = inner["value"]
            if inner.get("op") == "access_field":
                ref = self.eval(inner["left"], params)
                h = self.headers[ref[2]]
                fname = list(h.fields)[inner["right"]]
                h.set(fname, value)
            else:
                raise Unsupported("assignment to expression %s" % inner.get("op"))
        else:
            raise Unsupported("assignment destination %s" % t)

    def _union_param(self, p, params):
        if p["type"] == "header_union":
            return p["value"]
        if p["type"] == "expression":
            ref = self.eval(p, params)
            if isinstance(ref, tuple) and ref[1] == "header_union":
                return ref[2]
        raise Unsupported("union parameter %s" % p["type"])

    def _header_param(self, p, params):
        if p["type"] == "header":
            return self.headers[p["value"]]
        if p["type"] == "expression":
            ref = self.eval(p, params)
            if isinstance(ref, tuple) and ref[1] == "header":
                return self.headers[ref[2]]
        raise Unsupported("header parameter %s" % p["type"])

    # ------------------------------------------------------------ primitives
    def primitive(self, prim, params, pc_list=None):
        op = prim["op"]
        ps = prim.get("parameters", [])
        if op == "assign":
            self.assign(ps[0], self.eval(ps[1], params), params)
        elif op == "assign_VL":
            # The field takes the other one's bits and its length.
            if ps[0]["type"] != "field" or ps[1]["type"] != "field":
                raise Unsupported("assign_VL of %s" % json.dumps(ps))
            dh, df = self.field_ref(ps[0]["value"])
            sh, sf = self.field_ref(ps[1]["value"])
            dh.widths[df] = sh.widths[sf]
            dh.fields[df] = sh.fields[sf]
        elif op == "assign_header":
            dst = self._header_param(ps[0], params)
            src = self._header_param(ps[1], params)
            dst.copy_from(src)
        elif op == "assign_union":
            # Member by member, validity included.
            d, s_ = (self._union_param(x, params) for x in ps[:2])
            for a, b in zip(self.unions[d], self.unions[s_]):
                self.headers[a].copy_from(self.headers[b])
        elif op == "add_header":
            h = self._header_param(ps[0], params)
            if not h.valid:
                h.clear()
                h.valid = True
        elif op == "add_header_fast":
            self._header_param(ps[0], params).valid = True
        elif op == "remove_header":
            h = self._header_param(ps[0], params)
            if not h.metadata:
                h.valid = False
        elif op == "send_to_port":
            self.out_port = self.eval(ps[0], params) & _mask(32)
            self.dropped = False
        elif op == "drop_packet":
            # The NIC does not load this; the simulator keeps the P4 meaning.
            self.dropped = True
        elif op == "exit":
            raise _Exit()
        elif op == "add_entry":
            # The NIC does not load this; the simulator keeps the P4 meaning:
            # the table being applied gets an entry for the key it missed.
            self._add_entry(ps, params)
        elif op in ("restart_expire_timer", "set_entry_expire_time"):
            pass  # entries never expire here
        elif op == "mirror_packet":
            self.mirrors.append((self.eval(ps[0], params), self.eval(ps[1], params)))
        elif op in ("assert", "assume"):
            if not self.eval(ps[0], params):
                raise SimError("%s failed: the NIC aborts" % op)
        elif op == "log_msg":
            pass
        elif op in ("push", "pop"):
            self._push_pop(op, ps, params)
        elif op == "_Counter_count":
            name = ps[0]["value"]
            idx = self.eval(ps[1], params)
            cell = self.counters.setdefault(name, {}).setdefault(idx, [0, 0])
            cell[0] += 1
            cell[1] += self.packet_len
        elif op.startswith("_InternetChecksum_"):
            self._checksum(op[len("_InternetChecksum_"):], ps, params)
        elif op in ("_Hash_get_hash", "_Hash_get_hash_mod"):
            self._hash(op, ps, params)
        elif op == "_Random_read":
            e = self.externs[ps[0]["value"]]
            attrs = {a["name"]: _hex(a["value"]) for a in e.get("attribute_values", [])}
            self.assign(ps[1], attrs["min"], params)  # deterministic: the minimum
        elif op == "_Meter_execute":
            self.assign(ps[2], 1, params)  # unconfigured: GREEN in PNA's encoding
        else:
            raise Unsupported("primitive %s" % op)

    def _add_entry(self, ps, params):
        table, keyvals = self.applying
        if table is None:
            raise SimError("add_entry outside a table's action")
        name = ps[0]["value"]
        aid = None
        for i in table.get("action_ids", []):
            full = self.actions[i]["name"]
            if full == name or full.endswith("." + name):
                aid = i
        if aid is None:
            raise SimError("table %s has no action %s" % (table["name"], name))
        h = self._header_param(ps[1], params)
        # The data struct's fields, then the padding to whole bytes.
        count = len(self.actions[aid].get("runtime_data", []))
        data = [h.fields[f] for f in h.fields][:count]
        keys = [{"match_type": "exact", "key": v} for v, _ in keyvals]
        self.extra_entries.setdefault(table["name"], []).append(
            {"keys": keys, "action": aid, "data": data, "priority": 1 << 30})

    def _field_list_bits(self, fl, params):
        if fl["type"] != "field_list":
            raise Unsupported("%s as a field list" % fl["type"])
        value, bits = 0, 0
        for f in fl["value"]:
            w = self.width_of(f)
            value = (value << w) | (self.eval(f, params) & _mask(w))
            bits += w
        return value, bits

    def _checksum(self, what, ps, params):
        name = ps[0]["value"]
        state = self.checksums.get(name, 0)
        if what == "clear":
            state = 0
        elif what in ("add", "subtract"):
            value, bits = self._field_list_bits(ps[1], params)
            if bits % 16:
                raise SimError("checksum data of %d bits: the NIC aborts" % bits)
            for i in range(bits // 16 - 1, -1, -1):
                word = (value >> (16 * i)) & 0xffff
                if what == "subtract":
                    word ^= 0xffff
                state += word
                state = (state & 0xffff) + (state >> 16)
        elif what == "get":
            self.assign(ps[1], (~state) & 0xffff, params)
        elif what == "get_state":
            self.assign(ps[1], state, params)
        elif what == "set_state":
            state = self.eval(ps[1], params) & 0xffff
        elif what == "get_verify":
            expected = self.eval(ps[2], params)
            self.assign(ps[1], int(expected == ((~state) & 0xffff)), params)
        else:
            raise Unsupported("InternetChecksum %s" % what)
        self.checksums[name] = state

    def _hash(self, op, ps, params):
        e = self.externs[ps[0]["value"]]
        algo = {a["name"]: a["value"] for a in e.get("attribute_values", [])}.get("algo")
        fl = ps[2] if op == "_Hash_get_hash" else ps[3]
        value, bits = self._field_list_bits(fl, params)
        nbytes = (bits + 7) // 8
        data = value.to_bytes(nbytes, "big")
        if algo == "identity":
            h = value
        elif algo == "crc32":
            import zlib
            h = zlib.crc32(data)
        elif algo == "xor16":
            h = 0
            for i in range(0, len(data), 2):
                h ^= int.from_bytes(data[i:i + 2].ljust(2, b"\0"), "big")
        else:
            raise Unsupported("hash algorithm %s" % algo)
        if op == "_Hash_get_hash":
            self.assign(ps[1], h, params)
        else:
            base = self.eval(ps[2], params)
            mx = self.eval(ps[4], params)
            if mx == 0:
                raise SimError("get_hash_mod with max 0")
            self.assign(ps[1], base + h % mx, params)

    def _push_pop(self, op, ps, params):
        sname = ps[0]["value"]
        n = self.eval(ps[1], params)
        if ps[0]["type"] == "header_union_stack":
            # An element is its union's members, moved together.
            hs = [[self.headers[h] for h in self.unions[u]] for u in self.union_stacks[sname]]
            fill = self.ustack_next
        else:
            hs = [[self.headers[x]] for x in self.stacks[sname]]
            fill = self.stack_next
        size = len(hs)
        if op == "push":
            for i in range(size - 1, -1, -1):
                for j, h in enumerate(hs[i]):
                    if i >= n:
                        h.copy_from(hs[i - n][j])
                    else:
                        h.valid = False
            fill[sname] = min(size, fill[sname] + n)
        else:
            for i in range(size):
                for j, h in enumerate(hs[i]):
                    if i + n < size:
                        h.copy_from(hs[i + n][j])
                    else:
                        h.valid = False
            fill[sname] = max(0, fill[sname] - n)

    def run_action(self, aid, data):
        action = self.actions.get(aid)
        if action is None:
            raise SimError("action id %d does not exist" % aid)
        if len(data) != len(action.get("runtime_data", [])):
            raise SimError("action %s: wrong data count" % action["name"])
        params = [d & _mask(rd["bitwidth"]) for d, rd in zip(data, action["runtime_data"])]
        self.log("action %s %s" % (action["name"], params))
        prims = action.get("primitives", [])
        pc = 0
        while pc < len(prims):
            p = prims[pc]
            if p["op"] == "_jump_if_zero":
                v = self.eval(p["parameters"][0], params)
                if not v:
                    pc = _hex(p["parameters"][1]["value"])
                    continue
                pc += 1
                continue
            if p["op"] == "_jump":
                pc = _hex(p["parameters"][0]["value"])
                continue
            self.primitive(p, params)
            pc += 1

    # ------------------------------------------------------------ parser
    def _need(self, bits):
        if self.pos + bits > len(self.packet) * 8:
            raise _ParserStop(self.errors["PacketTooShort"])

    def _take_bits(self, start, bits):
        total = len(self.packet) * 8
        if start + bits > total:
            raise _ParserStop(self.errors["PacketTooShort"])
        value = int.from_bytes(self.packet, "big") if self.packet else 0
        return (value >> (total - start - bits)) & _mask(bits)

    def _lookahead(self, offset, bits):
        return self._take_bits(self.pos + offset, bits)

    def _extract(self, h, var_bits=None):
        # A failing extract changes nothing: the header keeps the length of
        # its varbit field (and its fields) from an earlier extract.
        widths = dict(h.widths)
        if var_bits is not None:
            if var_bits % 8:
                raise _ParserStop(self.errors["ParserInvalidArgument"])
            widths[h.varfield] = var_bits
            if (sum(widths.values()) + 7) // 8 > h.max_length:
                raise _ParserStop(self.errors["HeaderTooShort"])
        bits = sum(widths.values())
        nbytes = (bits + 7) // 8
        raw = self._take_bits(self.pos, nbytes * 8)
        raw >>= nbytes * 8 - bits
        h.widths.update(widths)
        shift = bits
        for fname in h.fields:
            w = h.widths[fname]
            shift -= w
            h.fields[fname] = (raw >> shift) & _mask(w)
        h.valid = True
        self.pos += nbytes * 8
        self.log("extract %s" % h.name)

    def run_parser(self):
        states = {s["name"]: s for s in self.parser["parse_states"]}
        state = self.parser.get("init_state")
        steps = 0
        while state is not None:
            steps += 1
            if steps > 10000:
                raise SimError("parser loops")
            if state not in states:
                self.log("unknown state %s ends parsing" % state)
                break
            st = states[state]
            self.log("state %s" % state)
            for op in st.get("parser_ops", []):
                self._parser_op(op)
            state = self._transition(st)
        return self.errors["NoError"]

    def _parser_op(self, op):
        kind = op["op"]
        ps = op.get("parameters", [])
        if kind == "extract":
            p = ps[0]
            if p["type"] == "regular":
                self._extract(self.headers[p["value"]])
            elif p["type"] == "stack":
                s = p["value"]
                i = self.stack_next[s]
                if i >= len(self.stacks[s]):
                    raise _ParserStop(self.errors["StackOutOfBounds"])
                self._extract(self.headers[self.stacks[s][i]])
                self.stack_next[s] = i + 1
            elif p["type"] == "union_stack":
                s, m = p["value"]
                i = self.ustack_next[s]
                if i >= len(self.union_stacks[s]):
                    raise _ParserStop(self.errors["StackOutOfBounds"])
                self._extract(self._ustack_member(s, i, m))
                self.ustack_next[s] = i + 1
            else:
                raise Unsupported("extract of %s" % p["type"])
        elif kind == "extract_VL":
            p = ps[0]
            s = i = None
            if p["type"] == "regular":
                h = self.headers[p["value"]]
            elif p["type"] == "stack":
                s = p["value"]
                i = self.stack_next[s]
                if i >= len(self.stacks[s]):
                    raise _ParserStop(self.errors["StackOutOfBounds"])
                h = self.headers[self.stacks[s][i]]
            else:
                h = None
            if h is None or h.varfield is None:
                raise Unsupported("extract_VL of %s" % json.dumps(p))
            self._extract(h, self.eval(ps[1]))
            if s is not None:
                self.stack_next[s] = i + 1
        elif kind == "set":
            self.assign(ps[0], self.eval(ps[1]), None)
        elif kind == "verify":
            cond = self.eval(ps[0])
            if not isinstance(cond, bool):
                raise SimError("verify condition is not boolean")
            if not cond:
                code = self.eval(ps[1])
                if code not in self.errors.values():
                    raise SimError("verify with unknown code %d: the NIC aborts" % code)
                raise _ParserStop(code)
        elif kind == "primitive":
            self.primitive(ps[0], None)
        elif kind == "advance":
            bits = self.eval(ps[0])
            if bits % 8:
                raise _ParserStop(self.errors["ParserInvalidArgument"])
            self._need(bits)
            self.pos += bits
        elif kind == "shift":
            bits = 8 * self.eval(ps[0]) if isinstance(ps[0], dict) else 8 * ps[0]
            self._need(bits)
            self.pos += bits
        else:
            raise Unsupported("parser op %s" % kind)

    def _transition(self, st):
        keys = st.get("transition_key", [])
        key_bytes = b""
        for k in keys:
            w = self.width_of(k)
            nb = (w + 7) // 8
            v = self.eval(k) & _mask(w)
            key_bytes += v.to_bytes(nb, "big")
        kv = int.from_bytes(key_bytes, "big") if key_bytes else 0
        default = None
        for t in st.get("transitions", []):
            ttype = t["type"]
            if ttype == "default":
                default = t
                continue
            if ttype == "hexstr":
                for part in ("value", "mask"):
                    text = t.get(part)
                    if text is not None:
                        digits = str(text).lower().replace("0x", "", 1).lstrip("-")
                        if len(digits) != 2 * len(key_bytes):
                            raise SimError("transition %s %s is not the key size (%d bytes): "
                                           "refused" % (part, text, len(key_bytes)))
                val = _hex(t["value"])
                mask = t.get("mask")
                m = _hex(mask) if mask is not None else _mask(len(key_bytes) * 8)
                if (kv & m) == (val & m):
                    return t["next_state"]
            elif ttype == "parse_vset":
                continue  # value sets start empty: no control plane here
            else:
                continue  # ignored by the NIC
        return default["next_state"] if default is not None else None

    # ------------------------------------------------------------ tables
    def _key_value(self, k):
        target = k["target"]
        mt = k["match_type"]
        if mt == "valid":
            return int(self.headers[target].valid), 1
        h, f = self.field_ref(target)
        w = 1 if f == "$valid$" else h.widths[f]
        if f != "$valid$" and not h.valid:
            v = 0
        else:
            v = h.get(f) & _mask(w)
        if k.get("mask") is not None:
            v &= _hex(k["mask"])
        return v, w

    def _match(self, table, keyvals):
        best = None
        entries = []
        for i, e in enumerate(table.get("entries", []) or []):
            ks = []
            for spec, mk in zip(table["key"], e["match_key"]):
                ks.append(self._json_key(spec, mk))
            entries.append({"keys": ks, "action": e["action_entry"]["action_id"],
                            "data": [_hex(d) for d in e["action_entry"].get("action_data", [])],
                            "priority": e.get("priority", i + 1), "order": i})
        for i, e in enumerate(self.extra_entries.get(table["name"], [])):
            ks = []
            for (v, w), mk in zip(keyvals, e["keys"]):
                mk = dict(mk)
                if mk["match_type"] == "lpm":
                    pad = (-w) % 8
                    mk["plen"] = mk.pop("plen_field") + pad
                ks.append(mk)
            entries.append(dict(e, keys=ks, order=100000 + i))
        has_lpm = any(k["match_type"] == "lpm" for k in table["key"])
        only_exact = all(k["match_type"] in ("exact", "valid") for k in table["key"])
        for e in entries:
            ok = True
            plen_total = 0
            for (v, w), mk in zip(keyvals, e["keys"]):
                mt = mk["match_type"]
                if mt in ("exact", "valid"):
                    ok = v == mk["key"]
                elif mt in ("ternary", "optional"):
                    ok = (v & mk["mask"]) == (mk["key"] & mk["mask"])
                elif mt == "lpm":
                    nb = (w + 7) // 8
                    plen = mk["plen"]
                    m = (_mask(plen) << (nb * 8 - plen)) if plen else 0
                    ok = (v & m) == (mk["key"] & m)
                    plen_total += plen
                elif mt == "range":
                    ok = mk["start"] <= v <= mk["end"]
                else:
                    raise Unsupported("match type %s" % mt)
                if not ok:
                    break
            if not ok:
                continue
            if only_exact:
                rank = (e["order"],)
            elif has_lpm and all(k["match_type"] in ("exact", "lpm", "valid")
                                 for k in table["key"]):
                rank = (-plen_total, e["order"])
            else:
                rank = (e["priority"], e["order"])
            if best is None or rank < best[0]:
                best = (rank, e)
        return best[1] if best else None

    def _json_key(self, spec, mk):
        mt = mk["match_type"]
        if mt in ("exact", "valid"):
            return {"match_type": mt, "key": _hex(mk["key"])}
        if mt in ("ternary", "optional"):
            return {"match_type": mt, "key": _hex(mk["key"]), "mask": _hex(mk["mask"])}
        if mt == "lpm":
            return {"match_type": mt, "key": _hex(mk["key"]), "plen": mk["prefix_length"]}
        if mt == "range":
            return {"match_type": mt, "start": _hex(mk["start"]), "end": _hex(mk["end"])}
        raise Unsupported("match type %s" % mt)

    def apply_table(self, table):
        keyvals = [self._key_value(k) for k in table["key"]]
        hit = self._match(table, keyvals) if table["key"] else None
        if hit is not None:
            aid, data = hit["action"], hit["data"]
        else:
            if table["name"] in self.extra_defaults:
                aid, data = self.extra_defaults[table["name"]]
            else:
                de = table.get("default_entry")
                if de is None:
                    raise Unsupported("table %s without default_entry" % table["name"])
                aid = de["action_id"]
                data = [_hex(d) for d in de.get("action_data", [])]
        self.log("table %s key %s %s" % (table["name"], [v for v, _ in keyvals],
                                         "hit" if hit else "miss"))
        if aid not in table.get("action_ids", []):
            raise SimError("action %d not among the actions of %s" % (aid, table["name"]))
        if hit is not None and table.get("with_counters"):
            key = (table["name"], id(hit))
            self.direct_counters[key] = self.direct_counters.get(key, 0) + 1
        if hit is not None and table.get("direct_meters"):
            raise Unsupported("direct meter on %s" % table["name"])
        self.applying = (table, keyvals)
        try:
            self.run_action(aid, data)
        finally:
            self.applying = (None, None)
        nt = table.get("next_tables", {})
        if "__HIT__" in nt or "__MISS__" in nt:
            return nt["__HIT__"] if hit is not None else nt["__MISS__"]
        name = self.actions[aid]["name"]
        if name in nt:
            return nt[name]
        return table.get("base_default_next")

    def run_pipeline(self):
        node = self.pipeline.get("init_table")
        steps = 0
        try:
            while node is not None:
                steps += 1
                if steps > 100000:
                    raise SimError("pipeline loops")
                kind, obj = self.nodes[node]
                if kind == "table":
                    node = self.apply_table(obj)
                elif kind == "cond":
                    c = self.eval(obj["expression"])
                    if not isinstance(c, bool):
                        raise SimError("condition %s is not boolean" % obj["name"])
                    self.log("cond %s -> %s" % (obj["name"], c))
                    node = obj.get("true_next") if c else obj.get("false_next")
                else:
                    self.run_action(obj["action_id"], [])
                    node = obj.get("next_node")
        except _Exit:
            self.log("exit")

    # ------------------------------------------------------------ deparser
    def run_deparser(self):
        for p in self.deparser.get("primitives", []) or []:
            if p["op"] != "assign" and not p["op"].startswith("_InternetChecksum_"):
                raise Unsupported("deparser primitive %s" % p["op"])
            self.primitive(p, None)
        bits = []
        for name in self.deparser.get("order", []):
            h = self.headers[name]
            if not h.valid:
                continue
            total = h.bits()
            nbytes = (total + 7) // 8
            raw = 0
            for fname in h.fields:
                raw = (raw << h.widths[fname]) | h.fields[fname]
            raw <<= nbytes * 8 - total
            bits.append(raw.to_bytes(nbytes, "big"))
            self.log("emit %s" % name)
        return b"".join(bits)

    # ------------------------------------------------------------ packet
    def run(self, packet, port=0, timestamp=0):
        self.trace_lines = []
        self.packet = bytes(packet)
        self.packet_len = len(self.packet)
        self.pos = 0
        self.out_port = 0
        self.dropped = False
        self.mirrors = []
        self.applying = (None, None)
        for h in self.headers.values():
            if h.metadata:
                h.clear()
                h.valid = True
            else:
                h.valid = False
        for fill in (self.stack_next, self.ustack_next):
            for s in fill:
                fill[s] = 0
        pim = self.headers.get("pna_main_parser_input_metadata")
        if pim is None:
            raise SimError("no pna_main_parser_input_metadata: refused")
        pim.set("recirculated", 0)
        pim.set("input_port", port)
        im = self.headers.get("pna_main_input_metadata")
        if im is None:
            raise SimError("no pna_main_input_metadata: refused")
        im.set("timestamp", timestamp)
        try:
            code = self.run_parser()
        except _ParserStop as stop:
            code = stop.code
            self.log("parser stops with error %d" % code)
        im.set("parser_error", code)
        im.set("recirculated", pim.get("recirculated"))
        im.set("input_port", pim.get("input_port"))
        im.set("class_of_service", 0)
        self.run_pipeline()
        out = self.run_deparser() + self.packet[self.pos // 8:]
        return Result(out, self.out_port, self.dropped, code, list(self.trace_lines),
                      self.mirrors)


def main(argv=None):
    ap = argparse.ArgumentParser(description="Simulate a VESKA NIC pipeline JSON on one packet.")
    ap.add_argument("json")
    ap.add_argument("packet", help="packet bytes in hex")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--entries", help="JSON file with extra table entries")
    ap.add_argument("--trace", action="store_true")
    ap.add_argument("--json", dest="as_json", action="store_true")
    args = ap.parse_args(argv)
    with open(args.json) as f:
        prog = json.load(f)
    packet = bytes.fromhex(args.packet.replace(" ", "").replace(":", ""))
    try:
        sim = Simulator(prog, trace=args.trace)
        if args.entries:
            with open(args.entries) as f:
                sim.add_entries(json.load(f))
        res = sim.run(packet, port=args.port)
    except Unsupported as e:
        print("unsupported: %s" % e, file=sys.stderr)
        return 2
    except SimError as e:
        print("nic: %s" % e, file=sys.stderr)
        return 3
    if args.trace:
        for line in res.trace:
            print(line, file=sys.stderr)
    if args.as_json:
        print(json.dumps(res.as_dict()))
    else:
        print("packet %s" % res.packet.hex())
        print("port %d" % res.port)
        print("dropped %s" % ("yes" if res.dropped else "no"))
        print("parser_error %d" % res.parser_error)
    return 0


if __name__ == "__main__":
    sys.exit(main())
