#!/usr/bin/env python3
"""Header fuzzer for qzm-pna: random programs over header validity, checked on
the simulated NIC (veska_sim.py), run by hand, never by CI.

Each seed gives one PNA program over headers of one type (`hdr.a`, `hdr.b`,
`hdr.c`, a stack `hdr.s[3]`, a member of a header union `hdr.u`, a local
header and a local struct of two headers) with setValid/setInvalid,
isValid() in conditions, expressions and table keys, field writes (also to
invalid headers), whole-header copies, `{...}` and `{#}` values, stack
elements picked by constant and at run time, push_front/pop_front, `size`,
union members and union copies, functions and actions with inout header
arguments (also bound in a table's action list), sub-controls, a parser
loop over `next`/`last`/`lastIndex`, `lookahead`, `advance`, a sub-parser
with an `out` header, and a random emit order.

The program is evaluated by this script as the P4_16 language defines it:
a field of an invalid header holds an unspecified value, which is not
compared (a packet whose path depends on one is left out). It is compiled
with qzm-pna and its JSON is run on the same packets with veska_sim.py; a
difference, a compiler failure or a refused JSON goes into the output
directory (the program, its JSON and the packets with both results).

Usage:
    header_fuzz.py SEEDS [--qzm BIN] [--checker C] [--out DIR] [-j N] [--packets N]
                   [--pp] [--ir-roundtrip] [--print]
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import veska_sim  # noqa: E402

FIELDS = ["x", "y"]
GLOBAL_H = ["hdr.a", "hdr.b", "hdr.c", "hdr.s[0]", "hdr.s[1]", "hdr.s[2]", "hdr.u.a"]
ALL_H = GLOBAL_H + ["hdr.u.b", "hdr.u2.a", "hdr.u2.b"]
LOCAL_H = ["lh", "st.p", "st.q"]


SIB = {"hdr.u.a": "hdr.u.b", "hdr.u.b": "hdr.u.a", "hdr.u2.a": "hdr.u2.b", "hdr.u2.b": "hdr.u2.a"}


class ValueUnknown(Exception):
    pass


class H:
    def __init__(self, valid=False, f=None):
        self.valid = valid
        self.f = list(f) if f else [None, None]

    def copy(self):
        return H(self.valid, self.f)

    def assign(self, o):
        self.valid = o.valid
        self.f = list(o.f) if o.valid else [None, None]


class Gen:
    def __init__(self, seed, opts):
        self.r = random.Random(seed)
        self.opts = opts
        self.funcs = {}
        self.acts = {}
        self.tables = {}
        self.n = 0
        r = self.r
        self.emit_order = r.sample(["hdr.a", "hdr.b", "hdr.c", "hdr.s", "hdr.u", "hdr.u2",
                                    "hdr.u.a"], r.randint(2, 5))
        self.emit_order.insert(r.randint(0, len(self.emit_order)), "hdr.o")
        self.parser_kind = r.choice(["plain", "stack", "lookahead", "advance"])
        self.inv_syntax = r.choice(["{#}", "(a_t){#}"])
        self.subctls = {}
        self.all_subapplies = []
        self.subparser = r.random() < 0.4
        self.lookahead_hdr = r.random() < 0.3
        self.par_stmts = []

    def fresh(self, p):
        self.n += 1
        return "%s%d" % (p, self.n)

    # ---------------------------------------------------------------- gen
    def href(self, scope):
        r = self.r
        if scope == "fn":
            return r.choice(["h1", "h2"])
        c = list(GLOBAL_H) + (LOCAL_H if scope == "ctl" else []) + \
            (["h1", "h2"] if scope == "act" else []) + (["h1"] if scope == "sub" else [])
        if scope in ("ctl", "sub") and r.random() < 0.12:
            return "hdr.s[meta.i]"
        return r.choice(c)

    def expr(self, scope, d=0):
        r = self.r
        k = r.randint(0, 6 if d < 2 else 3)
        if k == 0:
            return ("const", r.randint(0, 255))
        if k == 1 or k == 2:
            return ("fld", self.href(scope), r.choice(FIELDS))
        if k == 3:
            if scope == "fn":
                return ("var", "v")
            return ("valid8", self.href(scope))
        if k == 4:
            return ("add", self.expr(scope, d + 1), self.expr(scope, d + 1))
        if k == 5:
            return ("cond", self.cond(scope, d + 1), self.expr(scope, d + 1),
                    self.expr(scope, d + 1))
        if scope == "fn":
            return ("var", "v")
        return r.choice([("size",), ("meta", r.randint(0, 2))])

    def cond(self, scope, d=0):
        r = self.r
        k = r.randint(0, 5 if d < 2 else 1)
        if k <= 1:
            return ("isv", self.href(scope))
        if k == 2:
            return ("not", self.cond(scope, d + 1))
        if k == 3:
            return (r.choice(["&&", "||"]), self.cond(scope, d + 1), self.cond(scope, d + 1))
        if k == 4:
            return ("eq", self.expr(scope, d + 1), self.expr(scope, d + 1))
        if scope == "fn":
            return ("isv", "h1")
        return ("isv", self.r.choice(GLOBAL_H + ["hdr.u.b", "hdr.u", "hdr.u2", "hdr.u2.a"]))

    def stmts(self, scope, n, d=0):
        return [self.stmt(scope, d) for _ in range(n)]

    def stmt(self, scope, d):
        r = self.r
        while True:
            k = r.randint(0, 19)
            if k == 0:
                return ("setValid", self.href(scope))
            if k == 1:
                return ("setInvalid", self.href(scope))
            if k in (2, 3):
                return ("wfield", self.href(scope), r.choice(FIELDS), self.expr(scope))
            if k == 4:
                return ("copy", self.href(scope), self.href(scope))
            if k == 5:
                return ("list", self.href(scope), self.expr(scope), self.expr(scope))
            if k == 6:
                return ("hinv", self.href(scope))
            if k == 7 and scope not in ("fn", "par"):
                return (r.choice(["push", "pop"]), r.randint(1, 2))
            if k == 8 and scope in ("ctl", "act", "sub", "par"):
                return ("wo", r.randint(1, 7), self.expr(scope))
            if k == 9 and scope in ("ctl", "fn", "sub", "par") and d < 2:
                return ("if", self.cond(scope), self.stmts(scope, r.randint(1, 3), d + 1),
                        self.stmts(scope, r.randint(0, 2), d + 1))
            if k == 10 and scope in ("ctl", "sub", "par"):
                return self.make_call(scope)
            if k == 11 and scope == "ctl":
                return ("act",) + self.make_act_call()
            if k == 12 and scope == "ctl":
                return ("apply", self.make_table())
            if k == 13 and scope == "ctl":
                return r.choice([("stcopy", "st2", "st"), ("stcopy", "st", "st2")])
            if k == 14 and scope in ("ctl", "act", "sub", "par"):
                return ("wmeta", r.randint(0, 2), self.expr(scope))
            if k == 15 and scope in ("ctl", "sub", "par"):
                return ("setidx", r.randint(0, 7))
            if k == 16 and scope != "fn":
                return ("ubset", r.random() < 0.6)
            if k == 17 and scope != "fn":
                return ("ubz", self.expr(scope), self.expr(scope))
            if k == 18 and scope in ("ctl", "sub", "act"):
                return r.choice([("ucopy", "hdr.u2", "hdr.u"), ("ucopy", "hdr.u", "hdr.u2")])
            if k == 19 and scope == "ctl" and d < 2:
                return self.make_sub()

    def two_args(self, scope="ctl"):
        if scope == "par":
            scope = "ctl_nolocal"
        a = self.href(scope)
        b = self.href(scope)
        while b == a or "meta.i" in a or "meta.i" in b:
            a, b = self.href(scope), self.href(scope)
        return a, b

    def make_call(self, scope="ctl"):
        r = self.r
        if not self.funcs or r.random() < 0.4:
            name = self.fresh("f")
            body = self.stmts("fn", r.randint(1, 4))
            ret = r.random() < 0.5
            self.funcs[name] = {"body": body,
                                "ret": ("add", ("fld", "h1", "x"), ("var", "v")) if ret else None}
        name = r.choice(sorted(self.funcs))
        a, b = self.two_args(scope)
        v = self.expr(scope)
        if self.funcs[name]["ret"] is not None:
            return ("wo_call", r.randint(1, 7), name, a, b, v)
        return ("call", name, a, b, v)

    def make_sub(self):
        r = self.r
        if not self.subctls or r.random() < 0.5:
            name = self.fresh("Sub")
            self.subctls[name] = self.stmts("sub", r.randint(1, 4), 1)
        name = r.choice(sorted(self.subctls))
        inst = name.lower() + "_i%d" % r.randint(0, 1)
        a = self.href("ctl")
        while "meta.i" in a or a in LOCAL_H:
            a = self.href("ctl")
        st = ("subapply", name, inst, a)
        self.all_subapplies.append(st)
        return st

    def make_action(self):
        r = self.r
        name = self.fresh("act")
        body = self.stmts("act", r.randint(1, 4))
        self.acts[name] = body
        return name

    def make_act_call(self):
        if not self.acts or self.r.random() < 0.4:
            self.make_action()
        name = self.r.choice(sorted(self.acts))
        a, b = self.two_args()
        return name, a, b, self.expr("ctl")

    def make_table(self):
        r = self.r
        name = self.fresh("t")
        keys = []
        for _ in range(r.randint(1, 2)):
            if r.random() < 0.7:
                keys.append((("isv", r.choice(GLOBAL_H)), r.choice(["exact", "ternary"])))
            else:
                keys.append((("fld", r.choice(GLOBAL_H), r.choice(FIELDS)), "exact"))
        # actions: set_o(bit<8> v) and a header action with bound inout args
        acts = []
        hb = self.make_action()
        a, b = self.two_args()
        acts.append(("hb", hb, a, b, r.randint(0, 255)))
        entries = []
        seen = set()
        for _ in range(r.randint(1, 4)):
            ks = []
            for (e, mk) in keys:
                if e[0] == "isv":
                    if mk == "ternary" and r.random() < 0.3:
                        ks.append(("any",))
                    else:
                        ks.append(("v", r.randint(0, 1)))
                else:
                    ks.append(("v", r.choice([0, r.randint(0, 255)])))
            if tuple(ks) in seen:
                continue
            seen.add(tuple(ks))
            which = r.choice(["set_o", "hb", "NoAction"])
            entries.append((tuple(ks), which, r.randint(1, 7), r.randint(0, 255)))
        default = (r.choice(["set_o", "NoAction", "hb"]), r.randint(1, 7), r.randint(0, 255))
        self.tables[name] = {"keys": keys, "hb": acts[0], "entries": entries, "default": default}
        return name

    def program(self):
        r = self.r
        self.par_stmts = self.stmts("par", r.randint(0, 3))
        self.body = self.stmts("ctl", r.randint(3, 9))
        return self


# ---------------------------------------------------------------- print
def pe(e):
    k = e[0]
    if k == "const":
        return "8w%d" % e[1]
    if k == "fld":
        return "%s.%s" % (e[1], e[2])
    if k == "var":
        return e[1]
    if k == "valid8":
        return "(bit<8>)(bit<1>)%s.isValid()" % e[1]
    if k == "add":
        return "(%s + %s)" % (pe(e[1]), pe(e[2]))
    if k == "cond":
        return "(%s ? %s : %s)" % (pc(e[1]), pe(e[2]), pe(e[3]))
    if k == "size":
        return "(bit<8>)hdr.s.size"
    if k == "meta":
        return "meta.m%d" % e[1]
    raise ValueError(k)


def pc(c):
    k = c[0]
    if k == "isv":
        return "%s.isValid()" % c[1]
    if k == "not":
        return "!(%s)" % pc(c[1])
    if k in ("&&", "||"):
        return "(%s %s %s)" % (pc(c[1]), k, pc(c[2]))
    if k == "eq":
        return "(%s == %s)" % (pe(c[1]), pe(c[2]))
    raise ValueError(k)


def ps(g, ss, ind):
    L = []
    sp = "    " * ind
    for s in ss:
        k = s[0]
        if k == "setValid":
            L.append(sp + "%s.setValid();" % s[1])
        elif k == "setInvalid":
            L.append(sp + "%s.setInvalid();" % s[1])
        elif k == "wfield":
            L.append(sp + "%s.%s = %s;" % (s[1], s[2], pe(s[3])))
        elif k == "copy":
            L.append(sp + "%s = %s;" % (s[1], s[2]))
        elif k == "list":
            L.append(sp + "%s = { %s, %s };" % (s[1], pe(s[2]), pe(s[3])))
        elif k == "hinv":
            L.append(sp + "%s = %s;" % (s[1], g.inv_syntax))
        elif k == "push":
            L.append(sp + "hdr.s.push_front(%d);" % s[1])
        elif k == "pop":
            L.append(sp + "hdr.s.pop_front(%d);" % s[1])
        elif k == "wo":
            L.append(sp + "hdr.o.f%d = %s;" % (s[1], pe(s[2])))
        elif k == "wmeta":
            L.append(sp + "meta.m%d = %s;" % (s[1], pe(s[2])))
        elif k == "setidx":
            L.append(sp + "meta.i = hdr.o.f%d >> 6;" % s[1])
        elif k == "if":
            L.append(sp + "if (%s) {" % pc(s[1]))
            L += ps(g, s[2], ind + 1)
            if s[3]:
                L.append(sp + "} else {")
                L += ps(g, s[3], ind + 1)
            L.append(sp + "}")
        elif k == "call":
            L.append(sp + "%s(%s, %s, %s);" % (s[1], s[2], s[3], pe(s[4])))
        elif k == "wo_call":
            L.append(sp + "hdr.o.f%d = %s(%s, %s, %s);" % (s[1], s[2], s[3], s[4], pe(s[5])))
        elif k == "act":
            L.append(sp + "%s(%s, %s, %s);" % (s[1], s[2], s[3], pe(s[4])))
        elif k == "apply":
            L.append(sp + "%s.apply();" % s[1])
        elif k == "stcopy":
            L.append(sp + "%s = %s;" % (s[1], s[2]))
        elif k == "ubset":
            L.append(sp + "hdr.u.b.%s();" % ("setValid" if s[1] else "setInvalid"))
        elif k == "ubz":
            L.append(sp + "hdr.u.b.z = %s ++ %s;" % (pe(s[1]), pe(s[2])))
        elif k == "ucopy":
            L.append(sp + "%s = %s;" % (s[1], s[2]))
        elif k == "subapply":
            L.append(sp + "%s.apply(hdr, meta, %s);" % (s[2], s[3]))
        elif k == "ret":
            L.append(sp + "return %s;" % pe(s[1]))
        else:
            raise ValueError(k)
    return L


def keytext(ks, keys):
    out = []
    for (kv, (e, mk)) in zip(ks, keys):
        if kv[0] == "any":
            out.append("_")
        elif e[0] == "isv":
            out.append("true" if kv[1] else "false")
        else:
            out.append("8w%d" % kv[1])
    return "(" + ", ".join(out) + ")" if len(out) > 1 else out[0]


PARSER = """
parser MainParserImpl(packet_in pkt, out headers_t hdr, inout meta_t meta,
                      in pna_main_parser_input_metadata_t istd) {
%(subp)s    state start {
        pkt.extract(hdr.o);
        transition select(%(sel)s) {
            0: accept; 1: pa; 2: ps; default: pab;
        }
    }
    state pa {
        pkt.extract(hdr.a);
%(pa)s        transition select(hdr.o.f0[2:2]) { 1: pu; default: accept; }
    }
    state pu { pkt.extract(hdr.u.b); transition accept; }
    state pab { pkt.extract(hdr.a); %(pab)spkt.extract(hdr.b); transition ps; }
    state ps { %(ps)s }
    state pc { %(pc)s; transition accept; }
}
"""
PS_LOOP = ("pkt.extract(hdr.s.next); meta.m2 = (bit<8>)hdr.s.lastIndex;\n"
           "        transition select(hdr.s.last.x[0:0], hdr.s.lastIndex) {\n"
           "            (_, 2): accept; (1, _): ps; default: accept; }")
PS_FIXED = ("pkt.extract(hdr.s[0]); pkt.extract(hdr.s[1]);\n"
            "        transition select(hdr.s[1].x[0:0]) { 1: pc; default: accept; }")
TAIL = """
control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in meta_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply { %s }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;"""


def text(g):
    L = ["#include <core.p4>", "#include <pna.p4>", ""]
    L.append("header o_t { %s }" % " ".join("bit<8> f%d;" % i for i in range(8)))
    L.append("header a_t { bit<8> x; bit<8> y; }")
    L.append("header c_t { bit<16> z; }")
    L.append("header_union u_t { a_t a; c_t b; }")
    L.append("struct headers_t { o_t o; a_t a; a_t b; a_t c; a_t[3] s; u_t u; u_t u2; }")
    L.append("struct pair_t { a_t p; a_t q; }")
    L.append("struct meta_t { bit<8> m0; bit<8> m1; bit<8> m2; bit<8> i; }")
    L.append("")
    for name, f in g.funcs.items():
        rt = "bit<8>" if f["ret"] is not None else "void"
        L.append("%s %s(inout a_t h1, inout a_t h2, in bit<8> v) {" % (rt, name))
        L += ps(g, f["body"], 1)
        if f["ret"] is not None:
            L.append("    return %s;" % pe(f["ret"]))
        L.append("}")
    L.append("")
    for name, body in g.subctls.items():
        L.append("control %s(inout headers_t hdr, inout meta_t meta, inout a_t h1) {" % name)
        L.append("    apply {")
        L += ps(g, body, 2)
        L.append("    }")
        L.append("}")
    if g.subparser:
        L.append("parser SubP(packet_in pkt, out a_t h, inout meta_t meta) {")
        L.append("    state start { pkt.extract(h); meta.m1 = h.y;")
        L.append("        transition select(h.x[1:1]) { 1: more; default: accept; } }")
        L.append("    state more { h.x = h.x + 8w1; transition accept; }")
        L.append("}")
    pk = g.parser_kind
    L += (PARSER % {
        "subp": "    SubP() subp;\n" if g.subparser else "",
        "sel": "pkt.lookahead<bit<8>>()[1:0]" if pk == "lookahead" else "hdr.o.f0[1:0]",
        "pa": "".join(x + "\n" for x in ps(g, g.par_stmts, 2)),
        "pab": ("pkt.advance(16); " if pk == "advance" else
                "hdr.c = pkt.lookahead<a_t>(); " if g.lookahead_hdr else ""),
        "ps": PS_LOOP if pk == "stack" else PS_FIXED,
        "pc": "subp.apply(pkt, hdr.c, meta)" if g.subparser else "pkt.extract(hdr.c)",
    }).splitlines()
    L.append("control MainControlImpl(inout headers_t hdr, inout meta_t meta,")
    L.append("                        in pna_main_input_metadata_t istd,")
    L.append("                        inout pna_main_output_metadata_t ostd) {")
    for inst in sorted(set(s_[2] + " " + s_[1] for s_ in g.all_subapplies)):
        i, n = inst.split()
        L.append("    %s() %s;" % (n, i))
    L.append("    a_t lh;")
    L.append("    pair_t st;")
    L.append("    pair_t st2;")
    for k in range(1, 8):
        L.append("    action set_o%d(bit<8> v) { hdr.o.f%d = v; }" % (k, k))
    for name, body in g.acts.items():
        L.append("    action %s(inout a_t h1, inout a_t h2, in bit<8> v) {" % name)
        L += ps(g, body, 2)
        L.append("    }")
    for name, t in g.tables.items():
        L.append("    table %s {" % name)
        L.append("        key = {")
        for i, (e, mk) in enumerate(t["keys"]):
            L.append("            %s : %s;" % (pc(e) if e[0] == "isv" else pe(e), mk))
        L.append("        }")
        hb = t["hb"]
        sets = sorted(set("set_o%d" % e[2] for e in t["entries"] if e[1] == "set_o") |
                      ({"set_o%d" % t["default"][1]} if t["default"][0] == "set_o" else set()))
        acts = ["%s(%s, %s, %d)" % (hb[1], hb[2], hb[3], hb[4]), "NoAction"] + sets
        L.append("        actions = { %s; }" % "; ".join(acts))
        if t["entries"]:
            L.append("        const entries = {")
            for ks, which, k, v in t["entries"]:
                if which == "set_o":
                    at = "set_o%d(%d)" % (k, v)
                elif which == "hb":
                    at = "%s(%s, %s, %d)" % hb[1:]
                else:
                    at = "NoAction()"
                L.append("            %s : %s;" % (keytext(ks, t["keys"]), at))
            L.append("        }")
        d = t["default"]
        if d[0] == "set_o":
            L.append("        default_action = set_o%d(%d);" % (d[1], d[2]))
        elif d[0] == "hb":
            L.append("        default_action = %s(%s, %s, %d);" % (hb[1], hb[2], hb[3], hb[4]))
        else:
            L.append("        default_action = NoAction();")
        L.append("    }")
    L.append("    apply {")
    L += ps(g, g.body, 2)
    L.append("    }")
    L.append("}")
    L.append("")
    L += (TAIL % " ".join("pkt.emit(%s);" % h for h in g.emit_order)).splitlines()
    return "\n".join(L) + "\n"


# ---------------------------------------------------------------- reference
class Ref:
    def __init__(self, g):
        self.g = g

    def packet(self, pkt):
        g = self.g
        self.st = {n: H() for n in ALL_H + LOCAL_H + ["st2.p", "st2.q"]}
        self.o = None
        self.meta = [0, 0, 0, 0]
        pos = 0
        nxt = 0

        def take(n):
            nonlocal pos
            b = pkt[pos:pos + n]
            assert len(b) == n, "packet too short"
            pos += n
            return list(b)

        self.o = take(8)
        sel = (pkt[8] if g.parser_kind == "lookahead" else self.o[0]) & 3
        state = {0: None, 1: "pa", 2: "ps"}.get(sel, "pab")
        while state:
            if state == "pa":
                self.st["hdr.a"] = H(True, take(2))
                try:
                    self.run(g.par_stmts, self.st)
                except ValueUnknown:
                    return None
                state = "pu" if self.o[0] & 4 else None
            elif state == "pu":
                self.st["hdr.u.b"] = H(True, take(2))
                self.union_write("hdr.u.b", self.st)
                state = None
            elif state == "pab":
                self.st["hdr.a"] = H(True, take(2))
                if g.parser_kind == "advance":
                    take(2)
                elif g.lookahead_hdr:
                    self.st["hdr.c"] = H(True, list(pkt[pos:pos + 2]))
                self.st["hdr.b"] = H(True, take(2)); state = "ps"
            elif state == "ps":
                if g.parser_kind == "stack":
                    self.st["hdr.s[%d]" % nxt] = H(True, take(2))
                    nxt += 1
                    self.meta[2] = nxt - 1
                    last = self.st["hdr.s[%d]" % (nxt - 1)]
                    if nxt - 1 == 2:
                        state = None
                    elif last.f[0] & 1:
                        state = "ps"
                    else:
                        state = None
                else:
                    self.st["hdr.s[0]"] = H(True, take(2))
                    self.st["hdr.s[1]"] = H(True, take(2))
                    state = "pc" if self.st["hdr.s[1]"].f[0] & 1 else None
            elif state == "pc":
                h = H(True, take(2))
                if g.subparser:
                    self.meta[1] = h.f[1]
                    if h.f[0] & 2:
                        h.f[0] = (h.f[0] + 1) & 255
                self.st["hdr.c"] = h
                state = None
        try:
            self.run(g.body, self.st)
        except ValueUnknown:
            return None
        out = []
        for name in g.emit_order:
            if name == "hdr.o":
                out += self.o
            elif name == "hdr.s":
                for i in range(3):
                    h = self.st["hdr.s[%d]" % i]
                    if h.valid:
                        out += h.f
            elif name in ("hdr.u", "hdr.u2"):
                for m in ("a", "b"):
                    h = self.st[name + "." + m]
                    if h.valid:
                        out += h.f
            else:
                h = self.st[name]
                if h.valid:
                    out += h.f
        return out + list(pkt[pos:])

    def union_write(self, name, env):
        """name was written whole (or made valid): its union siblings go invalid."""
        if name not in SIB:
            return
        h = env[name]
        sib = env[SIB[name]]
        # Valid: the others go invalid; invalid (setInvalid, an invalid value):
        # the whole union goes invalid.
        sib.valid = False
        sib.f = [None, None]

    def loc(self, name, env):
        if name == "hdr.s[meta.i]":
            i = self.meta[3]
            if i > 2:
                raise ValueUnknown()
            name = "hdr.s[%d]" % i
        return env[name]

    def ev(self, e, env):
        k = e[0]
        if k == "const":
            return e[1]
        if k == "fld":
            h = self.loc(e[1], env)
            v = h.f[FIELDS.index(e[2])] if h.valid else None
            return v
        if k == "var":
            return env[e[1]]
        if k == "valid8":
            return int(self.loc(e[1], env).valid)
        if k == "add":
            a, b = self.ev(e[1], env), self.ev(e[2], env)
            return None if a is None or b is None else (a + b) & 255
        if k == "cond":
            return self.ev(e[2], env) if self.cv(e[1], env) else self.ev(e[3], env)
        if k == "size":
            return 3
        if k == "meta":
            return self.meta[e[1]]
        raise ValueError(k)

    def cv(self, c, env):
        k = c[0]
        if k == "isv":
            if c[1] in ("hdr.u", "hdr.u2"):
                return env[c[1] + ".a"].valid or env[c[1] + ".b"].valid
            return self.loc(c[1], env).valid
        if k == "not":
            return not self.cv(c[1], env)
        if k == "&&":
            return self.cv(c[1], env) and self.cv(c[2], env)
        if k == "||":
            return self.cv(c[1], env) or self.cv(c[2], env)
        if k == "eq":
            a, b = self.ev(c[1], env), self.ev(c[2], env)
            if a is None or b is None:
                raise ValueUnknown()
            return a == b

    def known(self, v):
        if v is None:
            raise ValueUnknown()
        return v

    def run(self, ss, env):
        for s in ss:
            self.stmt(s, env)

    def call(self, body, a, b, v, env, ret=None):
        ha, hb = self.loc(a, env), self.loc(b, env)
        fenv = dict(env)
        fenv["h1"] = ha.copy()
        fenv["h2"] = hb.copy()
        fenv["v"] = v
        self.run(body, fenv)
        r = self.ev(ret, fenv) if ret is not None else None
        ha.valid, ha.f = fenv["h1"].valid, list(fenv["h1"].f)
        self.union_write(a, env)
        hb.valid, hb.f = fenv["h2"].valid, list(fenv["h2"].f)
        self.union_write(b, env)
        return r

    def stmt(self, s, env):
        k = s[0]
        if k == "setValid":
            h = self.loc(s[1], env)
            h.valid = True
            self.union_write(s[1], env)
        elif k in ("setInvalid", "hinv"):
            h = self.loc(s[1], env)
            h.valid = False
            h.f = [None, None]
            self.union_write(s[1], env)
        elif k == "wfield":
            v = self.ev(s[3], env)
            h = self.loc(s[1], env)
            h.f[FIELDS.index(s[2])] = v if h.valid else None
        elif k == "copy":
            src = self.loc(s[2], env).copy()
            self.loc(s[1], env).assign(src)
            self.union_write(s[1], env)
        elif k == "list":
            a, b = self.ev(s[2], env), self.ev(s[3], env)
            h = self.loc(s[1], env)
            h.valid = True
            h.f = [a, b]
            self.union_write(s[1], env)
        elif k in ("push", "pop"):
            n = s[1]
            el = [env["hdr.s[%d]" % i].copy() for i in range(3)]
            for i in range(3):
                j = i - n if k == "push" else i + n
                h = env["hdr.s[%d]" % i]
                if 0 <= j < 3:
                    h.assign(el[j])
                else:
                    h.valid = False
                    h.f = [None, None]
        elif k == "wo":
            self.o[s[1]] = self.ev(s[2], env)
        elif k == "wmeta":
            v = self.ev(s[2], env)
            self.meta[s[1]] = self.known(v)
        elif k == "setidx":
            self.meta[3] = self.o[s[1]] >> 6 if self.o[s[1]] is not None else self.known(None)
        elif k == "if":
            self.run(s[2] if self.cv(s[1], env) else s[3], env)
        elif k == "call":
            f = self.g.funcs[s[1]]
            self.call(f["body"], s[2], s[3], self.ev(s[4], env), env)
        elif k == "wo_call":
            f = self.g.funcs[s[2]]
            r = self.call(f["body"], s[3], s[4], self.ev(s[5], env), env, f["ret"])
            self.o[s[1]] = r
        elif k == "act":
            self.call(self.g.acts[s[1]], s[2], s[3], self.ev(s[4], env), env)
        elif k == "apply":
            self.apply(self.g.tables[s[1]], env)
        elif k == "ubset":
            h = env["hdr.u.b"]
            if s[1]:
                h.valid = True
                self.union_write("hdr.u.b", env)
            else:
                h.valid = False
                h.f = [None, None]
                self.union_write("hdr.u.b", env)
        elif k == "ubz":
            a, b = self.ev(s[1], env), self.ev(s[2], env)
            h = env["hdr.u.b"]
            h.f = [a, b] if h.valid else [None, None]
        elif k == "ucopy":
            for m in ("a", "b"):
                env[s[1] + "." + m].assign(env[s[2] + "." + m].copy())
        elif k == "subapply":
            body = self.g.subctls[s[1]]
            senv = dict(env)
            for n in ALL_H:
                senv[n] = env[n].copy()
            senv["h1"] = self.loc(s[3], env).copy()
            self.run(body, senv)
            for n in ALL_H:
                env[n].valid, env[n].f = senv[n].valid, list(senv[n].f)
            h = self.loc(s[3], env)
            h.valid, h.f = senv["h1"].valid, list(senv["h1"].f)
            self.union_write(s[3], env)
        elif k == "stcopy":
            for m in ("p", "q"):
                src = env[s[2] + "." + m].copy()
                env[s[1] + "." + m].assign(src)
        else:
            raise ValueError(k)

    def apply(self, t, env):
        vals = []
        for e, mk in t["keys"]:
            if e[0] == "isv":
                vals.append(int(self.cv(e, env)))
            else:
                vals.append(self.known(self.ev(e, env)))
        hit = None
        for ks, which, k, v in t["entries"]:
            if all(kv[0] == "any" or kv[1] == x for kv, x in zip(ks, vals)):
                hit = (which, k, v)
                break
        if hit is None:
            hit = t["default"]
        which = hit[0]
        hb = t["hb"]
        if which == "set_o":
            self.o[hit[1]] = hit[2]
        elif which == "hb":
            self.call(self.g.acts[hb[1]], hb[2], hb[3], hb[4], env)


def make_packets(g, r, n):
    pk = []
    for i in range(n):
        b = bytearray(r.randint(0, 255) for _ in range(24))
        b[0] = (b[0] & ~3) | (i % 4)
        if g.parser_kind == "lookahead":
            b[8] = (b[8] & ~3) | (i % 4)
        pk.append(bytes(b))
    return pk


def compile_and_run(args, cmd, out, pkts, expected):
    """Compiles with cmd, runs the JSON out on the packets: (problem or None, results)."""
    p = subprocess.run(cmd, capture_output=True, text=True)
    actual = []
    if p.returncode != 0 or "error:" in p.stderr or "Compiler Bug" in p.stderr:
        return "compiler exit %d\n%s%s" % (p.returncode, p.stdout, p.stderr), actual
    c = subprocess.run([args.checker, out], capture_output=True, text=True) \
        if args.checker else None
    if c is not None and c.returncode != 0:
        return "checker: " + c.stdout + c.stderr, actual
    try:
        sim = veska_sim.Simulator(json.load(open(out)))
        for pkt, e in zip(pkts, expected):
            try:
                actual.append(sim.run(pkt).packet)
            except veska_sim.SimError:
                # An index out of bounds, say, where the result is unspecified.
                if e is not None:
                    raise
                actual.append(b"")
    except (veska_sim.Unsupported, veska_sim.SimError) as e:
        return "sim: %s" % e, actual
    for e, a in zip(expected, actual):
        if e is not None and (len(e) != len(a) or
                              any(x is not None and x != y for x, y in zip(e, a))):
            return "mismatch", actual
    return None, actual


def run_seed(seed, args):
    g = Gen(seed, args).program()
    src_text = text(g)
    pkts = make_packets(g, random.Random(seed + 99), args.packets)
    ref = Ref(g)
    expected = [ref.packet(p) for p in pkts]
    work = tempfile.mkdtemp(prefix="hf%d_" % seed)
    try:
        src = os.path.join(work, "prog.p4")
        out = os.path.join(work, "prog.json")
        pp = os.path.join(work, "pp.p4")
        ir = os.path.join(work, "ir.json")
        with open(src, "w") as f:
            f.write(src_text)
        extra = (["--pp", pp] if args.pp else []) + (["--toJSON", ir] if args.ir_roundtrip else [])
        runs = [("", ["-o", out] + extra + [src])]
        if args.pp:
            runs.append(("--pp output: ", ["-o", out, pp]))
        if args.ir_roundtrip:
            runs.append(("--fromJSON: ", ["-o", out, "--fromJSON", ir]))
        for what, options in runs:
            problem, actual = compile_and_run(args, ["timeout", "60", args.qzm] + options, out,
                                              pkts, expected)
            if problem is not None:
                problem = what + problem
                break
        if problem is None:
            return seed, None
        d = os.path.join(args.out, "seed%d" % seed)
        os.makedirs(d, exist_ok=True)
        for name in (src, out, pp):
            if os.path.exists(name):
                shutil.copy(name, d)
        with open(os.path.join(d, "result.txt"), "w") as f:
            f.write(problem + "\n")
            for i, pkt in enumerate(pkts):
                f.write("packet %d: %s\n" % (i, pkt.hex()))
                e = expected[i]
                f.write("  expected: %s\n" % ("(unspecified)" if e is None else " ".join(
                    "??" if x is None else "%02x" % x for x in e)))
                if i < len(actual):
                    f.write("  actual:   %s\n" % " ".join("%02x" % x for x in actual[i]))
        return seed, problem.splitlines()[0]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description="Header fuzzer for qzm-pna.")
    ap.add_argument("seeds", help='a seed ("7") or a range ("0-999")')
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--qzm", default=os.path.join(root, "build", "qzm-pna"))
    ap.add_argument("--checker", help="a JSON checker to run on every output "
                    "(such as veska-json-check); exit status 1 counts as a failure")
    ap.add_argument("--out", default="fuzz-out")
    ap.add_argument("-j", type=int, default=1)
    ap.add_argument("--packets", type=int, default=8)
    ap.add_argument("--pp", action="store_true",
                    help="also compile the program that --pp prints and compare it too")
    ap.add_argument("--ir-roundtrip", action="store_true",
                    help="also reload the IR written by --toJSON with --fromJSON and compare")
    ap.add_argument("--print", action="store_true", help="print the programs only")
    args = ap.parse_args()
    a, _, b = args.seeds.partition("-")
    seeds = range(int(a), int(b or a) + 1)
    if args.print:
        for s in seeds:
            g = Gen(s, args).program()
            print(text(g))
        return 0
    def shown(result):
        if result[1]:
            print("seed %d: %s" % result, flush=True)
        return bool(result[1])

    with ThreadPoolExecutor(args.j) as ex:
        bad = sum(map(shown, ex.map(lambda s: run_seed(s, args), seeds)))
    print("%d seeds, %d failing" % (len(seeds), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
