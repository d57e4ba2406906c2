#!/usr/bin/env python3
"""Semantic fuzzer for P4_14 programs (--std p4-14) on the simulated NIC.

Each seed gives one random, valid P4_14 program: header types with signed
and saturating fields, header instances (one a stack) and metadata (some with
initial values, which the converter ignores), a parser with extract,
set_metadata (of constants, fields and `current`) and select on fields,
metadata and `current` (with masks), tables that read exact (also masked),
ternary, lpm and valid keys, share actions and have default actions,
actions with the primitives (modify_field with and without mask,
modify_field_with_shift, modify_field_conditionally, add_to_field (also -1),
subtract_from_field, add, subtract, bit_and/or/xor/nand/andcb, bit_not,
min, max, shift_left/right, add_header, remove_header, copy_header, push,
pop, drop, no_op, register_read/write, count, calls of other actions), and
controls with if/else over validity and comparisons, apply with hit/miss
and with action cases, and a called control.  This script computes what
each program must do to a few packets, with the conversions the converter
is built to make (sources take the destination's type; min, max and
saturating arithmetic work on the numbers the sources hold; shift_right of
a source of the other signedness shifts it in its own type).

The NIC runs no v1model program, so the program is converted with
`--std p4-14 --pp`, and the printed v1model program is put into a small PNA
frame (a parser, control and deparser that call the converted ones, with
v1model's standard metadata as part of the user metadata; the egress port is
the final egress_spec, 511 after a drop).  That program is compiled and its
JSON run on veska_sim.py with the table entries of the seed, and the output
packets and ports are compared with the expected ones (a packet that reads
a field of an invalid header or an unset field has no expected result).  A
difference, a compiler failure or a JSON the checker or simulator refuses
is written into the output directory.

Usage:
    p14_fuzz.py SEEDS [--qzm BIN] [--out DIR] [--tmp DIR] [-j N]
                [--packets N] [--checker C] [--print]
"""

import argparse
import json
import os
import copy
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import veska_sim  # noqa: E402
from semantic_fuzz import parse_seeds  # noqa: E402


def mask(w):
    return (1 << w) - 1


class Undefined(Exception):
    """The packet reads or writes something P4 leaves unspecified."""


WIDTHS = [1, 2, 3, 4, 5, 7, 8, 8, 9, 12, 16, 16, 17, 24, 31, 32, 48, 64]


def conv(v, frm, to):
    """A value of type frm = (width, signed) as a value of type to."""
    w1, s1 = frm
    w2, _ = to
    v &= mask(w1)
    if s1 and w2 > w1 and v >> (w1 - 1):
        v -= 1 << w1
    return v & mask(w2)


def sval(v, t):
    """The number a bit pattern of type t stands for."""
    w, sg = t
    v &= mask(w)
    if sg and v >> (w - 1):
        v -= 1 << w
    return v


def clamp(v, t):
    w, sg = t
    lo, hi = (-(1 << (w - 1)), (1 << (w - 1)) - 1) if sg else (0, mask(w))
    return max(lo, min(hi, v)) & mask(w)
