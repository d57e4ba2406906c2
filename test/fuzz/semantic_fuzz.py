#!/usr/bin/env python3
"""Semantic fuzzer for qzm-pna: random PNA programs, checked on the simulated NIC.

Each seed gives one random, valid P4_16 PNA program over two headers and a
user metadata struct (fields of widths 1..64, some `int<N>`, some `bool`),
with random expressions (wrapping and saturating arithmetic, casts, slices,
concatenation, shifts by constants and by variables, comparisons, `?:`,
boolean operators, function calls with in/inout/out arguments), statements
(if/else, assignments to fields, variables and slices, local variables,
direct action calls, table applies with `const entries`,
`switch (t.apply().action_run)`, `hit`/`miss`, `exit`, `return`, validity
changes), and a parser that computes metadata and selects on a field.

The program is evaluated by this script as the P4_16 language defines it, on
a few random packets; it is compiled with qzm-pna and the JSON is run on the
same packets with veska_sim.py.  A difference (or a compiler crash, or a
refusal of the program, or a JSON the simulator cannot run) is written into
the output directory: the program, the command, the packets and both
results.

Usage:
    semantic_fuzz.py SEEDS [--qzm BIN] [--out DIR] [-j N] [--packets N] [--pp]
                     [--checker C] [--big] [--ir-roundtrip] [--print]

    SEEDS      a seed ("7"), a range ("0-999") or a comma list of those
    --qzm      the compiler (default: build/qzm-pna of this checkout)
    --out      where failures go (default: ./fuzz-out)
    -j N       parallel compilations (default 1)
    --packets  packets per program (default 4)
    --pp       also compile what `--pp` prints back and check that it means the same
    --checker C  run the JSON checker C on every pipeline JSON too
    --big      longer, more deeply nested programs
    --ir-roundtrip  also compile the IR dumped by --toJSON again with --fromJSON
    --print    print the programs of SEEDS and their expected results, do not compile
"""

import argparse
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import veska_sim  # noqa: E402


# ---------------------------------------------------------------- types
BOOL = ("bool", 1)


def bit(w):
    return ("bit", w)


def sint(w):
    return ("int", w)


def tname(t):
    return "bool" if t[0] == "bool" else "%s<%d>" % t


def mask(w):
    return (1 << w) - 1


def canon(t, v):
    """The canonical Python value of a P4 value of type t."""
    if t[0] == "bool":
        return bool(v)
    v &= mask(t[1])
    if t[0] == "int" and v >> (t[1] - 1):
        v -= 1 << t[1]
    return v


def ubits(t, v):
    return int(v) & mask(t[1])


def const_text(t, v):
    if t[0] == "bool":
        return "true" if v else "false"
    if t[0] == "bit":
        return "%dw%d" % (t[1], v)
    if v < 0:
        return "(-%ds%d)" % (t[1], -v)
    return "%ds%d" % (t[1], v)


# Set by --big: longer and deeper programs.
BIG = 0


class ExitSignal(Exception):
    pass


class ReturnSignal(Exception):
    def __init__(self, value=None):
        super().__init__()
        self.value = value


