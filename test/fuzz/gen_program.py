#!/usr/bin/env python3
"""Writes a random PNA program for the VESKA NIC, the same one for the same
seed: headers and metadata of random widths, a parser with selects on values,
masks and ranges, a control with functions, actions, tables (exact, ternary
and lpm keys, const entries, switches on action_run, hit and miss), counters,
registers and hashes over lists of fields, and a deparser. The programs are meant to compile; what they
exercise is mostly the type checks and the passes between them.
Run by hand: test/fuzz/gen_program.py SEED [--size N] > prog.p4"""
import argparse
import random

WIDTHS = [1, 3, 4, 5, 8, 8, 12, 16, 16, 24, 32, 32, 48, 64]


class Gen:
    def __init__(self, seed, size):
        self.r = random.Random(seed)
        self.size = size
        self.out = []
        self.headers = []      # (instance, type, [(field, width)])
        self.meta = []         # [(field, width)], width 0 = bool
        self.functions = []    # (name, width)
        self.actions = []      # (name, [(param, width)])
        self.counters = []     # (name, index width)
        self.registers = []    # (name, value width, index width)
        self.serenum = None    # (name, width, [members])
        self.enum = None       # (name, [members]) of a plain enum in the metadata
        self.hashes = []       # names of Hash instances
        self.pure = False      # a function body: its parameters only
        self.used_actions = set()

    # --- helpers ---
    def w(self, line=""):
        self.out.append(line)

    def lit(self, width):
        v = self.r.choice([0, 1, 2, self.r.getrandbits(width), (1 << width) - 1])
        v &= (1 << width) - 1
        return f"{width}w{v}" if self.r.random() < 0.6 else f"{width}w0x{v:x}"

    def fields(self, width, writable=False):
        out = [f"meta.{f}" for f, fw in self.meta if fw == width]
        for inst, _, fs in self.headers:
            out += [f"hdr.{inst}.{f}" for f, fw in fs if fw == width]
        return out

    def any_field(self):
        out = [(f"meta.{f}", fw) for f, fw in self.meta if fw]
        for inst, _, fs in self.headers:
            out += [(f"hdr.{inst}.{f}", fw) for f, fw in fs]
        return self.r.choice(out)

    def leaf(self, width, env):
        if self.pure:
            k = self.r.random()
            src, sw = self.r.choice(env)
            if k < 0.5 and sw == width:
                return src
            if k < 0.8:
                return f"((bit<{width}>){src})"
            return self.lit(width)
        choices = self.fields(width) + [n for n, nw in env if nw == width]
        k = self.r.random()
        if choices and k < 0.6:
            return self.r.choice(choices)
        if k < 0.8:
            src, sw = self.any_field()
            if sw > width and self.r.random() < 0.5:
                lo = self.r.randrange(0, sw - width + 1)
                return f"{src}[{lo + width - 1}:{lo}]"
            return f"(bit<{width}>){src}"
        return self.lit(width)

    def expr(self, width, depth, env=()):
        if depth <= 0 or self.r.random() < 0.3:
            return self.leaf(width, env)
        k = self.r.randrange(12)
        a = lambda: self.expr(width, depth - 1, env)
        if k < 5:
            op = self.r.choice(["+", "-", "&", "|", "^", "|+|", "|-|", "*"])
            return f"({a()} {op} {a()})"
        if k == 5:
            return f"(~{a()})"
        if k == 6 and width > 1:
            return f"({a()} {self.r.choice(['<<', '>>'])} {self.r.randrange(1, width)})"
        if k == 7:
            return f"({self.bexpr(depth - 1, env)} ? {a()} : {a()})"
        if k == 8 and width >= 2:
            hi = self.r.randrange(1, width)
            return f"({self.expr(hi, depth - 1, env)} ++ {self.expr(width - hi, depth - 1, env)})"
        if k == 9:
            other = self.r.choice(WIDTHS)
            return f"((bit<{width}>){self.expr(other, depth - 1, env)})"
        if k == 10 and self.functions and not self.pure:
            fs = [f for f, fw in self.functions if fw == width]
            if fs:
                return f"{self.r.choice(fs)}({a()}, {a()})"
        if k == 11 and self.serenum and self.serenum[1] == width:
            name, _, members = self.serenum
            return f"({a()} + (bit<{width}>){name}.{self.r.choice(members)})"
        return self.leaf(width, env)

    def bexpr(self, depth, env=()):
        k = self.r.randrange(8)
        if depth <= 0 or k < 3:
            width = self.r.choice(WIDTHS)
            op = self.r.choice(["==", "!=", "<", ">", "<=", ">="])
            return f"({self.expr(width, depth - 1, env)} {op} {self.expr(width, depth - 1, env)})"
        if k == 3 and self.headers and not self.pure:
            return f"hdr.{self.r.choice(self.headers)[0]}.isValid()"
        if k == 4 and not self.pure:
            bools = [f for f, fw in self.meta if fw == 0]
            if bools:
                return f"meta.{self.r.choice(bools)}"
        if k == 5:
            return f"(!{self.bexpr(depth - 1, env)})"
        op = self.r.choice(["&&", "||"])
        return f"({self.bexpr(depth - 1, env)} {op} {self.bexpr(depth - 1, env)})"

    def assign(self, depth, env=(), targets=None):
        target, width = targets or self.any_field()
        if self.r.random() < 0.15 and width > 2:
            hi = self.r.randrange(1, width)
            lo = self.r.randrange(0, hi)
            return f"{target}[{hi}:{lo}] = {self.expr(hi - lo + 1, depth, env)};"
        if self.r.random() < 0.15:
            op = self.r.choice(["+", "-", "&", "|", "^"])
            return f"{target} {op}= {self.expr(width, depth, env)};"
        return f"{target} = {self.expr(width, depth, env)};"

    # --- declarations ---
    def declare_types(self):
        self.w("#include <core.p4>")
        self.w("#include <pna.p4>")
        self.w()
        self.w("header eth_t { bit<48> dst; bit<48> src; bit<16> type; }")
        self.headers.append(("eth", "eth_t", [("dst", 48), ("src", 48), ("type", 16)]))
        for i in range(1 + self.size // 3):
            fields = []
            total = 0
            for j in range(self.r.randrange(2, 7)):
                width = self.r.choice(WIDTHS)
                fields.append((f"f{j}", width))
                total += width
            if total % 8:
                fields.append(("pad", 8 - total % 8))
            body = " ".join(f"bit<{fw}> {f};" for f, fw in fields)
            self.w(f"header h{i}_t {{ {body} }}")
            self.headers.append((f"h{i}", f"h{i}_t", fields))
        self.w()
        self.w("struct headers_t {")
        for inst, t, _ in self.headers:
            self.w(f"    {t} {inst};")
        self.w("}")
        self.w()
        for j in range(self.r.randrange(3, 8 + self.size)):
            self.meta.append((f"m{j}", self.r.choice(WIDTHS)))
        self.meta.append(("b0", 0))
        self.meta.append(("port", 32))
        # A plain enum field changes what the mid end rebuilds (the enum is
        # lowered), and so what later typings take over.
        if self.r.random() < 0.5:
            self.enum = ("e_t", [f"K{k}" for k in range(self.r.randrange(2, 5))])
            self.w(f"enum e_t {{ {', '.join(self.enum[1])} }}")
            self.w()
        self.w("struct meta_t {")
        for f, fw in self.meta:
            self.w(f"    {'bool' if fw == 0 else f'bit<{fw}>'} {f};")
        if self.enum:
            self.w("    e_t e0;")
        self.w("}")
        self.w()
        if self.r.random() < 0.7:
            width = self.r.choice([8, 16, 32])
            members = [f"E{k}" for k in range(self.r.randrange(2, 5))]
            body = ", ".join(f"{m} = {self.r.getrandbits(width)}" for m in members)
            self.serenum = (f"se{width}_t", width, members)
            self.w(f"enum bit<{width}> se{width}_t {{ {body} }}")
            self.w()
        for i in range(self.r.randrange(0, 3)):
            width = self.r.choice(WIDTHS)
            name = f"fn{i}"
            env = [("a", width), ("b", width)]
            self.w(f"bit<{width}> {name}(in bit<{width}> a, in bit<{width}> b) {{")
            self.pure = True
            self.w(f"    return {self.expr(width, 2, env)};")
            self.pure = False
            self.w("}")
            self.functions.append((name, width))
        self.w()

    def parser(self):
        self.w("parser MainParserImpl(packet_in pkt, out headers_t hdr, inout meta_t meta,")
        self.w("                      in pna_main_parser_input_metadata_t istd) {")
        others = self.headers[1:]
        self.w("    state start {")
        self.w("        pkt.extract(hdr.eth);")
        if not others:
            self.w("        transition accept;")
        else:
            self.w("        transition select(hdr.eth.type) {")
            used = set()
            for k, (inst, _, _) in enumerate(others):
                v = 0x8000 + k
                used.add(v)
                self.w(f"            16w0x{v:x}: parse_{inst};")
            if self.r.random() < 0.5:
                self.w("            16w0x9000 &&& 16w0xff00: parse_" + others[0][0] + ";")
            if self.r.random() < 0.5:
                self.w("            16w0xa000 .. 16w0xa0ff: parse_" + others[-1][0] + ";")
            self.w("            default: accept;")
            self.w("        }")
        self.w("    }")
        for k, (inst, _, fs) in enumerate(others):
            self.w(f"    state parse_{inst} {{")
            self.w(f"        pkt.extract(hdr.{inst});")
            nxt = others[k + 1][0] if k + 1 < len(others) else None
            f, fw = self.r.choice(fs)
            if nxt and self.r.random() < 0.7 and fw >= 2:
                self.w(f"        transition select(hdr.{inst}.{f}) {{")
                self.w(f"            {self.lit(fw)}: parse_{nxt};")
                if self.r.random() < 0.5:
                    self.w(f"            {self.lit(fw)} &&& {self.lit(fw)}: accept;")
                self.w("            default: accept;")
                self.w("        }")
            else:
                self.w("        transition accept;")
            self.w("    }")
        self.w("}")
        self.w()

    def control(self):
        self.w("control MainControlImpl(inout headers_t hdr, inout meta_t meta,")
        self.w("                        in pna_main_input_metadata_t istd,")
        self.w("                        inout pna_main_output_metadata_t ostd) {")
        for i in range(self.r.randrange(0, 3)):
            iw = self.r.choice([4, 8])
            self.w(f"    Counter<bit<32>, bit<{iw}>>({1 << iw}, PNA_CounterType_t.PACKETS) c{i};")
            self.counters.append((f"c{i}", iw))
        for i in range(self.r.randrange(0, 3)):
            iw = self.r.choice([4, 8])
            vw = self.r.choice([8, 16, 32])
            self.w(f"    Register<bit<{vw}>, bit<{iw}>>({1 << iw}) r{i};")
            self.registers.append((f"r{i}", vw, iw))
        for i in range(self.r.randrange(0, 2)):
            self.w(f"    Hash<bit<32>>(PNA_HashAlgorithm_t.CRC32) hs{i};")
            self.hashes.append(f"hs{i}")
        self.w()
        for i in range(2 + self.size):
            params = tuple((f"p{j}", self.r.choice(WIDTHS)) for j in range(self.r.randrange(0, 3)))
            sig = ", ".join(f"bit<{pw}> {p}" for p, pw in params)
            self.w(f"    action a{i}({sig}) {{")
            for p, pw in params:
                target, tw = self.any_field()
                self.w(f"        {target} = (bit<{tw}>)({p} ^ {self.expr(pw, 1)});")
            for _ in range(self.r.randrange(1, 4)):
                self.w("        " + self.assign(2, params))
            if self.enum and self.r.random() < 0.2:
                self.w(f"        meta.e0 = e_t.{self.r.choice(self.enum[1])};")
            if self.hashes and self.r.random() < 0.4:
                # A list of fields, which the mid end turns into a struct.
                data = ", ".join(self.any_field()[0] for _ in range(self.r.randrange(1, 4)))
                self.w(f"        meta.port = {self.r.choice(self.hashes)}.get_hash({{{data}}});")
                if self.r.random() < 0.5:
                    self.w("        " + self.assign(1, params))
            if self.counters and self.r.random() < 0.3:
                c, iw = self.r.choice(self.counters)
                self.w(f"        {c}.count({self.expr(iw, 1, params)});")
            if self.registers and self.r.random() < 0.3:
                reg, vw, iw = self.r.choice(self.registers)
                targets = self.fields(vw)
                if targets and self.r.random() < 0.5:
                    self.w(f"        {self.r.choice(targets)} = {reg}.read({self.expr(iw, 1, params)});")
                else:
                    self.w(f"        {reg}.write({self.expr(iw, 1, params)}, {self.expr(vw, 1, params)});")
            self.w("    }")
            self.actions.append((f"a{i}", params))
        self.w("    action drop() { drop_packet(); }")
        self.w("    action fwd(bit<32> port) { send_to_port((PortId_t)port); }")
        self.actions.append(("fwd", (("port", 32),)))
        self.w()
        tables = []
        for i in range(1 + self.size // 2):
            keys = []
            lpm = False
            for _ in range(self.r.randrange(1, 4)):
                src, sw = self.any_field()
                kind = self.r.choice(["exact", "exact", "ternary", "lpm"])
                # The NIC counts a prefix from the top of the field's bytes:
                # an lpm key of another width takes only some prefixes.
                if kind == "lpm" and (lpm or sw < 2 or sw % 8):
                    kind = "exact"
                # A controller names match fields by their fields: one twice
                # is refused with P4Runtime files.
                if any(k[0] == src for k in keys):
                    continue
                lpm = lpm or kind == "lpm"
                keys.append((src, sw, kind))
            if lpm:
                keys.sort(key=lambda k: k[2] == "lpm")
            acts = self.r.sample(self.actions, self.r.randrange(1, min(4, len(self.actions)) + 1))
            unused = [a for a in self.actions if a not in self.used_actions and a not in acts]
            acts += unused[:2]
            self.used_actions.update(acts)
            self.w(f"    table t{i} {{")
            self.w("        key = {")
            for src, _, kind in keys:
                self.w(f"            {src}: {kind};")
            self.w("        }")
            self.w("        actions = {")
            for a, _ in acts:
                self.w(f"            {a};")
            self.w("            drop;")
            self.w("            NoAction;")
            self.w("        }")
            if self.r.random() < 0.4:
                self.w("        const entries = {")
                for _ in range(self.r.randrange(1, 4)):
                    vals = []
                    for src, sw, kind in keys:
                        if kind == "exact":
                            vals.append(self.lit(sw))
                        elif kind == "ternary":
                            vals.append(f"{self.lit(sw)} &&& {self.lit(sw)}")
                        else:
                            plen = self.r.randrange(0, sw + 1)
                            mask = ((1 << plen) - 1) << (sw - plen)
                            vals.append(f"{sw}w0x{self.r.getrandbits(sw) & mask:x} &&& {sw}w0x{mask:x}")
                    a, params = self.r.choice(acts)
                    args = ", ".join(self.lit(pw) for _, pw in params)
                    key = vals[0] if len(vals) == 1 else "(" + ", ".join(vals) + ")"
                    self.w(f"            {key}: {a}({args});")
                self.w("        }")
            a, params = self.r.choice(acts + [("NoAction", ())])
            args = ", ".join(self.lit(pw) for _, pw in params)
            const = "const " if self.r.random() < 0.5 else ""
            self.w(f"        {const}default_action = {a}({args});")
            self.w(f"        size = {self.r.choice([16, 64, 1024])};")
            self.w("    }")
            tables.append((f"t{i}", acts))
        self.w()
        self.w("    apply {")
        for name, acts in tables:
            self.statement(name, acts, 2)
        for a, params in self.actions:
            if (a, params) not in self.used_actions:
                args = ", ".join(self.expr(pw, 1) for _, pw in params)
                self.w(f"        {a}({args});")
        for c, iw in self.counters:
            self.w(f"        {c}.count({self.expr(iw, 1)});")
        for reg, vw, iw in self.registers:
            target, tw = self.any_field()
            self.w(f"        {target} = (bit<{tw}>){reg}.read({self.expr(iw, 1)});")
        for f, fw in self.functions:
            target, tw = self.any_field()
            self.w(f"        {target} = (bit<{tw}>){f}({self.expr(fw, 1)}, {self.expr(fw, 1)});")
        self.w("    }")
        self.w("}")
        self.w()

    def statement(self, table, acts, indent):
        pad = "    " * indent
        k = self.r.randrange(6)
        if k == 0:
            self.w(f"{pad}switch ({table}.apply().action_run) {{")
            for a, _ in self.r.sample(acts, len(acts)):
                self.w(f"{pad}    {a}: {{ {self.assign(2)} }}")
            self.w(f"{pad}    default: {{ }}")
            self.w(f"{pad}}}")
        elif k == 1:
            self.w(f"{pad}if ({table}.apply().hit) {{")
            self.w(f"{pad}    {self.assign(2)}")
            self.w(f"{pad}}} else {{")
            self.w(f"{pad}    {self.assign(2)}")
            self.w(f"{pad}}}")
        elif k == 2:
            self.w(f"{pad}if ({self.bexpr(2)}) {{")
            self.w(f"{pad}    {table}.apply();")
            self.w(f"{pad}}}")
        elif k == 3:
            width = self.r.choice(WIDTHS)
            self.w(f"{pad}bit<{width}> v_{table} = {self.expr(width, 2)};")
            self.w(f"{pad}{table}.apply();")
            target, tw = self.any_field()
            self.w(f"{pad}{target} = (bit<{tw}>)(v_{table} + {self.expr(width, 1)});")
        else:
            self.w(f"{pad}{self.assign(3)}")
            self.w(f"{pad}{table}.apply();")

    def deparser(self):
        self.w("control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in meta_t meta,")
        self.w("                         in pna_main_output_metadata_t ostd) {")
        self.w("    apply {")
        for inst, _, _ in self.headers:
            self.w(f"        pkt.emit(hdr.{inst});")
        self.w("    }")
        self.w("}")
        self.w()
        self.w("PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;")

    def program(self):
        self.w(f"// generated by test/fuzz/gen_program.py")
        self.declare_types()
        self.parser()
        self.control()
        self.deparser()
        return "\n".join(self.out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("seed", type=int)
    ap.add_argument("--size", type=int, default=4)
    args = ap.parse_args()
    print(Gen(args.seed, args.size).program(), end="")


if __name__ == "__main__":
    main()