STACK = 2


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.n = 0

    def fresh(self, p):
        self.n += 1
        return "%s%d" % (p, self.n)

    def fields(self, lo, hi):
        r = self.r
        fs = []
        for i in range(r.randint(lo, hi)):
            w = r.choice(WIDTHS)
            fs.append(("f%d" % i, w))
            c = r.random()
            if c < 0.15 and w > 1:
                self.attr_next.append(("f%d" % i, True, False))
            elif c < 0.25:
                self.attr_next.append(("f%d" % i, c < 0.2 and w > 1, True))
        tot = sum(w for _, w in fs)
        if tot % 8:
            fs.append(("pad", 8 - tot % 8))
        return fs

    # ------------------------------------------------------------ program
    def program(self):
        r = self.r
        self.types = {}
        self.attrs = {}
        for t, lo, hi in (("tA", 2, 5), ("tB", 2, 4), ("tS", 1, 3), ("tM", 2, 5), ("tC", 1, 4)):
            self.attr_next = []
            self.types[t] = self.fields(lo, hi)
            if t == "tM" and self.types[t][-1][0] == "pad":
                self.types[t].pop()
            self.attrs[t] = {f: (sg, sat) for f, sg, sat in self.attr_next}
        same_bc = r.random() < 0.5
        if same_bc:
            del self.types["tC"]
        self.inst = {"hA": "tA", "hB": "tB", "hC": "tB" if same_bc else "tC",
                     "m": "tM"}
        for i in range(STACK):
            self.inst["hs[%d]" % i] = "tS"
        self.meta_init = {}
        if r.random() < 0.4:
            for f, w in self.types["tM"]:
                if r.random() < 0.5:
                    self.meta_init[f] = r.randint(0, mask(w))
        self.regs = []
        for i in range(r.randint(0, 2)):
            self.regs.append(("r%d" % i, r.choice([8, 16, 32, 5]), r.randint(2, 4)))
        self.counters = [("c%d" % i, r.randint(2, 4)) for i in range(r.randint(0, 1))]
        self.make_parser()
        self.actions = []
        self.tables = []
        self.sub = None
        self.ingress = self.block(2, top=True)
        if r.random() < 0.4:
            self.sub = self.block(1, top=True)
            pos = r.randint(0, len(self.ingress))
            self.ingress.insert(pos, ("call", "sub"))
        self.egress = self.block(1, top=True) if r.random() < 0.3 else []

    def fw(self, inst, f):
        return dict(self.types[self.inst[inst]])[f]

    def ftype(self, inst, f):
        """(width, signed) of a field."""
        if inst == "sm":
            return (9, False)
        return (self.fw(inst, f), self.attrs[self.inst[inst]].get(f, (False, False))[0])

    def fsat(self, inst, f):
        if inst == "sm":
            return False
        return self.attrs[self.inst[inst]].get(f, (False, False))[1]

    def hfields(self, inst):
        return [f for f, _ in self.types[self.inst[inst]]]

    # ------------------------------------------------------------ parser
    def sel_key(self, state_inst):
        """One select key: ('field', inst, f, w) or ('current', off, w)."""
        r = self.r
        c = r.random()
        if c < 0.25:
            w = r.choice([1, 3, 4, 8, 8, 12, 16])
            off = r.choice([0, 0, 1, 4, 8])
            return ("current", off, w)
        if c < 0.33:
            f = r.choice(self.hfields("m"))
            return ("field", "m", f, self.fw("m", f))
        if c < 0.4 and state_inst != "hA":
            f = r.choice(self.hfields("hA"))
            return ("field", "hA", f, self.fw("hA", f))
        f = r.choice(self.hfields(state_inst))
        return ("field", "latest", f, self.fw(state_inst, f))

    def make_select(self, state_inst, must, others):
        r = self.r
        keys = [self.sel_key(state_inst)]
        if r.random() < 0.25:
            keys.append(self.sel_key(state_inst))
        tw = sum(k[-1] for k in keys)
        targets = [must] + [t for t in others if r.random() < 0.6 or t == "parse_s2"]
        r.shuffle(targets)
        cases = []
        for t in targets:
            v = r.randint(0, mask(tw))
            m = None
            if r.random() < 0.25:
                m = r.randint(1, mask(tw))
            cases.append((v, m, t))
        default = r.choice(["ingress"] + others + [must])
        return keys, cases, default

    def make_parser(self):
        r = self.r
        st = {}
        # start: hA; parse_b: hB; parse_s, parse_s2: stack; parse_c: hC
        st["start"] = {"inst": "hA", "sets": self.sets("hA"),
                       "sel": self.make_select("hA", "parse_b", ["parse_s", "parse_c"])}
        st["parse_b"] = {"inst": "hB", "sets": self.sets("hB"),
                         "sel": self.make_select("hB", "parse_s", ["parse_c"])}
        st["parse_s"] = {"inst": "hs[next]", "sets": self.sets("hs[0]"),
                         "sel": self.make_select("hs[0]", "parse_c", ["parse_s2"])}
        st["parse_s2"] = {"inst": "hs[next]", "sets": [],
                          "sel": None if r.random() < 0.5 else ([], [], "parse_c")}
        st["parse_c"] = {"inst": "hC", "sets": self.sets("hC"), "sel": None}
        self.states = st

    def sets(self, inst):
        r = self.r
        out = []
        for _ in range(r.choice([0, 0, 1, 2])):
            f, w = r.choice(self.types["tM"])
            c = r.random()
            if c < 0.4:
                src = ("const", r.randint(0, mask(w)))
            elif c < 0.55:
                src = ("current", r.choice([0, 0, 3, 8]), r.choice([1, 4, 8, 16]))
            else:
                g = r.choice(self.hfields(inst))
                src = ("latest", g)
            out.append((f, src, r.random() < 0.3))
        return out

    # ------------------------------------------------------------ fields
    def any_field(self, writable=False):
        r = self.r
        while True:
            inst = r.choice(["hA", "hA", "hA", "hB", "hB", "hC", "hs[0]", "hs[0]", "hs[1]",
                             "m", "m", "m", "m"])
            f = r.choice(self.hfields(inst))
            if writable or not self.fsat(inst, f):
                return (inst, f, self.fw(inst, f))

    def field_of_width(self, w, signed=None):
        cands = [(i, f, fw) for i in self.inst for f, fw in self.types[self.inst[i]]
                 if fw == w and not self.fsat(i, f)
                 and (signed is None or self.ftype(i, f)[1] == signed)]
        return self.r.choice(cands) if cands else None

    # ------------------------------------------------------------ actions
    def make_action(self):
        r = self.r
        name = self.fresh("a")
        params = []
        body = []
        for _ in range(r.randint(0, 4)):
            body.append(self.prim(params))
        a = {"name": name, "params": params, "body": body}
        self.actions.append(a)
        return a

    def src_operand(self, w, params, allow_param=True, t=None):
        """A source for a field of type t (width w): const, field, or a new parameter of type t."""
        r = self.r
        c = r.random()
        t = t or (w, False)
        same = [i for i, (_, pt) in enumerate(params) if pt[1] == t[1]]
        if c < 0.08 and allow_param and same:
            # A parameter used twice takes the wider of the two types.
            i = r.choice(same)
            p, pt = params[i]
            params[i] = (p, (max(pt[0], t[0]), t[1]))
            return ("param", p, w)
        if c < 0.3 and allow_param:
            p = "p%d" % len(params)
            params.append((p, t or (w, False)))
            return ("param", p, w)
        if c < 0.6:
            return ("const", r.randint(0, mask(w)), w)
        return ("field",) + self.any_field()

    def prim(self, params):
        r = self.r
        c = r.randint(0, 27)
        d = self.any_field(True)
        w = d[2]
        dt = self.ftype(d[0], d[1])
        if c <= 3:
            return ("modify_field", d, self.src_operand(w, params, t=dt))
        if c == 4:
            return ("modify_field_mask", d, self.src_operand(w, params, t=dt),
                    r.choice([r.randint(1, mask(w)), mask(w) ^ 1, (mask(w) >> 1) << 1 or 1]))
        if c == 5:
            if r.random() < 0.2:
                return ("add_to_field", d, ("const", -1, w))
            return ("add_to_field", d, self.src_operand(w, params, t=dt))
        if c == 6:
            return ("subtract_from_field", d, self.src_operand(w, params, t=dt))
        if c == 22 and self.actions and len(params) < 6:
            callee = r.choice(self.actions)
            args = []
            for _, pt in callee["params"]:
                if r.random() < 0.5:
                    p = "p%d" % len(params)
                    params.append((p, pt))
                    args.append(("param", p, pt[0]))
                else:
                    args.append(("const", r.randint(0, mask(pt[0])), pt[0]))
            return ("call", callee, args)
        if c in (7, 8, 9, 10, 11, 23, 24, 25, 26):
            op = {7: "add", 8: "subtract", 9: "bit_and", 10: "bit_or", 11: "bit_xor",
                  23: "min", 24: "max", 25: "bit_nand", 26: "bit_andcb"}[c]
            a = ("field",) + self.any_field()
            if r.random() < 0.5:
                b = ("const", r.randint(0, mask(a[3])), a[3])
            else:
                b = ("field",) + self.any_field()
            return (op, d, a, b)
        if c in (12, 13):
            op = "shift_left" if c == 12 else "shift_right"
            a = ("field",) + self.any_field()
            return (op, d, a, r.randint(0, a[3] + 1))
        if c == 14:
            h = r.choice(["hB", "hC", "hs[0]", "hs[1]", "hA"])
            if r.random() < 0.2:
                return ("bit_not", d, ("field",) + self.any_field())
            return ("add_header", h, [(f, r.randint(0, mask(fw))) for f, fw in
                                      self.types[self.inst[h]]])
        if c == 15:
            return ("remove_header", r.choice(["hB", "hC", "hs[0]", "hs[1]"]))
        if c == 16:
            pairs = [("hs[0]", "hs[1]"), ("hs[1]", "hs[0]")]
            if self.inst["hB"] == self.inst["hC"]:
                pairs += [("hB", "hC"), ("hC", "hB")]
            return ("copy_header",) + r.choice(pairs)
        if c == 17:
            if r.random() < 0.5:
                return ("drop",)
            return ("modify_field", ("sm", "egress_spec", 9),
                    self.src_operand(9, params, t=(9, False)))
        if c == 18:
            if self.regs:
                reg, rw, n = r.choice(self.regs)
                fd = self.field_of_width(rw, False)
                if fd is not None and r.random() < 0.5:
                    return ("register_read", fd, reg, r.randint(0, n - 1))
                return ("register_write", reg, r.randint(0, n - 1),
                        self.src_operand(rw, params, allow_param=False))
            return ("no_op",)
        if c == 19:
            if self.counters:
                cn, n = r.choice(self.counters)
                return ("count", cn, r.randint(0, n - 1))
            return ("no_op",)
        if c == 20:
            return (r.choice(["push", "pop"]), [(f, r.randint(0, mask(fw))) for f, fw in
                                               self.types["tS"]], r.choice([1, 1, 2]))
        if c == 21:
            return ("modify_field_with_shift", d, ("field",) + self.any_field(),
                    r.randint(0, 9), r.randint(1, mask(w)))
        if c == 27:
            return ("modify_field_conditionally", d, ("field",) + self.any_field(),
                    self.src_operand(w, params, t=dt))
        return ("no_op",)

    # ------------------------------------------------------------ tables
    def make_table(self):
        r = self.r
        name = self.fresh("t")
        keys = []
        has_lpm = False
        for _ in range(r.choice([0, 1, 1, 2, 2, 3])):
            c = r.random()
            if c < 0.15:
                keys.append(("valid", r.choice(["hB", "hC", "hs[0]", "hs[1]"])))
                continue
            inst, f, w = self.any_field()
            km = None
            if c < 0.55:
                mt = "exact"
                if r.random() < 0.2:
                    km = r.randint(1, mask(w))
            elif c < 0.85 or has_lpm:
                mt = "ternary"
                if r.random() < 0.2:
                    km = r.randint(1, mask(w))
            else:
                mt = "lpm"
                has_lpm = True
            keys.append((mt, inst, f, w, km))
        acts = []
        for _ in range(r.randint(1, 3)):
            shared = [a for a in self.actions if a not in acts]
            # An action of another table is shared now and then.
            acts.append(r.choice(shared) if shared and r.random() < 0.2 else self.make_action())
        default = None
        if r.random() < 0.6:
            a = r.choice(acts)
            default = (a["name"], [r.randint(0, mask(w)) for _, (w, _s) in a["params"]])
        t = {"name": name, "keys": keys, "actions": acts, "default": default, "entries": []}
        self.tables.append(t)
        return t

    def entry_key(self, k, v):
        """An entry key for key k that the value v (or None: any) matches."""
        r = self.r
        if k[0] == "valid":
            return r.randint(0, 1)
        mt, _, _, w, km = k
        if v is None or r.random() < 0.4:
            v = r.randint(0, mask(w))
        if mt == "exact":
            return v & (km if km is not None else mask(w))
        if mt == "ternary":
            m = r.choice([mask(w), 0, r.randint(0, mask(w))])
            if km is not None:
                v &= km
            return [v & m, m]
        plen = r.randint(0, w)
        m = mask(plen) << (w - plen)
        return [v & m, plen]

    def add_entries(self, t, samples):
        r = self.r
        if not t["keys"]:
            return
        seen = set()
        prios = list(range(1, 40))
        r.shuffle(prios)
        for i in range(r.randint(0, 5)):
            sample = r.choice(samples) if samples else {}
            key = [self.entry_key(k, sample.get(self.key_id(k))) for k in t["keys"]]
            kt = json.dumps(key)
            if kt in seen:
                continue
            seen.add(kt)
            a = r.choice(t["actions"])
            data = [r.randint(0, mask(w)) for _, (w, _s) in a["params"]]
            t["entries"].append({"key": key, "action": a["name"], "data": data,
                                 "priority": prios[i]})

    @staticmethod
    def key_id(k):
        return ("valid", k[1]) if k[0] == "valid" else (k[1], k[2])

    # ------------------------------------------------------------ controls
    def cond(self, depth):
        r = self.r
        c = r.random()
        if depth > 0 and c < 0.2:
            return (r.choice(["and", "or"]), self.cond(depth - 1), self.cond(depth - 1))
        if depth > 0 and c < 0.28:
            return ("not", self.cond(depth - 1))
        if c < 0.5:
            return ("valid", r.choice(["hB", "hC", "hs[0]", "hs[1]"]))
        a = self.any_field()
        t = self.ftype(a[0], a[1])
        op = r.choice(["==", "!=", "<", ">", "<=", ">="])

        def const():
            v = r.randint(0, mask(t[0]))
            if t[1]:
                v = sval(v, t)
            return ("const", v, t[0])
        if r.random() < 0.6:
            b = const()
        else:
            b = ("field",) + self.field_of_width(a[2], t[1])
        a = ("field",) + a
        if r.random() < 0.3:
            c = const()
            if c[1] < 0:
                c = ("const", -c[1], c[2])
            a = ("expr", r.choice(["+", "-", "&", "|", "^"]), a, c)
        return ("cmp", op, a, b)

    def block(self, depth, top=False):
        r = self.r
        out = []
        for _ in range(r.randint(1 if top else 0, 3 if top else 2)):
            c = r.random()
            if depth > 0 and c < 0.25:
                out.append(("if", self.cond(2), self.block(depth - 1),
                            self.block(depth - 1) if r.random() < 0.5 else None))
            elif depth > 0 and c < 0.45:
                t = self.make_table()
                br = {}
                if r.random() < 0.5:
                    for b in ("hit", "miss"):
                        if r.random() < 0.7:
                            br[b] = self.block(depth - 1)
                out.append(("apply_hm", t, br))
            elif depth > 0 and c < 0.6:
                t = self.make_table()
                br = {}
                names = [a["name"] for a in t["actions"]]
                for a in names:
                    if r.random() < 0.6:
                        br[a] = self.block(depth - 1)
                dflt = self.block(depth - 1) if r.random() < 0.4 else None
                out.append(("apply_act", t, br, dflt))
            else:
                out.append(("apply", self.make_table()))
        return out