# ---------------------------------------------------------------- generator
class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.seed = seed
        self.n = 0
        self.functions = []
        self.actions = {}   # name -> (params [(dir, type, pname)], body)
        self.tables = {}    # name -> dict
        self.ctl_vars = []  # (type, name, init expr)

    def fresh(self, prefix):
        self.n += 1
        return "%s%d" % (prefix, self.n)

    def rtype(self, allow_bool=True):
        # Most types come from a small palette of the program, so that
        # variables and functions of a wanted type exist.
        pal = [t for t in getattr(self, "palette", []) if allow_bool or t[0] != "bool"]
        if pal and self.r.random() < 0.75:
            return self.r.choice(pal)
        return self.rtype_any(allow_bool)

    def rtype_any(self, allow_bool=True):
        r = self.r.random()
        if allow_bool and r < 0.12:
            return BOOL
        w = self.r.choice([1, 2, 3, 4, 5, 7, 8, 8, 8, 12, 16, 16, 24, 31, 32, 32, 48, 63, 64])
        if self.r.random() < 0.3 and w >= 2:
            return sint(w)
        return bit(w)

    # ---- program skeleton
    def program(self):
        r = self.r
        self.palette = [self.rtype_any() for _ in range(r.randint(3, 7))]
        self.h1 = [("sel", bit(8))]
        for i in range(r.randint(3, 7)):
            self.h1.append(("f%d" % i, self.rtype()))
        self.h1 = self.pad(self.h1)
        self.h2 = [("g%d" % i, self.rtype()) for i in range(r.randint(1, 4))]
        self.h2 = self.pad(self.h2)
        self.meta = [("m%d" % i, self.rtype()) for i in range(r.randint(2, 5))]
        self.sel_value = r.randint(0, 3)
        # Variables visible everywhere in the control: (type, text).
        self.globals = [(t, "hdr.h1." + n) for n, t in self.h1] + \
                       [(t, "meta." + n) for n, t in self.meta]
        self.h2vars = [(t, "hdr.h2." + n) for n, t in self.h2]
        for _ in range(r.randint(0, 2)):
            t = self.rtype()
            name = self.fresh("cv")
            self.ctl_vars.append((t, name, ("const", t, self.rconst(t))))
        self.ctlvisible = self.globals + [(t, n) for t, n, _ in self.ctl_vars]
        self.registers = []  # (value type, index width, name)
        for _ in range(r.randint(0, 2)):
            self.registers.append((self.rtype(allow_bool=False), r.choice([1, 2, 3]),
                                   self.fresh("reg")))
        self.ctx_apply = False
        for _ in range(r.randint(0, 3)):
            self.make_function()
        self.in_control = True
        for _ in range(r.randint(0, 3)):
            self.make_action(direct=True)
        self.in_control = False
        # Parser statements: metadata first gets values from h1 and constants.
        self.parser_stmts = []
        scope = [(t, "hdr.h1." + n) for n, t in self.h1]
        for n, t in self.meta:
            e = self.expr(t, 2, scope, calls=False)
            self.parser_stmts.append(("assign", ("var", t, "meta." + n), e))
            scope = scope + [(t, "meta." + n)]
        top_scope = list(self.ctlvisible)
        self.in_control = True
        self.ctx_apply = True
        self.apply_body = self.stmts(3 + min(BIG, 1), top_scope, top=True)
        self.ctx_apply = False
        self.in_control = False
        self.make_select()
        # What the control computed into metadata, control variables and
        # top-level locals is written out into a third header at the end.
        self.ho = []
        tail = [("setvalid_o",)]
        for t, name in top_scope:
            if name.startswith("hdr."):
                continue
            fname = "o%d" % len(self.ho)
            self.ho.append((fname, t))
            tail.append(("assign", ("var", t, "hdr.ho." + fname), ("var", t, name)))
        self.ho = self.pad(self.ho) if self.ho else [("pad", bit(8))]
        if self.ho[-1][0] == "pad":
            tail.append(("assign", ("var", self.ho[-1][1], "hdr.ho.pad"),
                         ("const", self.ho[-1][1], 0)))
        self.apply_body += tail
        return self

    def make_select(self):
        """A select on hdr.h1.sel and a second key, to parse_h2, check or accept."""
        r = self.r
        cands = [(t, "hdr.h1." + n) for n, t in self.h1 if t[0] == "bit" and t[1] <= 16] + \
                [(t, "meta." + n) for n, t in self.meta if t[0] == "bit" and t[1] <= 16]
        self.sel2 = r.choice(cands)
        scope = [(t, "hdr.h1." + n) for n, t in self.h1] + [(t, "meta." + n) for n, t in self.meta]
        self.check_cond = self.expr(BOOL, 2, scope, calls=False)
        self.check_next = r.choice(["parse_h2", "accept"])
        self.cases = []
        for _ in range(r.randint(1, 4)):
            ks = []
            for t in (bit(8), self.sel2[0]):
                c = r.random()
                v = self.sel_value if t == bit(8) and r.random() < 0.7 else \
                    r.randint(0, min(3, mask(t[1])))
                if c < 0.5:
                    ks.append(("exact", v))
                elif c < 0.7:
                    m = r.randint(0, mask(t[1]))
                    ks.append(("mask", v & m, m))
                elif c < 0.85:
                    # Narrow: a select range expands into ternary cases (a
                    # documented limit of 100).
                    lo = max(0, v - r.randint(0, 2))
                    ks.append(("range", lo, min(mask(t[1]), v + r.randint(0, 2))))
                else:
                    ks.append(("dc",))
            self.cases.append((ks, r.choice(["parse_h2", "parse_h2", "check", "accept"])))
        self.sel_default = r.choice(["accept", "parse_h2", "check"])

    def pad(self, fields):
        total = sum(t[1] for _, t in fields)
        if total % 8:
            fields.append(("pad", bit(8 - total % 8)))
        return fields

    def rconst(self, t):
        r = self.r
        if t[0] == "bool":
            return r.random() < 0.5
        w = t[1]
        if t[0] == "bit":
            c = r.random()
            if c < 0.3:
                return r.choice([0, 1, mask(w), mask(w) >> 1, 1 << (w - 1)]) & mask(w)
            return r.randint(0, mask(w))
        hi = (1 << (w - 1)) - 1
        if hi == 0:
            return 0
        c = r.random()
        if c < 0.3:
            return r.choice([0, 1, -1, hi, -hi])
        return r.randint(-hi, hi)

    # ---- expressions
    def expr(self, t, depth, scope, calls=True):
        r = self.r
        if depth <= 0 or r.random() < 0.25:
            return self.leaf(t, scope)
        if t[0] == "bool":
            c = r.random()
            if c < 0.35:
                ct = self.rtype()
                a = self.expr(ct, depth - 1, scope, calls)
                b = self.expr(ct, depth - 1, scope, calls)
                if ct[0] == "bool":
                    op = r.choice(["==", "!="])
                else:
                    op = r.choice(["==", "!=", "<", ">", "<=", ">="])
                return ("bin", t, op, a, b)
            if c < 0.6:
                return ("bin", t, r.choice(["&&", "||"]), self.expr(t, depth - 1, scope, calls),
                        self.expr(t, depth - 1, scope, calls))
            if c < 0.7:
                return ("un", t, "!", self.expr(t, depth - 1, scope, calls))
            if c < 0.78:
                return ("cast", t, self.expr(bit(1), depth - 1, scope, calls))
            if c < 0.85:
                return ("cond", t, self.expr(BOOL, depth - 1, scope, calls),
                        self.expr(t, depth - 1, scope, calls), self.expr(t, depth - 1, scope, calls))
            if c < 0.9 and any(v[1].startswith("hdr.") for v in scope):
                if getattr(self, "in_control", False) and r.random() < 0.4:
                    return ("perr", t, r.choice(["NoError", "PacketTooShort", "Bad"]))
                return ("isvalid", t, "hdr.h2")
            if calls:
                f = self.pick_function(t)
                if f is not None:
                    return self.call_expr(f, depth, scope)
            return self.leaf(t, scope)
        w = t[1]
        c = r.random()
        if c < 0.3:
            op = r.choice(["+", "-", "*", "&", "|", "^", "|+|", "|-|", "+", "-"])
            left = self.expr(t, depth - 1, scope, calls)
            right = self.expr(t, depth - 1, scope, calls)
            if right[0] == "const" and right[2] >= 0 and r.random() < 0.5:
                # An untyped literal takes the type of the other operand.
                right = ("iconst",) + right[1:]
            return ("bin", t, op, left, right)
        if c < 0.38:
            return ("un", t, r.choice(["-", "~"]), self.expr(t, depth - 1, scope, calls))
        if c < 0.48:
            op = r.choice(["<<", ">>"])
            if r.random() < 0.6:
                n = r.choice([0, 1, 2, 3, w - 1, w, w + 1, r.randint(0, w + 2)])
                return ("shc", t, op, self.expr(t, depth - 1, scope, calls), max(n, 0))
            # The target refuses run-time shift amounts wider than 8 bits.
            at = bit(r.choice([1, 2, 3, 4, 5, 6, 7, 8]))
            return ("bin", t, op, self.expr(t, depth - 1, scope, calls),
                    self.expr(at, depth - 1, scope, calls))
        if c < 0.6:
            # A cast from another type.
            if t[0] == "bit":
                k = r.random()
                if k < 0.15 and w == 1:
                    return ("cast", t, self.expr(BOOL, depth - 1, scope, calls))
                if k < 0.35:
                    return ("cast", t, self.expr(sint(w) if w >= 2 else bit(w), depth - 1,
                                                 scope, calls))
                src = bit(r.choice([1, 4, 8, 16, 32, 64, max(1, w - 1), min(64, w + 1)]))
                return ("cast", t, self.expr(src, depth - 1, scope, calls))
            k = r.random()
            if k < 0.4:
                return ("cast", t, self.expr(bit(w), depth - 1, scope, calls))
            src = sint(r.choice([2, 4, 8, 16, 32, 64, max(2, w - 1), min(64, w + 1)]))
            return ("cast", t, self.expr(src, depth - 1, scope, calls))
        if c < 0.7 and t[0] == "bit":
            # A slice of something wider (or as wide).
            sw = r.randint(w, min(64, w + 16))
            st = sint(sw) if (r.random() < 0.3 and sw >= 2) else bit(sw)
            lo = r.randint(0, sw - w)
            if r.random() < 0.25:
                # An indexed slice, by a constant or a small variable base.
                k = 0
                while k < 8 and (1 << (k + 1)) - 1 + w <= sw:
                    k += 1
                if k and r.random() < 0.6:
                    base = self.expr(bit(k), depth - 1, scope, calls)
                    return ("pslice", t, self.expr(st, depth - 1, scope, calls), base, w)
                return ("pslice", t, self.expr(st, depth - 1, scope, calls),
                        ("iconst", bit(8), lo), w)
            return ("slice", t, self.expr(st, depth - 1, scope, calls), lo + w - 1, lo)
        if c < 0.78 and w >= 2:
            w1 = r.randint(1, w - 1)
            lt = (t[0], w1) if (t[0] == "bit" or w1 >= 2) else None
            if lt is not None:
                return ("concat", t, self.expr(lt, depth - 1, scope, calls),
                        self.expr(bit(w - w1), depth - 1, scope, calls))
        if c < 0.86:
            return ("cond", t, self.expr(BOOL, depth - 1, scope, calls),
                    self.expr(t, depth - 1, scope, calls), self.expr(t, depth - 1, scope, calls))
        regs = [g for g in self.registers if g[0] == t] if self.ctx_apply else []
        if regs and r.random() < 0.3:
            vt, iw, rn = r.choice(regs)
            return ("regread", t, rn, self.expr(bit(iw), depth - 1, scope, calls))
        if c < 0.9 and t[0] == "bit" and w >= 2:
            a = r.randint(0, mask(w))
            b = r.randint(1, mask(w))
            return ("divc", t, r.choice(["/", "%"]), a, b)
        if calls:
            f = self.pick_function(t)
            if f is not None:
                return self.call_expr(f, depth, scope)
        return self.leaf(t, scope)

    def leaf(self, t, scope):
        cands = [v for v in scope if v[0] == t]
        if cands and self.r.random() < 0.75:
            vt, name = self.r.choice(cands)
            return ("var", vt, name)
        return ("const", t, self.rconst(t))

    def lvalue(self, scope, t=None, allow_slice=True):
        cands = [v for v in scope if (t is None or v[0] == t) and not v[1].startswith("!")]
        if not cands:
            return None
        vt, name = self.r.choice(cands)
        if allow_slice and t is None and vt[0] != "bool" and vt[1] >= 2 and \
                self.r.random() < 0.15:
            lo = self.r.randint(0, vt[1] - 1)
            hi = self.r.randint(lo, vt[1] - 1)
            return ("slice", bit(hi - lo + 1), ("var", vt, name), hi, lo)
        return ("var", vt, name)

    # ---- functions
    def make_function(self):
        name = self.fresh("fn")
        rt = self.rtype()
        params = []
        for i in range(self.r.randint(1, 3)):
            d = self.r.choice(["in", "in", "inout", "out"])
            params.append((d, self.rtype(), "%s_p%d" % (name, i)))
        scope = [(pt, ("!" if d == "in" else "") + pn) for d, pt, pn in params if d != "out"]
        body = []
        for d, pt, pn in params:
            if d == "out":
                body.append(("assign", ("var", pt, pn), self.expr(pt, 2, scope, calls=False)))
                scope.append((pt, pn))
        # The parameters that may be written: all but "in" ones keep the
        # language's rule that "in" parameters are writable copies too.
        for _ in range(self.r.randint(0, 3)):
            k = self.r.random()
            if k < 0.5:
                lv = self.lvalue(scope)
                if lv is not None:
                    body.append(("assign", lv, self.expr(lv[1], 2, scope, calls=False)))
            elif k < 0.75:
                body.append(("if", self.expr(BOOL, 2, scope, calls=False),
                             [("return", self.expr(rt, 2, scope, calls=False))], []))
            else:
                lt = self.rtype()
                ln = self.fresh("fl")
                body.append(("decl", lt, ln, self.expr(lt, 2, scope, calls=False)))
                scope.append((lt, ln))
        body.append(("return", self.expr(rt, 2, scope, calls=False)))
        self.functions.append({"name": name, "rt": rt, "params": params, "body": body})

    def pick_function(self, t):
        fs = [f for f in self.functions if f["rt"] == t]
        return self.r.choice(fs) if fs else None

    def call_args(self, params, depth, scope):
        args = []
        used = set()
        for d, pt, pn in params:
            if d == "in" or d == "":
                args.append(self.expr(pt, max(0, depth - 1), scope))
            else:
                cands = [v for v in scope if v[0] == pt and v[1] not in used
                         and not v[1].startswith("!")]
                wide = [v for v in scope if pt[0] == "bit" and v[0][0] != "bool"
                        and v[0][1] > pt[1] and v[1] not in used and not v[1].startswith("!")]
                if wide and (not cands or self.r.random() < 0.2):
                    # A slice of a wider variable as the argument.
                    vt, name = self.r.choice(wide)
                    lo = self.r.randint(0, vt[1] - pt[1])
                    used.add(name)
                    args.append(("slice", pt, ("var", vt, name), lo + pt[1] - 1, lo))
                    continue
                if not cands:
                    return None
                vt, name = self.r.choice(cands)
                used.add(name)
                args.append(("var", vt, name))
        return args

    def call_expr(self, f, depth, scope):
        args = self.call_args(f["params"], depth, scope)
        if args is None:
            return self.leaf(f["rt"], scope)
        return ("call", f["rt"], f["name"], args)

    # ---- actions
    def make_action(self, direct):
        saved = self.ctx_apply
        self.ctx_apply = False
        try:
            return self._make_action(direct)
        finally:
            self.ctx_apply = saved

    def _make_action(self, direct):
        name = self.fresh("act")
        params = []
        for i in range(self.r.randint(0, 3)):
            if direct:
                d = self.r.choice(["in", "inout", "out"])
                params.append((d, self.rtype(), "%s_p%d" % (name, i)))
            else:
                params.append(("", self.rtype(allow_bool=False), "%s_p%d" % (name, i)))
        scope = list(self.ctlvisible)
        body = []
        for d, pt, pn in params:
            if d == "out":
                body.append(("assign", ("var", pt, pn), self.expr(pt, 2, scope)))
        scope += [(pt, pn) for d, pt, pn in params if d in ("inout", "out")] + \
                 [(pt, "!" + pn) for d, pt, pn in params if d in ("", "in")]
        # Directionless parameters are read-only: marked by "!" in scope for
        # lvalue picking, but readable (the mark is dropped when printing).
        # An action that exits may not have out or inout arguments to copy
        # back (a documented limit of the target when they need evaluating
        # apart); one with "in" parameters only may.
        will_exit = self.r.random() < 0.15 and all(d in ("", "in") for d, _, _ in params)
        # A `return` before the exit would make the exit conditional.
        self.no_return = will_exit
        self.in_table_action = not direct
        body += self.stmts(2, scope, in_action=True)
        self.no_return = False
        self.in_table_action = False
        if will_exit:
            # An exit that an action takes under a condition is refused
            # (a documented limit): only at the top level of the body.
            body.insert(self.r.randint(0, len(body)), ("exit",))
        self.actions[name] = {"params": params, "body": body, "direct": direct,
                              "exits": will_exit}
        return name

    # ---- tables
    def make_table(self, scope):
        saved = self.ctx_apply
        self.ctx_apply = False
        try:
            return self._make_table(scope)
        finally:
            self.ctx_apply = saved

    def _make_table(self, scope):
        r = self.r
        name = self.fresh("tbl")
        keys = []
        for _ in range(r.randint(1, 3)):
            t = r.choice([v[0] for v in scope] + [bit(r.choice([1, 2, 3, 4, 8]))])
            if r.random() < 0.7:
                cands = [v for v in scope if v[0] == t and not v[1].startswith("!")]
                if cands:
                    e = ("var",) + r.choice(cands)
                else:
                    e = self.expr(t, 1, scope, calls=False)
            else:
                e = self.expr(t, 1, scope, calls=False)
            if t[0] == "bit":
                mk = r.choice(["exact", "ternary", "lpm", "range", "optional"])
                if mk == "lpm" and t[1] % 8:
                    # The target counts the byte padding in the prefix
                    # (a documented limit): lpm on whole bytes only.
                    mk = "ternary"
            else:
                mk = r.choice(["exact", "optional"]) if t[0] == "int" else "exact"
            if r.random() < 0.1:
                e, mk = ("isvalid", BOOL, "hdr.h2"), "exact"
            keys.append((e, mk))
        if sum(1 for _, mk in keys if mk == "lpm") > 1:
            keys = [(e, "ternary" if mk == "lpm" else mk) if i > 0 else (e, mk)
                    for i, (e, mk) in enumerate(keys)]
            keys = [keys[0]] + [(e, "ternary" if mk == "lpm" else mk) for e, mk in keys[1:]]
        acts = [self.make_action(direct=False) for _ in range(r.randint(1, 3))]
        if r.random() < 0.5:
            acts.append("NoAction")
        entries = []
        seen = set()
        for _ in range(r.randint(0, 5)):
            ks = []
            for e, mk in keys:
                t = e[1]
                if mk == "exact":
                    ks.append(("exact", self.small_value(t)))
                elif mk == "optional":
                    ks.append(("dc",) if r.random() < 0.3 else ("exact", self.small_value(t)))
                elif mk == "ternary":
                    c = r.random()
                    if c < 0.15:
                        ks.append(("dc",))
                    else:
                        m = r.randint(0, mask(t[1])) if c < 0.6 else r.choice(
                            [mask(t[1]), 1, mask(t[1]) ^ 1, 1 << (t[1] - 1)])
                        m &= mask(t[1])
                        ks.append(("mask", self.small_value(t) & m, m))
                elif mk == "lpm":
                    p = r.randint(0, t[1])
                    m = (mask(p) << (t[1] - p)) if p else 0
                    if p == 0:
                        ks.append(("dc",))
                    else:
                        ks.append(("mask", self.small_value(t) & m, m))
                elif mk == "range":
                    a, b = self.small_value(t), self.small_value(t)
                    ks.append(("range", min(a, b), max(a, b)))
            sig = repr(ks)
            if sig in seen:
                continue
            seen.add(sig)
            a = r.choice(acts)
            entries.append((ks, a, self.action_data(a)))
        # With an lpm key, longest prefix first so that the order and the
        # prefix length agree.
        lpm_index = [i for i, (_, mk) in enumerate(keys) if mk == "lpm"]
        if lpm_index:
            li = lpm_index[0]

            def plen(ent):
                k = ent[0][li]
                return bin(k[2]).count("1") if k[0] == "mask" else 0
            entries.sort(key=lambda ent: -plen(ent))
        default = r.choice(acts)
        tbl = {"name": name, "keys": keys, "actions": acts, "entries": entries,
               "const": "const " if r.random() < 0.2 else "",
               "default": (default, self.action_data(default))}
        self.tables[name] = tbl
        return name

    def add_hit_entries(self, seen):
        """Entries that match key values the reference saw, so that tables hit."""
        r = self.r
        for name, tbl in self.tables.items():
            vals = seen.get(name)
            if not vals or r.random() < 0.2:
                continue
            v = r.choice(vals)
            ks = []
            for (e, mk), x in zip(tbl["keys"], v):
                t = e[1]
                if mk == "exact" or (mk == "optional" and r.random() < 0.7):
                    ks.append(("exact", x))
                elif mk == "optional":
                    ks.append(("dc",))
                elif mk == "ternary":
                    m = r.choice([mask(t[1]), r.randint(1, mask(t[1]))])
                    ks.append(("mask", ubits(t, x) & m, m))
                elif mk == "lpm":
                    p = r.randint(1, t[1])
                    m = mask(p) << (t[1] - p)
                    ks.append(("mask", x & m, m))
                elif mk == "range":
                    lo = r.randint(0, x)
                    hi = r.randint(x, mask(t[1]))
                    ks.append(("range", lo, hi))
            sigs = {repr(k) for k, _, _ in tbl["entries"]}
            if repr(ks) in sigs:
                continue
            a = r.choice(tbl["actions"])
            tbl["entries"].insert(r.randint(0, len(tbl["entries"])), (ks, a, self.action_data(a)))
            li = [i for i, (_, mk) in enumerate(tbl["keys"]) if mk == "lpm"]
            if li:
                def plen(ent):
                    k = ent[0][li[0]]
                    return bin(k[2]).count("1") if k[0] == "mask" else 0
                tbl["entries"].sort(key=lambda ent: -plen(ent))

    def small_value(self, t):
        if t[0] == "bool":
            return self.r.random() < 0.5
        if t[0] == "int":
            v = canon(t, self.r.choice([0, 1, 2, 0xff, 0x80, 0x7f, -1, 3]))
            return 0 if v == -(1 << (t[1] - 1)) else v
        return self.r.choice([0, 1, 2, 3, 0xff, 0x80, 0x7f, 0x01010101, mask(t[1])]) & mask(t[1])

    def action_data(self, a):
        if a == "NoAction":
            return []
        return [canon(pt, self.rconst(pt)) for _, pt, _ in self.actions[a]["params"]]

    # ---- statements
    def block(self, depth, scope, top=False, in_action=False):
        return self.stmts(depth, list(scope), top=top, in_action=in_action)

    def stmts(self, depth, scope, top=False, in_action=False):
        r = self.r
        out = []
        n = r.randint(2, 6 + 2 * BIG) if top else r.randint(0, 3 + BIG // 3)
        if top:
            out.append(("port", self.expr(bit(32), 1, scope)))
        for _ in range(n):
            s = self.stmt(depth, scope, top, in_action)
            if s is not None:
                out.append(s)
        return out

    def stmt(self, depth, scope, top, in_action):
        r = self.r
        c = r.random()
        if c < 0.35 or depth <= 0:
            lv = self.lvalue(scope)
            if lv is None:
                return None
            if lv[1][0] != "bool" and r.random() < 0.25:
                op = r.choice(["+", "-", "*", "&", "|", "^", "|+|", "|-|", "<<", ">>"])
                if op in ("<<", ">>"):
                    return ("opassign", lv, op, self.expr(bit(r.randint(1, 8)), 2, scope))
                return ("opassign", lv, op, self.expr(lv[1], 3, scope))
            return ("assign", lv, self.expr(lv[1], 3, scope))
        if c < 0.4 and not in_action:
            # A switch on a value.
            t = self.rtype(allow_bool=False)
            labels = []
            for _ in range(r.randint(1, 4)):
                v = self.rconst(t) if r.random() < 0.5 else canon(t, r.randint(0, 3))
                if v not in labels:
                    labels.append(v)
            cases = [([v], self.block(depth - 1, scope)) for v in labels]
            if len(cases) >= 2 and r.random() < 0.3:
                cases[1] = (cases[0][0] + cases[1][0], cases[1][1])
                cases = cases[1:]
            dflt = self.block(depth - 1, scope) if r.random() < 0.5 else None
            return ("vswitch", self.expr(t, 2, scope), cases, dflt)
        if c < 0.45:
            t = self.rtype()
            name = self.fresh("v")
            s = ("decl", t, name, self.expr(t, 2, scope))
            scope.append((t, name))
            return s
        if c < 0.6:
            return ("if", self.expr(BOOL, 2, scope), self.block(depth - 1, scope, in_action=in_action),
                    self.block(depth - 1, scope, in_action=in_action) if r.random() < 0.5 else [])
        if c < 0.68:
            direct = [a for a, v in self.actions.items() if v["direct"]]
            if in_action:
                # An exit reached through a call inside an action counts as
                # conditional for the target (a documented limit).
                direct = [a for a in direct if not self.actions[a].get("exits")]
            if not direct or (in_action and not getattr(self, "in_table_action", False)):
                return None
            a = r.choice(direct)
            args = self.call_args(self.actions[a]["params"], 2, scope)
            if args is None:
                return None
            return ("callact", a, args)
        if c < 0.8 and not in_action:
            tn = self.make_table(self.ctlvisible)
            mode = r.choice(["plain", "hit", "miss", "switch", "switch"])
            if mode == "plain":
                return ("apply", tn, "plain", None, None)
            if mode in ("hit", "miss"):
                return ("apply", tn, mode, self.block(depth - 1, scope),
                        self.block(depth - 1, scope) if r.random() < 0.4 else [])
            acts = self.tables[tn]["actions"]
            cases = []
            for a in acts:
                if r.random() < 0.7:
                    cases.append(([a], self.block(depth - 1, scope)))
            if len(cases) >= 2 and r.random() < 0.3:
                # A label with no body falls through to the next one.
                cases[1] = (cases[0][0] + cases[1][0], cases[1][1])
                cases = cases[1:]
            dflt = self.block(depth - 1, scope) if (r.random() < 0.5 or not cases) else None
            return ("apply", tn, "switch", cases, dflt)
        if c < 0.84:
            if in_action:
                return None
            return ("exit",)
        if c < 0.87:
            if getattr(self, "no_return", False):
                return None
            return ("return",)
        if c < 0.92 and not in_action:
            if r.random() < 0.5:
                if any(v in scope for v in self.h2vars):
                    return None
                return ("setinvalid",)
            return ("guard2", self.block(depth - 1, scope + self.h2vars))
        if c < 0.96 and not in_action:
            k = r.random()
            if k < 0.4 and self.registers and self.ctx_apply:
                vt, iw, rn = r.choice(self.registers)
                return ("regwrite", rn, self.expr(bit(iw), 2, scope), self.expr(vt, 3, scope))
            if k < 0.6 and not any(v in scope for v in self.h2vars):
                return ("setvalid2", [("assign", ("var", t, n), self.expr(t, 2, scope))
                                      for t, n in self.h2vars])
            return ("port", self.expr(bit(32), 2, scope))
        lv = self.lvalue(scope)
        if lv is None:
            return None
        return ("assign", lv, self.expr(lv[1], 4, scope))


# ---------------------------------------------------------------- printing
def pexpr(e):
    k = e[0]
    if k == "const":
        return const_text(e[1], e[2])
    if k == "var":
        return e[2].lstrip("!")
    if k == "bin":
        return "(%s %s %s)" % (pexpr(e[3]), e[2], pexpr(e[4]))
    if k == "shc":
        return "(%s %s %d)" % (pexpr(e[3]), e[2], e[4])
    if k == "un":
        return "(%s%s)" % (e[2], pexpr(e[3]))
    if k == "cast":
        return "((%s)%s)" % (tname(e[1]), pexpr(e[2]))
    if k == "slice":
        return "(%s[%d:%d])" % (pexpr(e[2]), e[3], e[4])
    if k == "concat":
        return "(%s ++ %s)" % (pexpr(e[2]), pexpr(e[3]))
    if k == "cond":
        return "(%s ? %s : %s)" % (pexpr(e[2]), pexpr(e[3]), pexpr(e[4]))
    if k == "divc":
        return "(%s %s %s)" % (const_text(e[1], e[3]), e[2], const_text(e[1], e[4]))
    if k == "call":
        return "%s(%s)" % (e[2], ", ".join(pexpr(a) for a in e[3]))
    if k == "isvalid":
        return "%s.isValid()" % e[2]
    if k == "regread":
        return "%s.read(%s)" % (e[2], pexpr(e[3]))
    if k == "iconst":
        return "%d" % e[2]
    if k == "pslice":
        return "(%s[%s +: %d])" % (pexpr(e[2]), pexpr(e[3]), e[4])
    if k == "perr":
        return "(istd.parser_error == error.%s)" % e[2]
    raise ValueError(k)


def plval(lv):
    if lv[0] == "slice":
        return "%s[%d:%d]" % (plval(lv[2]), lv[3], lv[4])
    return lv[2]


def pstmts(ss, ind):
    out = []
    sp = "    " * ind
    for s in ss:
        k = s[0]
        if k == "assign":
            out.append("%s%s = %s;" % (sp, plval(s[1]), pexpr(s[2])))
        elif k == "decl":
            out.append("%s%s %s = %s;" % (sp, tname(s[1]), s[2], pexpr(s[3])))
        elif k == "if":
            out.append("%sif (%s) {" % (sp, pexpr(s[1])))
            out += pstmts(s[2], ind + 1)
            if s[3]:
                out.append("%s} else {" % sp)
                out += pstmts(s[3], ind + 1)
            out.append("%s}" % sp)
        elif k == "callact":
            out.append("%s%s(%s);" % (sp, s[1], ", ".join(pexpr(a) for a in s[2])))
        elif k == "apply":
            tn, mode = s[1], s[2]
            if mode == "plain":
                out.append("%s%s.apply();" % (sp, tn))
            elif mode in ("hit", "miss"):
                out.append("%sif (%s.apply().%s) {" % (sp, tn, mode))
                out += pstmts(s[3], ind + 1)
                if s[4]:
                    out.append("%s} else {" % sp)
                    out += pstmts(s[4], ind + 1)
                out.append("%s}" % sp)
            else:
                out.append("%sswitch (%s.apply().action_run) {" % (sp, tn))
                for labels, body in s[3]:
                    for l in labels[:-1]:
                        out.append("%s    %s:" % (sp, l))
                    out.append("%s    %s: {" % (sp, labels[-1]))
                    out += pstmts(body, ind + 2)
                    out.append("%s    }" % sp)
                if s[4] is not None:
                    out.append("%s    default: {" % sp)
                    out += pstmts(s[4], ind + 2)
                    out.append("%s    }" % sp)
                out.append("%s}" % sp)
        elif k == "exit":
            out.append("%sexit;" % sp)
        elif k == "return":
            if len(s) > 1:
                out.append("%sreturn %s;" % (sp, pexpr(s[1])))
            else:
                out.append("%sreturn;" % sp)
        elif k == "setinvalid":
            out.append("%shdr.h2.setInvalid();" % sp)
        elif k == "setvalid_o":
            out.append("%shdr.ho.setValid();" % sp)
        elif k == "opassign":
            out.append("%s%s %s= %s;" % (sp, plval(s[1]), s[2], pexpr(s[3])))
        elif k == "vswitch":
            out.append("%sswitch (%s) {" % (sp, pexpr(s[1])))
            t = s[1][1]
            for labels, body in s[2]:
                for l in labels[:-1]:
                    out.append("%s    %s:" % (sp, kconst(t, l)))
                out.append("%s    %s: {" % (sp, kconst(t, labels[-1])))
                out += pstmts(body, ind + 2)
                out.append("%s    }" % sp)
            if s[3] is not None:
                out.append("%s    default: {" % sp)
                out += pstmts(s[3], ind + 2)
                out.append("%s    }" % sp)
            out.append("%s}" % sp)
        elif k == "regwrite":
            out.append("%s%s.write(%s, %s);" % (sp, s[1], pexpr(s[2]), pexpr(s[3])))
        elif k == "setvalid2":
            out.append("%shdr.h2.setValid();" % sp)
            out += pstmts(s[1], ind)
        elif k == "guard2":
            out.append("%sif (hdr.h2.isValid()) {" % sp)
            out += pstmts(s[1], ind + 1)
            out.append("%s}" % sp)
        elif k == "port":
            out.append("%ssend_to_port((PortId_t)%s);" % (sp, pexpr(s[1])))
        else:
            raise ValueError(k)
    return out


def kconst(t, v):
    return const_text(t, v).strip("()")


def keyset(t, k):
    if k[0] == "dc":
        return "_"
    if k[0] == "exact":
        return kconst(t, k[1])
    if k[0] == "mask":
        return "%s &&& %s" % (kconst(t, k[1]), kconst(t, k[2]))
    if k[0] == "range":
        return "%s .. %s" % (kconst(t, k[1]), kconst(t, k[2]))
    raise ValueError(k)


def program_text(g):
    L = ["#include <core.p4>", "#include <pna.p4>", "", "error { Bad }", ""]
    L.append("header h1_t {")
    L += ["    %s %s;" % (tname(t), n) for n, t in g.h1]
    L.append("}")
    L.append("header h2_t {")
    L += ["    %s %s;" % (tname(t), n) for n, t in g.h2]
    L.append("}")
    L.append("header ho_t {")
    L += ["    %s %s;" % (tname(t), n) for n, t in g.ho]
    L.append("}")
    L.append("struct headers_t { h1_t h1; h2_t h2; ho_t ho; }")
    L.append("struct meta_t {")
    L += ["    %s %s;" % (tname(t), n) for n, t in g.meta]
    L.append("}")
    L.append("")
    for f in g.functions:
        ps = ", ".join("%s %s %s" % (d, tname(t), n) for d, t, n in f["params"])
        L.append("%s %s(%s) {" % (tname(f["rt"]), f["name"], ps))
        L += pstmts(f["body"], 1)
        L.append("}")
    L.append("")
    L.append("parser MainParserImpl(packet_in pkt, out headers_t hdr, inout meta_t meta,")
    L.append("                      in pna_main_parser_input_metadata_t istd) {")
    L.append("    state start {")
    L.append("        pkt.extract(hdr.h1);")
    L += pstmts(g.parser_stmts, 2)
    L.append("        transition select(hdr.h1.sel, %s) {" % g.sel2[1])
    for ks, target in g.cases:
        L.append("            (%s, %s): %s;" % (keyset(bit(8), ks[0]), keyset(g.sel2[0], ks[1]),
                                               target))
    L.append("            default: %s;" % g.sel_default)
    L.append("        }")
    L.append("    }")
    L.append("    state check {")
    L.append("        verify(%s, error.Bad);" % pexpr(g.check_cond))
    L.append("        transition %s;" % g.check_next)
    L.append("    }")
    L.append("    state parse_h2 {")
    L.append("        pkt.extract(hdr.h2);")
    L.append("        transition accept;")
    L.append("    }")
    L.append("}")
    L.append("")
    L.append("control MainControlImpl(inout headers_t hdr, inout meta_t meta,")
    L.append("                        in pna_main_input_metadata_t istd,")
    L.append("                        inout pna_main_output_metadata_t ostd) {")
    for t, n, init in g.ctl_vars:
        L.append("    %s %s = %s;" % (tname(t), n, pexpr(init)))
    for vt, iw, rn in g.registers:
        L.append("    Register<%s, bit<%d>>(%d) %s;" % (tname(vt), iw, 1 << iw, rn))
    for name, a in g.actions.items():
        ps = ", ".join(("%s %s %s" % (d, tname(t), n)).strip() for d, t, n in a["params"])
        L.append("    action %s(%s) {" % (name, ps))
        L += pstmts(a["body"], 2)
        L.append("    }")
    for name, t in g.tables.items():
        L.append("    table %s {" % name)
        L.append("        key = {")
        for i, (e, mk) in enumerate(t["keys"]):
            note = "" if e[0] == "var" else ' @name("k%d")' % i
            L.append("            %s : %s%s;" % (pexpr(e), mk, note))
        L.append("        }")
        L.append("        actions = { %s; }" % "; ".join(t["actions"]))
        if t["entries"]:
            L.append("        const entries = {")
            for ks, a, data in t["entries"]:
                kt = ", ".join(keyset(e[1], k) for (e, _), k in zip(t["keys"], ks))
                if len(ks) > 1:
                    kt = "(" + kt + ")"
                L.append("            %s : %s(%s);" % (kt, a, ", ".join(
                    const_text(pt, v) for (_, pt, _), v in
                    zip(g.actions[a]["params"] if a != "NoAction" else [], data))))
            L.append("        }")
        da, dd = t["default"]
        L.append("        %sdefault_action = %s(%s);" % (t.get("const", ""), da, ", ".join(
            const_text(pt, v) for (_, pt, _), v in
            zip(g.actions[da]["params"] if da != "NoAction" else [], dd))))
        L.append("    }")
    L.append("    apply {")
    L += pstmts(g.apply_body, 2)
    L.append("    }")
    L.append("}")
    L.append("")
    L.append("control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in meta_t meta,")
    L.append("                         in pna_main_output_metadata_t ostd) {")
    L.append("    apply { pkt.emit(hdr.h1); pkt.emit(hdr.h2); pkt.emit(hdr.ho); }")
    L.append("}")
    L.append("")
    L.append("PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;")
    return "\n".join(L) + "\n"


# ---------------------------------------------------------------- reference
class Ref:
    """Evaluation of a generated program as P4_16 defines it."""

    def __init__(self, g):
        self.g = g
        self.fns = {f["name"]: f for f in g.functions}
        self.seen = {}
        self.regs = {}

    def get(self, name):
        return self.env[name.lstrip("!")]

    def put(self, name, t, v):
        self.env[name.lstrip("!")] = canon(t, v)

    def ev(self, e):
        k = e[0]
        t = e[1]
        if k == "const":
            return e[2]
        if k == "var":
            return self.get(e[2])
        if k == "bin":
            op = e[2]
            if op == "&&":
                return self.ev(e[3]) and self.ev(e[4])
            if op == "||":
                return self.ev(e[3]) or self.ev(e[4])
            a = self.ev(e[3])
            b = self.ev(e[4])
            if op in ("==", "!=", "<", ">", "<=", ">="):
                return {"==": a == b, "!=": a != b, "<": a < b, ">": a > b, "<=": a <= b,
                        ">=": a >= b}[op]
            return self.arith(t, op, a, b)
        if k == "shc":
            return self.arith(t, e[2], self.ev(e[3]), e[4])
        if k == "un":
            a = self.ev(e[3])
            if e[2] == "!":
                return not a
            if e[2] == "-":
                return canon(t, -a)
            return canon(t, ~a)
        if k == "cast":
            a = self.ev(e[2])
            st = e[2][1]
            if t[0] == "bool":
                return a == 1
            if st[0] == "bool":
                return int(a)
            return canon(t, ubits(st, a) if t[0] == "bit" else a)
        if k == "slice":
            a = ubits(e[2][1], self.ev(e[2]))
            return (a >> e[4]) & mask(e[3] - e[4] + 1)
        if k == "concat":
            a = self.ev(e[2])
            b = self.ev(e[3])
            w2 = e[3][1][1]
            return canon(t, (ubits(e[2][1], a) << w2) | ubits(e[3][1], b))
        if k == "cond":
            return self.ev(e[3]) if self.ev(e[2]) else self.ev(e[4])
        if k == "divc":
            return canon(t, e[3] // e[4] if e[2] == "/" else e[3] % e[4])
        if k == "call":
            return self.call_fn(self.fns[e[2]], e[3])
        if k == "isvalid":
            return self.valid2
        if k == "perr":
            return self.perr == e[2]
        if k == "iconst":
            return e[2]
        if k == "pslice":
            a = ubits(e[2][1], self.ev(e[2]))
            return (a >> self.ev(e[3])) & mask(e[4])
        if k == "regread":
            i = self.ev(e[3])
            return self.regs.get((e[2], i), canon(t, 0))
        raise ValueError(k)

    def arith(self, t, op, a, b):
        w = t[1]
        if op == "+":
            return canon(t, a + b)
        if op == "-":
            return canon(t, a - b)
        if op == "*":
            return canon(t, a * b)
        if op == "&":
            return canon(t, a & b)
        if op == "|":
            return canon(t, a | b)
        if op == "^":
            return canon(t, a ^ b)
        if op in ("|+|", "|-|"):
            v = a + b if op == "|+|" else a - b
            lo, hi = (0, mask(w)) if t[0] == "bit" else (-(1 << (w - 1)), (1 << (w - 1)) - 1)
            return max(lo, min(hi, v))
        if op == "<<":
            return canon(t, a << b) if b < w else 0
        if op == ">>":
            if b >= w:
                return -1 if (t[0] == "int" and a < 0) else 0
            return a >> b
        raise ValueError(op)

    def read_lv(self, lv):
        if lv[0] == "slice":
            a = ubits(lv[2][1], self.read_lv(lv[2]))
            return (a >> lv[4]) & mask(lv[3] - lv[4] + 1)
        return self.get(lv[2])

    def write_lv(self, lv, v):
        if lv[0] == "slice":
            base = lv[2]
            old = ubits(base[1], self.get(base[2]))
            w = lv[3] - lv[4] + 1
            m = mask(w) << lv[4]
            new = (old & ~m) | ((ubits(lv[1], v) << lv[4]) & m)
            self.put(base[2], base[1], new)
        else:
            self.put(lv[2], lv[1], v)

    def bind(self, params, args):
        """Copy-in: evaluate the arguments left to right."""
        outs = []
        values = []
        for (d, pt, pn), a in zip(params, args):
            if d in ("in", ""):
                values.append(self.ev(a))
            elif d == "inout":
                values.append(self.read_lv(a))
                outs.append((a, pn))
            else:
                values.append(None)
                outs.append((a, pn))
        for (d, pt, pn), v in zip(params, values):
            if v is None:
                self.env[pn] = None
            else:
                self.put(pn, pt, v)
        return outs

    def copy_out(self, outs):
        for a, pn in outs:
            self.write_lv(a, self.env[pn])

    def call_fn(self, f, args):
        outs = self.bind(f["params"], args)
        try:
            self.run(f["body"])
            raise RuntimeError("function without return")
        except ReturnSignal as r:
            value = r.value
        self.copy_out(outs)
        return value

    def call_action(self, name, args=None, data=None):
        a = self.g.actions[name] if name != "NoAction" else {"params": [], "body": []}
        if data is not None:
            for (_, pt, pn), v in zip(a["params"], data):
                self.put(pn, pt, v)
            outs = []
        else:
            outs = self.bind(a["params"], args)
        try:
            self.run(a["body"])
        except ReturnSignal:
            pass
        self.copy_out(outs)

    def run(self, ss):
        for s in ss:
            self.stmt(s)

    def stmt(self, s):
        k = s[0]
        if k == "assign":
            v = self.ev(s[2])
            self.write_lv(s[1], v)
        elif k == "decl":
            self.put(s[2], s[1], self.ev(s[3]))
        elif k == "if":
            self.run(s[2] if self.ev(s[1]) else s[3])
        elif k == "callact":
            self.call_action(s[1], args=s[2])
        elif k == "apply":
            hit, action = self.apply_table(self.g.tables[s[1]])
            mode = s[2]
            if mode == "hit":
                self.run(s[3] if hit else s[4])
            elif mode == "miss":
                self.run(s[4] if hit else s[3])
            elif mode == "switch":
                for labels, body in s[3]:
                    if action in labels:
                        self.run(body)
                        break
                else:
                    if s[4] is not None:
                        self.run(s[4])
        elif k == "exit":
            raise ExitSignal()
        elif k == "return":
            raise ReturnSignal(self.ev(s[1]) if len(s) > 1 else None)
        elif k == "setinvalid":
            self.valid2 = False
        elif k == "setvalid_o":
            self.valido = True
        elif k == "opassign":
            old = self.read_lv(s[1])
            rhs = self.ev(s[3])
            self.write_lv(s[1], self.arith(s[1][1], s[2], old, rhs))
        elif k == "vswitch":
            v = self.ev(s[1])
            for labels, body in s[2]:
                if v in labels:
                    self.run(body)
                    break
            else:
                if s[3] is not None:
                    self.run(s[3])
        elif k == "regwrite":
            i = self.ev(s[2])
            vt = [g[0] for g in self.g.registers if g[2] == s[1]][0]
            self.regs[(s[1], i)] = canon(vt, self.ev(s[3]))
        elif k == "setvalid2":
            self.valid2 = True
            self.run(s[1])
        elif k == "guard2":
            if self.valid2:
                self.run(s[1])
        elif k == "port":
            self.port = self.ev(s[1])
        else:
            raise ValueError(k)

    def apply_table(self, t):
        vals = [self.ev(e) for e, _ in t["keys"]]
        self.seen.setdefault(t["name"], []).append(vals)
        for ks, a, data in t["entries"]:
            ok = True
            for (e, mk), k, v in zip(t["keys"], ks, vals):
                if k[0] == "dc":
                    continue
                if k[0] == "exact":
                    ok = v == k[1]
                elif k[0] == "mask":
                    ok = (ubits(e[1], v) & k[2]) == (k[1] & k[2])
                elif k[0] == "range":
                    ok = k[1] <= v <= k[2]
                if not ok:
                    break
            if ok:
                self.call_action(a, data=data)
                return True, a
        a, data = t["default"]
        self.call_action(a, data=data)
        return False, a

    def packet(self, pkt):
        """Run the program on a packet: (output bytes, port)."""
        g = self.g
        self.env = {}
        self.port = 0
        bits1 = sum(t[1] for _, t in g.h1)
        bits2 = sum(t[1] for _, t in g.h2)
        n1, n2 = bits1 // 8, bits2 // 8
        v = int.from_bytes(pkt[:n1], "big")
        self.unpack("hdr.h1.", g.h1, v)
        pos = n1
        self.valid2 = False
        self.valido = False
        for s in g.parser_stmts:
            self.stmt(s)
        self.valid2 = False
        self.perr = "NoError"
        keys = [self.get("hdr.h1.sel"), self.get(g.sel2[1])]
        state = g.sel_default
        for ks, target in g.cases:
            if all(k[0] == "dc" or (k[0] == "exact" and v == k[1]) or
                   (k[0] == "mask" and (v & k[2]) == (k[1] & k[2])) or
                   (k[0] == "range" and k[1] <= v <= k[2]) for k, v in zip(ks, keys)):
                state = target
                break
        if state == "check":
            if self.ev(g.check_cond):
                state = g.check_next
            else:
                self.perr = "Bad"
                state = "accept"
        if state == "parse_h2":
            if len(pkt) < n1 + n2:
                self.perr = "PacketTooShort"
            else:
                v = int.from_bytes(pkt[n1:n1 + n2], "big")
                self.unpack("hdr.h2.", g.h2, v)
                self.valid2 = True
                pos += n2
        for t, n, init in g.ctl_vars:
            self.put(n, t, self.ev(init))
        try:
            self.run(g.apply_body)
        except (ExitSignal, ReturnSignal):
            pass
        out = self.pack("hdr.h1.", g.h1).to_bytes(n1, "big")
        if self.valid2:
            out += self.pack("hdr.h2.", g.h2).to_bytes(n2, "big")
        if self.valido:
            out += self.pack("hdr.ho.", g.ho).to_bytes(sum(t[1] for _, t in g.ho) // 8, "big")
        return out + pkt[pos:], self.port & mask(32)

    def unpack(self, prefix, fields, v):
        shift = sum(t[1] for _, t in fields)
        for n, t in fields:
            shift -= t[1]
            self.put(prefix + n, t, (v >> shift) & mask(t[1]))

    def pack(self, prefix, fields):
        v = 0
        for n, t in fields:
            v = (v << t[1]) | ubits(t, self.get(prefix + n))
        return v


# ---------------------------------------------------------------- driver
def make_packets(g, rnd, count):
    n1 = sum(t[1] for _, t in g.h1) // 8
    n2 = sum(t[1] for _, t in g.h2) // 8
    pkts = []
    for i in range(count):
        pool = [0, 1, 0xff, 0x80, 0x7f, 2, 3] if i % 2 else list(range(256))
        b = bytearray(rnd.choice(pool) for _ in range(n1 + n2 + 4))
        b[0] = g.sel_value if i % 2 == 0 else rnd.choice([g.sel_value, rnd.randint(0, 255)])
        if i == 3:
            # A packet that ends inside h2.
            b = b[:n1 + rnd.randint(0, n2 - 1)]
        pkts.append(bytes(b))
    return pkts


def build(seed, npackets):
    """The program of a seed, its packets and the expected results."""
    g = Gen(seed).program()
    pkts = make_packets(g, random.Random(seed * 7919 + 1), npackets)
    ref = Ref(g)
    for p in pkts:
        ref.packet(p)
    g.add_hit_entries(ref.seen)
    ref = Ref(g)
    expected = [ref.packet(p) for p in pkts]
    return g, pkts, expected


def compile_and_simulate(qzm, src, out, pkts, extra=(), checker=None):
    """Compile src and run the JSON on the packets: (problem or None, results, command)."""
    cmd = ["timeout", "60", qzm, "-o", out] + list(extra) + ([src] if src else [])
    p = subprocess.run(cmd, capture_output=True, text=True)
    actual = []
    if p.returncode != 0:
        return "compiler exit %d\n%s%s" % (p.returncode, p.stdout, p.stderr), actual, cmd
    if "Compiler Bug" in p.stderr or re.search(r"\berror:|\bbug\b", p.stderr, re.I):
        return "compiler diagnostics with exit 0\n%s" % p.stderr, actual, cmd
    if checker:
        c = subprocess.run([checker, out], capture_output=True, text=True)
        if c.returncode != 0:
            return "checker refuses the JSON\n%s%s" % (c.stdout, c.stderr), actual, cmd
    try:
        with open(out) as f:
            prog = json.load(f)
        sim = veska_sim.Simulator(prog)
        for pk in pkts:
            res = sim.run(pk)
            actual.append((res.packet, res.port))
    except veska_sim.Unsupported as e:
        return "simulator: unsupported: %s" % e, actual, cmd
    except veska_sim.SimError as e:
        return "simulator: NIC error: %s" % e, actual, cmd
    return None, actual, cmd


def run_seed(seed, args):
    g, pkts, expected = build(seed, args.packets)
    text = program_text(g)
    work = tempfile.mkdtemp(prefix="sfuzz%d_" % seed)
    try:
        src = os.path.join(work, "prog.p4")
        out = os.path.join(work, "prog.json")
        pp = os.path.join(work, "pp.p4")
        with open(src, "w") as f:
            f.write(text)
        extra = ["--pp", pp] if args.pp else []
        irjson = os.path.join(work, "ir.json")
        if args.ir_roundtrip:
            extra += ["--toJSON", irjson]
        problem, actual, cmd = compile_and_simulate(args.qzm, src, out, pkts, extra,
                                                    args.checker)
        if problem is None and actual != expected:
            problem = "mismatch"
        if problem is None and args.ir_roundtrip:
            # The IR written by --toJSON, reloaded by --fromJSON, must mean the same.
            out = os.path.join(work, "ir-out.json")
            problem, actual, cmd = compile_and_simulate(args.qzm, None, out, pkts,
                                                        ["--fromJSON", irjson], args.checker)
            if problem is not None:
                problem = "--fromJSON: " + problem
            elif actual != expected:
                problem = "--fromJSON: mismatch"
        if problem is None and args.pp:
            # The program printed back by --pp must mean the same.
            src = pp
            out = os.path.join(work, "pp.json")
            problem, actual, cmd = compile_and_simulate(args.qzm, pp, out, pkts,
                                                        checker=args.checker)
            if problem is not None:
                problem = "--pp output: " + problem
            elif actual != expected:
                problem = "--pp output: mismatch"
        if problem is None:
            return seed, None
        d = os.path.join(args.out, "seed%d" % seed)
        os.makedirs(d, exist_ok=True)
        shutil.copy(src, os.path.join(d, "prog.p4"))
        if os.path.exists(out):
            shutil.copy(out, os.path.join(d, "prog.json"))
        with open(os.path.join(d, "result.txt"), "w") as f:
            f.write("command: %s\n%s\n" % (" ".join(cmd), problem))
            for i, pk in enumerate(pkts):
                f.write("packet %d: %s\n" % (i, pk.hex()))
                f.write("  expected: %s port %d\n" % (expected[i][0].hex(), expected[i][1]))
                if i < len(actual):
                    f.write("  actual:   %s port %d%s\n" % (
                        actual[i][0].hex(), actual[i][1],
                        "" if actual[i] == expected[i] else "   <-- differs"))
        return seed, problem.splitlines()[0]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            seeds += list(range(int(a), int(b) + 1))
        else:
            seeds.append(int(part))
    return seeds


def main(argv=None):
    ap = argparse.ArgumentParser(description="Semantic fuzzer for qzm-pna.")
    ap.add_argument("seeds")
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--qzm", default=os.path.join(root, "build", "qzm-pna"))
    ap.add_argument("--out", default="fuzz-out")
    ap.add_argument("-j", type=int, default=1)
    ap.add_argument("--packets", type=int, default=4)
    ap.add_argument("--pp", action="store_true",
                    help="also compile the program that --pp prints and compare it too")
    ap.add_argument("--print", dest="print_only", action="store_true",
                    help="print the programs and expected results only")
    ap.add_argument("--checker", help="a JSON checker to run on every output "
                    "(such as veska-json-check); exit status 1 counts as a failure")
    ap.add_argument("--big", action="store_true", help="longer and deeper programs")
    ap.add_argument("--ir-roundtrip", action="store_true",
                    help="also reload the IR written by --toJSON with --fromJSON and compare")
    args = ap.parse_args(argv)
    global BIG
    BIG = 3 if args.big else 0
    seeds = parse_seeds(args.seeds)
    if args.print_only:
        for s in seeds:
            g, pkts, expected = build(s, args.packets)
            print(program_text(g))
            for pk, (o, port) in zip(pkts, expected):
                print("// %s -> %s port %d" % (pk.hex(), o.hex(), port))
        return 0
    os.makedirs(args.out, exist_ok=True)
    bad = 0
    with ThreadPoolExecutor(max_workers=args.j) as ex:
        for seed, problem in ex.map(lambda s: run_seed(s, args), seeds):
            if problem:
                bad += 1
                print("seed %d: %s" % (seed, problem), flush=True)
    print("%d seeds, %d failing" % (len(seeds), bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