# ---------------------------------------------------------------- text
def ref(f):
    inst, name = f[0], f[1]
    if inst == "sm":
        return "standard_metadata.%s" % name
    return "%s.%s" % (inst, name)


def operand(o):
    if o[0] == "const":
        return "%d" % o[1] if o[1] < 10 else "0x%x" % o[1]
    if o[0] == "expr":
        return "(%s %s %s)" % (operand(o[2]), o[1], operand(o[3]))
    if o[0] == "param":
        return o[1]
    return ref(o[1:])


def prim_text(p):
    k = p[0]
    if k == "modify_field":
        return "modify_field(%s, %s);" % (ref(p[1]), operand(p[2]))
    if k == "modify_field_mask":
        return "modify_field(%s, %s, 0x%x);" % (ref(p[1]), operand(p[2]), p[3])
    if k in ("add_to_field", "subtract_from_field"):
        return "%s(%s, %s);" % (k, ref(p[1]), operand(p[2]))
    if k in ("add", "subtract", "bit_and", "bit_or", "bit_xor", "min", "max", "bit_nand",
             "bit_andcb"):
        return "%s(%s, %s, %s);" % (k, ref(p[1]), operand(p[2]), operand(p[3]))
    if k in ("shift_left", "shift_right"):
        return "%s(%s, %s, %d);" % (k, ref(p[1]), operand(p[2]), p[3])
    if k == "add_header":
        s = "add_header(%s);" % p[1]
        for f, v in p[2]:
            s += " modify_field(%s.%s, %d);" % (p[1], f, v)
        return s
    if k == "remove_header":
        return "remove_header(%s);" % p[1]
    if k == "copy_header":
        return "copy_header(%s, %s);" % (p[1], p[2])
    if k == "bit_not":
        return "bit_not(%s, %s);" % (ref(p[1]), operand(p[2]))
    if k == "modify_field_with_shift":
        return "modify_field_with_shift(%s, %s, %d, 0x%x);" % (ref(p[1]), operand(p[2]), p[3],
                                                              p[4])
    if k == "modify_field_conditionally":
        return "modify_field_conditionally(%s, %s, %s);" % (ref(p[1]), operand(p[2]),
                                                           operand(p[3]))
    if k == "call":
        return "%s(%s);" % (p[1]["name"], ", ".join(operand(a) for a in p[2]))
    if k in ("push", "pop"):
        s = "%s(hs%s);" % (k, ", %d" % p[2] if p[2] > 1 or p[2] % 2 else "")
        if k == "push":
            for f, v in p[1]:
                s += " modify_field(hs[0].%s, %d);" % (f, v)
        return s
    if k == "drop":
        return "drop();"
    if k == "no_op":
        return "no_op();"
    if k == "register_read":
        return "register_read(%s, %s, %d);" % (ref(p[1]), p[2], p[3])
    if k == "register_write":
        return "register_write(%s, %d, %s);" % (p[1], p[2], operand(p[3]))
    if k == "count":
        return "count(%s, %d);" % (p[1], p[2])
    raise ValueError(k)


def cond_text(c):
    k = c[0]
    if k in ("and", "or"):
        return "(%s %s %s)" % (cond_text(c[1]), k, cond_text(c[2]))
    if k == "not":
        return "not (%s)" % cond_text(c[1])
    if k == "valid":
        return "valid(%s)" % c[1]
    return "%s %s %s" % (operand(c[2]), c[1], operand(c[3]))


def block_text(ss, ind):
    out = []
    sp = "    " * ind
    for s in ss:
        k = s[0]
        if k == "if":
            out.append("%sif (%s) {" % (sp, cond_text(s[1])))
            out += block_text(s[2], ind + 1)
            if s[3] is not None:
                out.append("%s} else {" % sp)
                out += block_text(s[3], ind + 1)
            out.append("%s}" % sp)
        elif k == "apply":
            out.append("%sapply(%s);" % (sp, s[1]["name"]))
        elif k == "call":
            out.append("%s%s();" % (sp, s[1]))
        elif k == "apply_hm":
            if not s[2]:
                out.append("%sapply(%s) { }" % (sp, s[1]["name"]))
                continue
            out.append("%sapply(%s) {" % (sp, s[1]["name"]))
            for b, body in s[2].items():
                out.append("%s    %s {" % (sp, b))
                out += block_text(body, ind + 2)
                out.append("%s    }" % sp)
            out.append("%s}" % sp)
        elif k == "apply_act":
            out.append("%sapply(%s) {" % (sp, s[1]["name"]))
            for b, body in s[2].items():
                out.append("%s    %s {" % (sp, b))
                out += block_text(body, ind + 2)
                out.append("%s    }" % sp)
            if s[3] is not None:
                out.append("%s    default {" % sp)
                out += block_text(s[3], ind + 2)
                out.append("%s    }" % sp)
            out.append("%s}" % sp)
    return out


def key_text(k):
    if k[0] == "valid":
        return "%s : valid;" % k[1]
    mt, inst, f, w, km = k
    if km is not None:
        return "%s.%s mask 0x%x : %s;" % (inst, f, km, mt)
    return "%s.%s : %s;" % (inst, f, mt)


def sel_key_text(k):
    if k[0] == "current":
        return "current(%d, %d)" % (k[1], k[2])
    return "latest.%s" % k[2] if k[1] == "latest" else "%s.%s" % (k[1], k[2])


def program_text(g):
    o = []
    for t, fs in g.types.items():
        o.append("header_type %s {\n    fields {" % t)
        for f, w in fs:
            sg, sat = g.attrs.get(t, {}).get(f, (False, False))
            mods = [m for m, on in (("signed", sg), ("saturating", sat)) if on]
            o.append("        %s : %d%s;" % (f, w, " (%s)" % ", ".join(mods) if mods else ""))
        o.append("    }\n}\n")
    o.append("header tA hA;\nheader tB hB;\nheader %s hC;\nheader tS hs[%d];" % (g.inst["hC"], STACK))
    if g.meta_init:
        o.append("metadata tM m {")
        for f, v in g.meta_init.items():
            o.append("    %s : %d;" % (f, v))
        o.append("};")
    else:
        o.append("metadata tM m;")
    o.append("")
    for n, w, c in g.regs:
        o.append("register %s {\n    width : %d;\n    instance_count : %d;\n}\n" % (n, w, c))
    for n, c in g.counters:
        o.append("counter %s {\n    type : packets;\n    instance_count : %d;\n}\n" % (n, c))
    for name, st in g.states.items():
        o.append("parser %s {" % name)
        o.append("    extract(%s);" % st["inst"])
        for f, src, assign in st["sets"]:
            v = "%d" % src[1] if src[0] == "const" else \
                "current(%d, %d)" % src[1:] if src[0] == "current" else "latest.%s" % src[1]
            if assign:
                o.append("    m.%s = %s;" % (f, v))
            else:
                o.append("    set_metadata(m.%s, %s);" % (f, v))
        sel = st["sel"]
        if sel is None:
            o.append("    return ingress;")
        elif not sel[0]:
            o.append("    return %s;" % sel[2])
        else:
            keys, cases, default = sel
            o.append("    return select(%s) {" % ", ".join(sel_key_text(k) for k in keys))
            for v, m, t in cases:
                if m is None:
                    o.append("        0x%x : %s;" % (v, t))
                else:
                    o.append("        0x%x mask 0x%x : %s;" % (v, m, t))
            o.append("        default : %s;" % default)
            o.append("    }")
        o.append("}\n")
    for a in g.actions:
        o.append("action %s(%s) {" % (a["name"], ", ".join(p for p, _ in a["params"])))
        for p in a["body"]:
            o.append("    " + prim_text(p))
        o.append("}\n")
    for t in g.tables:
        o.append("table %s {" % t["name"])
        if t["keys"]:
            o.append("    reads {")
            for k in t["keys"]:
                o.append("        " + key_text(k))
            o.append("    }")
        o.append("    actions {")
        for a in t["actions"]:
            o.append("        %s;" % a["name"])
        o.append("    }")
        if t["default"]:
            a = [x for x in t["actions"] if x["name"] == t["default"][0]][0]
            args = "(%s)" % ", ".join(
                str(sval(v, pt)) for v, (_, pt) in zip(t["default"][1], a["params"]))
            form = sum(map(ord, t["name"])) % 3
            if form == 2 and not a["params"]:
                args = ""
            o.append("    %sdefault_action : %s%s;" % ("const " if form == 1 else "",
                                                      t["default"][0], args))
        o.append("    size : 64;\n}\n")
    if g.sub is not None:
        o.append("control sub {")
        o += block_text(g.sub, 1)
        o.append("}\n")
    o.append("control ingress {")
    o += block_text(g.ingress, 1)
    o.append("}\n")
    o.append("control egress {")
    o += block_text(g.egress, 1)
    o.append("}")
    return "\n".join(o) + "\n"


# ---------------------------------------------------------------- model
class Model:
    def __init__(self, g):
        self.g = g
        self.regs = {n: [0] * c for n, w, c in g.regs}

    def get(self, f):
        inst, name = f[0], f[1]
        if inst == "sm":
            return self.sm[name]
        h = self.h[inst]
        if not h["valid"]:
            raise Undefined("read of %s.%s of an invalid header" % (inst, name))
        v = h["f"][name]
        if v is None:
            raise Undefined("read of unset %s.%s" % (inst, name))
        return v

    def put(self, f, v):
        inst, name, w = f
        if inst == "sm":
            self.sm[name] = v & mask(w)
            return
        h = self.h[inst]
        if not h["valid"]:
            raise Undefined("write of %s.%s of an invalid header" % (inst, name))
        h["f"][name] = v & mask(w)

    def val(self, o, params):
        """(value, width) of an operand."""
        if o[0] == "const":
            return o[1] & mask(o[2]), o[2]
        if o[0] == "param":
            return params[o[1]], o[2]
        return self.get(o[1:]), o[3]

    def typ(self, o, params, ctx):
        """(bit pattern, type) of a source operand; constants and parameters take ctx."""
        if o[0] == "const":
            return o[1] & mask(ctx[0]), ctx
        if o[0] == "param":
            return params[o[1]], self.ptypes[o[1]]
        return self.get(o[1:]), self.g.ftype(o[1], o[2])

    def exact(self, o, params, ctx):
        """The number a source holds: a field or parameter in its own type, a
        constant at its word."""
        if o[0] == "const":
            return o[1]
        v, t = self.typ(o, params, ctx)
        return sval(v, t)

    def src(self, o, params, to):
        """A source operand converted to the type to."""
        v, t = self.typ(o, params, to)
        return conv(v, t, to)

    def prim(self, p, params):
        k = p[0]
        g = self.g
        if k in ("push", "pop", "add_header", "remove_header", "copy_header", "drop",
                 "no_op", "count", "register_write", "call"):
            dt = None
        else:
            d = p[1]
            dt = g.ftype(d[0], d[1])
            sat = g.fsat(d[0], d[1])
        if k == "modify_field":
            self.put(d, self.src(p[2], params, dt))
        elif k == "modify_field_mask":
            dv = self.get(d)
            v = self.src(p[2], params, dt)
            self.put(d, (dv & ~p[3]) | (v & p[3]))
        elif k == "modify_field_with_shift":
            # (value >> shift) into the bits of the mask.
            v, t = self.typ(p[2], params, dt)
            v = conv(sval(v, t) >> p[3], t, dt)
            dv = self.get(d)
            self.put(d, (dv & ~p[4]) | (v & p[4]))
        elif k == "modify_field_conditionally":
            # The whole condition field is tested.
            c = self.typ(p[2], params, dt)[0]
            if c:
                self.put(d, self.src(p[3], params, dt))
        elif k in ("add_to_field", "subtract_from_field", "add", "subtract"):
            if sat:
                # Saturating arithmetic works on the numbers the sources hold.
                if k in ("add_to_field", "subtract_from_field"):
                    a = sval(self.get(d), dt)
                    b = self.exact(p[2], params, dt)
                else:
                    a = self.exact(p[2], params, dt)
                    b = self.exact(p[3], params, dt)
                v = a + b if k in ("add_to_field", "add") else a - b
                self.put(d, clamp(v, dt))
                return
            if k in ("add_to_field", "subtract_from_field"):
                a = self.get(d)
                b = self.src(p[2], params, dt)
            else:
                a = self.src(p[2], params, dt)
                b = self.src(p[3], params, dt)
            if k == "add_to_field" and p[2][0] == "const" and p[2][1] < 0 and not dt[1]:
                # A negative constant added to an unsigned field subtracts its magnitude.
                v = a - (-p[2][1])
            elif k in ("add_to_field", "add"):
                v = sval(a, dt) + sval(b, dt)
            else:
                v = sval(a, dt) - sval(b, dt)
            self.put(d, clamp(v, dt) if sat else v & mask(dt[0]))
        elif k in ("bit_and", "bit_or", "bit_xor", "bit_nand", "bit_andcb", "min", "max"):
            if k in ("min", "max"):
                # Compared as the numbers the sources hold.
                a = self.exact(p[2], params, dt)
                b = self.exact(p[3], params, dt)
                v = (a if a <= b else b) if k == "min" else (a if a >= b else b)
                self.put(d, v & mask(dt[0]))
                return
            a = self.src(p[2], params, dt)
            b = self.src(p[3], params, dt)
            v = {"bit_and": a & b, "bit_or": a | b, "bit_xor": a ^ b,
                 "bit_nand": ~(a & b), "bit_andcb": a & ~b}[k]
            self.put(d, v & mask(dt[0]))
        elif k == "bit_not":
            self.put(d, ~self.src(p[2], params, dt) & mask(dt[0]))
        elif k in ("shift_left", "shift_right"):
            # The value takes a wider destination's type first.
            a, at = self.typ(p[2], params, dt)
            # (shift_right shifts a source of the other signedness as the
            # number it is, in its own type).
            if dt[0] > at[0] and (k == "shift_left" or at[1] == dt[1]):
                a, at = conv(a, at, dt), dt
            if k == "shift_left":
                v = a << p[3]
            else:
                v = sval(a, at) >> p[3]
            self.put(d, conv(v & mask(at[0]), at, dt))
        elif k == "add_header":
            h = self.h[p[1]]
            if not h["valid"]:
                h["valid"] = True
                h["f"] = {f: None for f in h["f"]}
            for f, v in p[2]:
                h["f"][f] = v
        elif k == "remove_header":
            self.h[p[1]]["valid"] = False
        elif k == "copy_header":
            s = self.h[p[2]]
            self.h[p[1]] = {"valid": s["valid"], "f": dict(s["f"])}
        elif k == "push":
            n = p[2]
            for i in range(STACK - 1, -1, -1):
                if i >= n:
                    self.h["hs[%d]" % i] = copy.deepcopy(self.h["hs[%d]" % (i - n)])
                else:
                    self.h["hs[%d]" % i] = {"valid": True,
                                            "f": {f: None for f, _ in g.types["tS"]}}
            for f, v in p[1]:
                self.h["hs[0]"]["f"][f] = v
            self.next_index = min(STACK, self.next_index + n)
        elif k == "pop":
            n = p[2]
            for i in range(STACK):
                if i + n < STACK:
                    self.h["hs[%d]" % i] = copy.deepcopy(self.h["hs[%d]" % (i + n)])
                else:
                    self.h["hs[%d]" % i] = {"valid": False,
                                            "f": {f: None for f, _ in g.types["tS"]}}
            self.next_index = max(0, self.next_index - n)
        elif k == "drop":
            self.sm["egress_spec"] = 511
        elif k == "no_op" or k == "count":
            pass
        elif k == "register_read":
            self.put(d, self.regs[p[2]][p[3]])
        elif k == "register_write":
            w = [rw for n, rw, _ in g.regs if n == p[1]][0]
            self.regs[p[1]][p[2]] = self.src(p[3], params, (w, False))
        elif k == "call":
            callee, args = p[1], p[2]
            data = [self.src(a, params, pt) for a, (_, pt) in zip(args, callee["params"])]
            self.run_action(callee, data)
        else:
            raise ValueError(k)

    def run_action(self, a, data):
        params = {p: v for (p, _), v in zip(a["params"], data)}
        saved = getattr(self, "ptypes", {})
        self.ptypes = {p: t for p, t in a["params"]}
        for p in a["body"]:
            self.prim(p, params)
        self.ptypes = saved

    def key_value(self, k):
        if k[0] == "valid":
            return int(self.h[k[1]]["valid"])
        mt, inst, f, w, km = k
        v = self.get((inst, f))
        if km is not None:
            v &= km
        return v

    def apply(self, t):
        """Run table t: (hit, action name)."""
        g = self.g
        kv = [self.key_value(k) for k in t["keys"]]
        best = None
        only_exact = all(k[0] == "valid" or k[0] == "exact" for k in t["keys"])
        lpm_only = all(k[0] in ("valid", "exact", "lpm") for k in t["keys"])
        for i, e in enumerate(t["entries"] if t["keys"] else []):
            ok = True
            plen = 0
            for k, v, ek in zip(t["keys"], kv, e["key"]):
                if k[0] in ("valid", "exact"):
                    ok = v == ek
                elif k[0] == "ternary":
                    ok = (v & ek[1]) == (ek[0] & ek[1])
                else:
                    w = k[3]
                    m = mask(ek[1]) << (w - ek[1])
                    ok = (v & m) == (ek[0] & m)
                    plen += ek[1]
                if not ok:
                    break
            if not ok:
                continue
            if only_exact:
                rank = (i,)
            elif lpm_only:
                rank = (-plen, i)
            else:
                rank = (e["priority"], i)
            if best is None or rank < best[0]:
                best = (rank, e)
        acts = {a["name"]: a for a in t["actions"]}
        if best:
            e = best[1]
            self.run_action(acts[e["action"]], e["data"])
            return True, e["action"]
        if t["default"]:
            self.run_action(acts[t["default"][0]], t["default"][1])
            return False, t["default"][0]
        return False, None

    def cond(self, c):
        k = c[0]
        if k == "and":
            return self.cond(c[1]) and self.cond(c[2])
        if k == "or":
            return self.cond(c[1]) or self.cond(c[2])
        if k == "not":
            return not self.cond(c[1])
        if k == "valid":
            return self.h[c[1]]["valid"]
        a, t = self.cval(c[2])
        if c[3][0] == "const":
            b = c[3][1] & mask(t[0])
        else:
            b, _ = self.cval(c[3])
        a, b = sval(a, t), sval(b, t)
        return {"==": a == b, "!=": a != b, "<": a < b, ">": a > b, "<=": a <= b,
                ">=": a >= b}[c[1]]

    def cval(self, o):
        if o[0] == "field":
            return self.get(o[1:]), self.g.ftype(o[1], o[2])
        a, t = self.cval(o[2])
        b = o[3][1] & mask(t[0])
        v = {"+": a + b, "-": a - b, "&": a & b, "|": a | b, "^": a ^ b}[o[1]]
        return v & mask(t[0]), t

    def run(self, ss):
        for s in ss:
            k = s[0]
            if k == "if":
                if self.cond(s[1]):
                    self.run(s[2])
                elif s[3] is not None:
                    self.run(s[3])
            elif k == "apply":
                self.apply(s[1])
            elif k == "call":
                self.run(self.g.sub)
            elif k == "apply_hm":
                hit, _ = self.apply(s[1])
                b = s[2].get("hit" if hit else "miss")
                if b:
                    self.run(b)
            elif k == "apply_act":
                _, a = self.apply(s[1])
                if a in s[2]:
                    self.run(s[2][a])
                elif s[3] is not None:
                    self.run(s[3])

    def bits_of(self, inst):
        v = 0
        for f, w in self.g.types[self.g.inst[inst]]:
            x = self.h[inst]["f"][f]
            if x is None:
                raise Undefined("emit of unset %s.%s" % (inst, f))
            v = (v << w) | x
        return v

    def packet(self, pkt):
        g = self.g
        self.sm = {"egress_spec": 0}
        self.h = {}
        for inst, t in g.inst.items():
            self.h[inst] = {"valid": inst == "m", "f": {f: (0 if inst == "m" else None)
                                                         for f, _ in g.types[t]}}
        # A metadata initializer is read and ignored by the converter: the
        # fields start at 0 all the same.
        bits = int.from_bytes(pkt, "big")
        nbits = len(pkt) * 8
        pos = 0
        self.next_index = 0

        def take(w, off=0):
            if pos + off + w > nbits:
                raise Undefined("packet too short")
            return (bits >> (nbits - pos - off - w)) & mask(w)

        state = "start"
        while state != "ingress":
            st = g.states[state]
            inst = st["inst"]
            if inst == "hs[next]":
                if self.next_index >= STACK:
                    raise Undefined("stack overflow")
                inst = "hs[%d]" % self.next_index
                self.next_index += 1
            h = self.h[inst]
            h["valid"] = True
            for f, w in g.types[g.inst[inst]]:
                h["f"][f] = take(w)
                pos += w
            for f, src, _ in st["sets"]:
                mt = g.ftype("m", f)
                if src[0] == "const":
                    v = src[1] & mask(mt[0])
                elif src[0] == "current":
                    v = take(src[2], src[1]) & mask(mt[0])
                else:
                    v = conv(h["f"][src[1]], g.ftype(inst, src[1]), mt)
                self.h["m"]["f"][f] = v
            sel = st["sel"]
            if sel is None:
                break
            keys, cases, default = sel
            if not keys:
                state = default
                continue
            kv = 0
            for k in keys:
                if k[0] == "current":
                    x = take(k[2], k[1])
                else:
                    src = h if k[1] == "latest" else self.h[k[1]]
                    x = src["f"][k[2]]
                kv = (kv << k[-1]) | x
            state = default
            for v, m, t in cases:
                mm = mask(sum(k[-1] for k in keys)) if m is None else m
                if (kv & mm) == (v & mm):
                    state = t
                    break
        payload_pos = pos
        self.run(g.ingress)
        self.run(g.egress)
        out = 0
        obits = 0
        for inst in ["hA", "hB"] + ["hs[%d]" % i for i in range(STACK)] + ["hC"]:
            if self.h[inst]["valid"]:
                w = sum(fw for _, fw in g.types[g.inst[inst]])
                out = (out << w) | self.bits_of(inst)
                obits += w
        ob = out.to_bytes(obits // 8, "big") if obits else b""
        return ob + pkt[payload_pos // 8:], self.sm["egress_spec"]



# ---------------------------------------------------------------- packets
def total_bits(g, inst):
    return sum(w for _, w in g.types[g.inst[inst]])


def make_packets(g, count):
    """Packets that follow the parser's paths, with select keys set to the cases."""
    r = g.r
    pkts = []
    for i in range(count):
        nbytes = (total_bits(g, "hA") + total_bits(g, "hB") + STACK * total_bits(g, "hs[0]")
                  + total_bits(g, "hC")) // 8 + 6
        pool = [0, 1, 0xff, 0x80, 2] if i % 3 == 1 else None
        bits = 0
        for _ in range(nbytes):
            bits = (bits << 8) | (r.choice(pool) if pool else r.randint(0, 255))
        nb = nbytes * 8

        def setbits(pos, w, v):
            nonlocal bits
            sh = nb - pos - w
            bits = (bits & ~(mask(w) << sh)) | ((v & mask(w)) << sh)

        pos = 0
        state = "start"
        nidx = 0
        full = r.random() < 0.75
        for _ in range(8):
            if state == "ingress":
                break
            st = g.states[state]
            inst = st["inst"]
            if inst == "hs[next]":
                inst = "hs[%d]" % min(nidx, STACK - 1)
                nidx += 1
            offs = {}
            for f, w in g.types[g.inst[inst]]:
                offs[f] = (pos, w)
                pos += w
            sel = st["sel"]
            if sel is None:
                break
            keys, cases, default = sel
            if not keys:
                state = default
                continue
            chain = {"start": ["parse_b"], "parse_b": ["parse_s"],
                     "parse_s": ["parse_s2", "parse_c"]}.get(state, [])
            deep = [c for c in cases if c[2] in chain[:1]] or \
                [c for c in cases if c[2] in chain]
            if full and deep:
                v, m, t = deep[0]
            else:
                if not cases or r.random() < 0.15 or (default != "ingress" and r.random() < 0.5):
                    state = default
                    continue
                v, m, t = r.choice(cases)
            tw = sum(k[-1] for k in keys)
            if m is not None:
                v = (v & m) | (r.randint(0, mask(tw)) & ~m)
            sh = tw
            for k in keys:
                sh -= k[-1]
                kvv = (v >> sh) & mask(k[-1])
                if k[0] == "current":
                    setbits(pos + k[1], k[2], kvv)
                elif k[1] == "latest":
                    o, w = offs[k[2]]
                    setbits(o, w, kvv)
            state = t
        pkts.append(bits.to_bytes(nbytes, "big"))
    return pkts


def samples_of(g, pkts):
    """Key values seen by tables on these packets (a rough guess: after parsing)."""
    out = []
    for pk in pkts:
        m = Model(g)
        try:
            d = {}
            # Parse only: run the model's parser by running with no controls.
            saved = (g.ingress, g.egress, g.sub)
            g.ingress, g.egress = [], []
            try:
                m.packet(pk)
            finally:
                g.ingress, g.egress, g.sub = saved
            for inst, h in m.h.items():
                d[("valid", inst)] = int(h["valid"])
                for f, v in h["f"].items():
                    if v is not None:
                        d[(inst, f)] = v
            out.append(d)
        except Undefined:
            pass
    return out


def build(seed, npackets):
    g = Gen(seed)
    g.program()
    pkts = make_packets(g, npackets)
    samples = samples_of(g, pkts)
    for t in g.tables:
        g.add_entries(t, samples)
    model = Model(g)
    expected = []
    for pk in pkts:
        try:
            expected.append(model.packet(pk))
        except Undefined:
            expected.append(None)
            # (The registers after it are unknown: run_seed takes the NIC's.)
            model = Model(g)
    return g, pkts, expected


# ---------------------------------------------------------------- PNA frame
PRELUDE = """#include <core.p4>
#include <pna.p4>
struct standard_metadata_t {
    bit<9>  ingress_port;
    bit<32> packet_length;
    bit<9>  egress_spec;
    bit<9>  egress_port;
    bit<32> instance_type;
    bit<1>  checksum_error;
    bit<16> mcast_grp;
}
void mark_to_drop(inout standard_metadata_t standard_metadata) {
    standard_metadata.egress_spec = 9w511;
}
"""

FRAME = """
struct pmeta_t { metadata meta; standard_metadata_t sm; }
parser WP(packet_in pkt, out headers hdr, inout pmeta_t m, in pna_main_parser_input_metadata_t istd) {
    ParserImpl() p;
    state start {
%s        m.sm.ingress_port = 0;
        m.sm.egress_spec = 0;
        m.sm.egress_port = 0;
        m.sm.packet_length = 0;
        m.sm.instance_type = 0;
        m.sm.checksum_error = 0;
        m.sm.mcast_grp = 0;
        p.apply(pkt, hdr, m.meta, m.sm);
        transition accept;
    }
}
control WC(inout headers hdr, inout pmeta_t m, in pna_main_input_metadata_t istd,
           inout pna_main_output_metadata_t ostd) {
    ingress() ig;
    egress() eg;
    apply {
        ig.apply(hdr, m.meta, m.sm);
        eg.apply(hdr, m.meta, m.sm);
        send_to_port((PortId_t)(bit<32>)m.sm.egress_spec);
    }
}
control WD(packet_out pkt, inout headers hdr, in pmeta_t m, in pna_main_output_metadata_t ostd) {
    DeparserImpl() d;
    apply { d.apply(pkt, hdr); }
}
PNA_NIC(WP(), WC(), WD()) main;
"""


def to_pna(pp, meta_paths):
    """The converted v1model program of `--pp`, in a PNA frame."""
    body = [ln for ln in pp.splitlines()
            if not ln.startswith("#include") and not ln.startswith("#define V1MODEL")
            and not ln.startswith("V1Switch(")]
    text = "\n".join(body)
    text = re.sub(r"\bregister<([^;]*)>\((\w+)\)", r"Register<\1>(\2)", text)
    text = re.sub(r"(\w+)\.read\(([^,;]+), ([^;]+)\);", r"\2 = \1.read(\3);", text)
    text = re.sub(r"\bcounter<([^;]*)>\(([\w]+), CounterType\.packets\)",
                  r"Counter<bit<32>, \1>(\2, PNA_CounterType_t.PACKETS)", text)
    text = re.sub(r"\bcounter\(([\w]+), CounterType\.packets\)",
                  r"Counter<bit<32>, bit<32>>(\1, PNA_CounterType_t.PACKETS)", text)
    zero = "".join("        m.meta.%s = 0;\n" % p for p in meta_paths)
    return PRELUDE + text + FRAME % zero


def entries_json(g):
    out = []
    for t in g.tables:
        for e in t["entries"]:
            out.append({"table": t["name"], "action": e["action"], "data": e["data"],
                        "key": e["key"], "priority": e["priority"]})
    return out


def run_seed(seed, args):
    g, pkts, expected = build(seed, args.packets)
    text = program_text(g)
    work = tempfile.mkdtemp(prefix="p14fuzz%d_" % seed, dir=args.tmp)
    problem = None
    actual = []
    cmd = []
    try:
        src = os.path.join(work, "prog.p4")
        pp = os.path.join(work, "pp.p4")
        pna = os.path.join(work, "pna.p4")
        out = os.path.join(work, "prog.json")
        with open(src, "w") as f:
            f.write(text)
        cmd = ["timeout", "60", args.qzm, "--std", "p4-14", "--pp", pp, src]
        p = subprocess.run(cmd, capture_output=True, text=True)
        if not os.path.exists(pp):
            problem = "conversion wrote no --pp output (exit %d)\n%s" % (p.returncode, p.stderr)
        else:
            known = ("has no parameter named 'main_parser'", "the main package should be called")
            errs = [ln for ln in p.stderr.splitlines()
                    if re.search(r"\berror\b|\bbug\b", ln, re.I) and not any(k in ln for k in known)]
            if errs:
                problem = "conversion diagnostics\n%s" % p.stderr
        if problem is None:
            with open(pp) as f:
                ptext = f.read()
            mm = re.search(r"struct metadata \{(.*?)\n\}", ptext, re.S)
            mname = re.search(r"\btM\s+(\w+);", mm.group(1)).group(1) if mm else "m"
            paths = ["%s.%s" % (mname, f) for f, _ in g.types["tM"]]
            with open(pna, "w") as f:
                f.write(to_pna(ptext, paths))
            cmd = ["timeout", "60", args.qzm, "-o", out, pna]
            p = subprocess.run(cmd, capture_output=True, text=True)
            if p.returncode != 0:
                problem = "compiler exit %d\n%s" % (p.returncode, p.stderr)
            elif re.search(r"\berror:|\bbug\b", p.stderr, re.I):
                problem = "compiler diagnostics with exit 0\n%s" % p.stderr
        if problem is None and args.checker:
            c = subprocess.run([args.checker, out], capture_output=True, text=True)
            if c.returncode != 0:
                problem = "checker refuses the JSON\n%s%s" % (c.stdout, c.stderr)
        if problem is None:
            try:
                with open(out) as f:
                    prog = json.load(f)
                sim = veska_sim.Simulator(prog)
                # Tables the compiler found never applied are gone.
                present = {t["name"] for p in prog.get("pipelines", []) for t in p["tables"]}
                sim.add_entries([e for e in entries_json(g) if e["table"] in present])
                # The expected results are computed again beside the run: after
                # a packet whose result is undefined, the model takes the
                # registers the NIC was left with.
                model = Model(g)
                expected = []
                for pk in pkts:
                    try:
                        expected.append(model.packet(pk))
                    except Undefined:
                        expected.append(None)
                    res = sim.run(pk)
                    actual.append((res.packet, res.port))
                    if expected[-1] is None:
                        prev, model = model, Model(g)
                        for n in model.regs:
                            cells = [v for k, v in sim.registers.items()
                                     if k == n or k.endswith("." + n)]
                            if len(cells) > 1:
                                raise veska_sim.Unsupported("register %s twice" % n)
                            if cells:
                                # (A register nothing uses is gone.)
                                model.regs[n] = list(cells[0]["cells"])
                            else:
                                model.regs[n] = list(prev.regs[n])
            except veska_sim.Unsupported as e:
                problem = "simulator: unsupported: %s" % e
            except veska_sim.SimError as e:
                problem = "simulator: NIC error: %s" % e
        if problem is None:
            for a, e in zip(actual, expected):
                if e is not None and a != e:
                    problem = "mismatch"
        if problem is None:
            return seed, None, sum(e is not None for e in expected)
        d = os.path.join(args.out, "seed%d" % seed)
        os.makedirs(d, exist_ok=True)
        for fn in ("prog.p4", "pp.p4", "pna.p4", "prog.json"):
            if os.path.exists(os.path.join(work, fn)):
                shutil.copy(os.path.join(work, fn), os.path.join(d, fn))
        with open(os.path.join(d, "entries.json"), "w") as f:
            json.dump(entries_json(g), f, indent=1)
        with open(os.path.join(d, "result.txt"), "w") as f:
            f.write("command: %s\n%s\n" % (" ".join(cmd), problem))
            for i, pk in enumerate(pkts):
                f.write("packet %d: %s\n" % (i, pk.hex()))
                e = expected[i] if i < len(expected) else None
                f.write("  expected: %s\n" % ("(undefined)" if e is None else
                                              "%s port %d" % (e[0].hex(), e[1])))
                if i < len(actual):
                    f.write("  actual:   %s port %d%s\n" % (
                        actual[i][0].hex(), actual[i][1],
                        "" if e is None or actual[i] == e else "   <-- differs"))
        return seed, problem.splitlines()[0], 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main(argv=None):
    ap = argparse.ArgumentParser(description="Semantic fuzzer for P4_14 programs.")
    ap.add_argument("seeds")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--qzm", default=os.path.join(root, "build", "qzm-pna"))
    ap.add_argument("--out", default="fuzz-out")
    ap.add_argument("--tmp", default=None, help="where the work directories go")
    ap.add_argument("-j", type=int, default=1)
    ap.add_argument("--packets", type=int, default=5)
    ap.add_argument("--checker")
    ap.add_argument("--print", dest="print_only", action="store_true")
    args = ap.parse_args(argv)
    seeds = parse_seeds(args.seeds)
    if args.print_only:
        for s in seeds:
            g, pkts, expected = build(s, args.packets)
            print(program_text(g))
            print("// entries: %s" % json.dumps(entries_json(g)))
            for pk, e in zip(pkts, expected):
                print("// %s -> %s" % (pk.hex(), "undefined" if e is None else
                                       "%s port %d" % (e[0].hex(), e[1])))
        return 0
    os.makedirs(args.out, exist_ok=True)
    bad = 0
    checked = 0
    with ThreadPoolExecutor(max_workers=args.j) as ex:
        for seed, problem, n in ex.map(lambda s: run_seed(s, args), seeds):
            checked += n
            if problem:
                bad += 1
                print("seed %d: %s" % (seed, problem), flush=True)
    print("%d seeds, %d failing, %d packets compared" % (len(seeds), bad, checked))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
