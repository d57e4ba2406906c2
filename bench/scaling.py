#!/usr/bin/env python3
"""Times qzm-pna on generated programs of growing size and prints the slope
of time against size, so that a pass whose work grows faster than the
program shows up. The slope is of the CPU time in user mode, which a loaded
machine changes less than the wall-clock time. Run by hand: bench/scaling.py [--qzm build/qzm-pna]
[--base OTHER-QZM] [--sizes 250,500,1000,2000] [--runs 3] [--instructions] [--passes N] [--shape NAME|all]
[--keep DIR] [-- extra qzm-pna options].
Each shape has its own default sizes, N to 8N; --shape all runs every shape
in turn (--shape example compiles the shipped example, one size). Each run
is limited to 8 GB of address space and --timeout seconds, so a blow-up
ends that shape (reported as killed) instead of the machine;
the peak resident memory of each run is printed with its time.
With --passes N it also prints, per size, the N passes that took longest
(time between the pass manager's "invoking" log lines, summed by name)."""
import argparse
import collections
import math
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

HEADER = """#include <core.p4>
#include <pna.p4>

header eth_t {
    bit<48> dst;
    bit<48> src;
    bit<16> type;
}

struct headers_t {
    eth_t eth;
}

struct meta_t {
    bit<32> v;
}

parser MainParserImpl(packet_in pkt, out headers_t hdr, inout meta_t meta,
                      in pna_main_parser_input_metadata_t istd) {
    state start {
        pkt.extract(hdr.eth);
        transition accept;
    }
}

"""

FOOTER = """
control MainDeparserImpl(packet_out pkt, inout headers_t hdr, in meta_t meta,
                         in pna_main_output_metadata_t ostd) {
    apply { pkt.emit(hdr.eth); }
}

PNA_NIC(MainParserImpl(), MainControlImpl(), MainDeparserImpl()) main;
"""

CONTROL_HEAD = ("control MainControlImpl(inout headers_t hdr, inout meta_t meta,\n"
                "                        in pna_main_input_metadata_t istd,\n"
                "                        inout pna_main_output_metadata_t ostd) {\n")


def program_tables(n):
    """A main control with n actions, n tables and n applications."""
    out = [HEADER, CONTROL_HEAD]
    for i in range(n):
        out.append(f"    action a{i}(bit<32> x) {{ meta.v = meta.v + x + {i}; }}\n")
        out.append(f"    table t{i} {{\n"
                   f"        key = {{ hdr.eth.dst : exact; }}\n"
                   f"        actions = {{ a{i}; NoAction; }}\n"
                   f"        default_action = NoAction();\n"
                   f"    }}\n")
    out.append("    apply {\n")
    for i in range(n):
        out.append(f"        if (meta.v != {i}) {{ t{i}.apply(); }}\n")
    out.append("    }\n}\n")
    out.append(FOOTER)
    return "".join(out)


def program_ifs(n):
    """A main control whose apply block is n sequential ifs on meta.v."""
    out = [HEADER, CONTROL_HEAD, "    apply {\n"]
    for i in range(n):
        out.append(f"        if (meta.v == {i}) {{ meta.v = meta.v + {i + 1}; }}\n")
    out.append("    }\n}\n")
    out.append(FOOTER)
    return "".join(out)


def program_elseifs(n):
    """A main control whose apply block is one else-if chain n long."""
    out = [HEADER, CONTROL_HEAD, "    apply {\n        "]
    for i in range(n):
        out.append(f"if (meta.v == {i}) {{ meta.v = meta.v + {i + 1}; }}\n        else ")
    out.append("{ meta.v = 0; }\n    }\n}\n")
    out.append(FOOTER)
    return "".join(out)


# The small PNA program of the other shapes, with room for declarations,
# headers, metadata fields, parser states and the main control's body.
def pna(top="", hdrs="", meta="bit<8> m;", states="state start { transition accept; }",
        control="apply { }", emit=""):
    return ("#include <core.p4>\n#include <pna.p4>\n" + top +
            "\nstruct headers_t { " + hdrs + " }\nstruct meta_t { " + meta + " }\n"
            "parser P(packet_in pkt, out headers_t hdr, inout meta_t meta,\n"
            "         in pna_main_parser_input_metadata_t istd) {\n" + states + "\n}\n"
            "control C(inout headers_t hdr, inout meta_t meta, in pna_main_input_metadata_t istd,\n"
            "          inout pna_main_output_metadata_t ostd) {\n" + control + "\n}\n"
            "control D(packet_out pkt, inout headers_t hdr, in meta_t meta,\n"
            "          in pna_main_output_metadata_t ostd) { apply { " + emit + " } }\n"
            "PNA_NIC(P(), C(), D()) main;\n")


def applied_tables(n, declare):
    """The declarations of tables t0..t(n-1) made by declare(i), and an
    apply block applying each in turn."""
    return ("".join(declare(i) for i in range(n)) +
            "apply {\n" + "".join(f"t{i}.apply();\n" for i in range(n)) + "}")


def program_nic(n):
    """n headers in n parser states, n metadata fields, n tables of two keys and three actions."""
    top = "".join(f"header h{i}_t {{ bit<16> f; bit<16> g; }}\n" for i in range(n))
    hdrs = " ".join(f"h{i}_t h{i};" for i in range(n))
    meta = " ".join(f"bit<32> m{i};" for i in range(n))
    states = "".join(f"state s{i} {{ pkt.extract(hdr.h{i}); transition "
                     f"{'s%d' % (i + 1) if i + 1 < n else 'accept'}; }}\n" for i in range(n))
    states = "state start { transition s0; }\n" + states
    control = applied_tables(n, lambda i: (
        f"action a{i}(bit<32> x) {{ meta.m{i} = x; }}\n"
        f"action b{i}() {{ meta.m{i} = (bit<32>)hdr.h{i}.g; }}\n"
        f"table t{i} {{ key = {{ hdr.h{i}.f : exact; meta.m{(i + 1) % n} : ternary; }}\n"
        f"  actions = {{ a{i}; b{i}; NoAction; }} default_action = NoAction(); }}\n"))
    emit = " ".join(f"pkt.emit(hdr.h{i});" for i in range(n))
    return pna(top=top, hdrs=hdrs, meta=meta, states=states, control=control, emit=emit)


def program_headers(n):
    """n headers, each extracted in its own parser state and emitted."""
    top = "".join(f"header h{i}_t {{ bit<16> f; }}\n" for i in range(n))
    hdrs = " ".join(f"h{i}_t h{i};" for i in range(n))
    states = "state start { transition s0; }\n" + "".join(
        f"state s{i} {{ pkt.extract(hdr.h{i}); transition select(hdr.h{i}.f) {{ "
        f"0: accept; default: {'s%d' % (i + 1) if i + 1 < n else 'accept'}; }} }}\n"
        for i in range(n))
    emit = " ".join(f"pkt.emit(hdr.h{i});" for i in range(n))
    return pna(top=top, hdrs=hdrs, states=states, emit=emit)


def program_metadata(n):
    """n metadata fields, each written and read by one statement."""
    meta = " ".join(f"bit<32> m{i};" for i in range(n))
    body = "".join(f"meta.m{i} = meta.m{(i + 1) % n} + {i};\n" for i in range(n))
    return pna(meta=meta, control="apply {\n" + body + "}")


def program_keys(n):
    """n tables with four keys and two actions each, applied in turn."""
    meta = "bit<32> a; bit<32> b; bit<16> c; bit<8> d;"
    return pna(meta=meta, control=applied_tables(n, lambda i: (
        f"action set{i}(bit<32> x) {{ meta.a = x; meta.b = meta.b + {i}; }}\n"
        f"table t{i} {{ key = {{ meta.a : exact; meta.b : ternary; meta.c : lpm;"
        f" meta.d : exact; }}\n  actions = {{ set{i}; NoAction; }}"
        f" default_action = NoAction(); }}\n")))


def program_nested(n):
    """if statements nested n deep."""
    return pna(control="apply { " + "".join("if (meta.m == %d) { " % (i % 256) for i in range(n)) +
               "meta.m = 0;" + " }" * n + " }")


def program_stack(n):
    """A local header stack of n elements used in three statements."""
    return pna(top="header h_t { bit<8> a; }",
               control="apply { h_t[%d] s; s[1].setValid(); s[1].a = 1; meta.m = s[1].a; }" % n)


def program_pstack(n):
    """A header stack of n elements filled by a parser loop, used in the control and emitted."""
    return pna(top="header vlan_t { bit<3> pcp; bit<1> dei; bit<12> vid; bit<16> tpid; }",
               hdrs="vlan_t[%d] vlan;" % n,
               states="state start { transition parse_vlan; }\n"
                      "state parse_vlan { pkt.extract(hdr.vlan.next);\n"
                      "  transition select(hdr.vlan.last.tpid) { 0x8100: parse_vlan;"
                      " default: accept; } }",
               control="apply { if (hdr.vlan[0].isValid()) {"
                       " meta.m = (bit<8>)hdr.vlan[0].vid; hdr.vlan[0].pcp = 1; } }",
               emit="pkt.emit(hdr.vlan);")


def program_structcopy(n):
    """A struct of n fields copied as a whole, and back under an if."""
    top = "struct s_t { " + " ".join(f"bit<8> f{i};" for i in range(n)) + " }\n"
    return pna(top=top, meta="s_t a; s_t b; bit<8> m;", control=(
        "apply { meta.a = meta.b; if (meta.m == 1) { meta.b = meta.a; meta.b.f0 = 1; }"
        f" meta.m = meta.b.f{n - 1}; }}"))


def program_subcontrols(n):
    """n controls, each instantiating and applying the one before."""
    top = "struct v_t { bit<32> v; }\ncontrol S0(inout v_t m) { apply { m.v = m.v + 1; } }\n"
    top += "".join(f"control S{i}(inout v_t m) {{ S{i - 1}() s; apply {{ s.apply(m);"
                   f" m.v = m.v + {i}; }} }}\n" for i in range(1, n))
    return pna(top=top, meta="v_t w;", control=f"S{n - 1}() s; apply {{ s.apply(meta.w); }}")


def program_subparsers(n):
    """n parsers, each instantiating and applying the one before."""
    top = ("struct v_t { bit<32> v; }\n"
           "parser Q0(packet_in p, inout v_t m) {"
           " state start { m.v = m.v + 1; transition accept; } }\n")
    top += "".join(f"parser Q{i}(packet_in p, inout v_t m) {{ Q{i - 1}() q; state start {{"
                   f" q.apply(p, m); m.v = m.v + {i}; transition accept; }} }}\n"
                   for i in range(1, n))
    return pna(top=top, meta="v_t w;",
               states=f"Q{n - 1}() q; state start {{ q.apply(pkt, meta.w); transition accept; }}")


def program_listassign(n):
    """A header of n fields assigned a list of n literals, one per line."""
    fields = " ".join(f"bit<8> f{i};" for i in range(n))
    values = ",\n".join(str(i % 256) for i in range(n))
    return pna(top=f"header big_t {{ {fields} }}\n", hdrs="big_t b;",
               states="state start { pkt.extract(hdr.b); transition accept; }",
               control=f"apply {{ hdr.b = {{\n{values} }}; }}", emit="pkt.emit(hdr.b);")


def program_switchcases(n):
    """A table of n actions and a switch on its action_run with a case per action."""
    actions = "".join(f"action a{i}() {{ meta.m = {i % 256}; }}\n" for i in range(n))
    names = " ".join(f"a{i};" for i in range(n))
    cases = " ".join(f"a{i}: {{ meta.m = meta.m + 1; }}" for i in range(n))
    table = f"table t {{ key = {{ meta.m : exact; }} actions = {{ {names} }} }}\n"
    return pna(control=actions + table +
               f"apply {{ switch (t.apply().action_run) {{ {cases} }} }}")


def program_enumcases(n):
    """A switch over an enum of n members with a case per member."""
    members = ", ".join(f"M{i}" for i in range(n))
    cases = " ".join(f"E.M{i}: {{ meta.m = {i % 256}; }}" for i in range(n))
    return pna(top=f"enum E {{ {members} }}\n", meta="bit<8> m; E e;",
               control=f"apply {{ switch (meta.e) {{ {cases} }} }}")


def program_p14fields(n):
    """P4_14: one action of n primitives over a metadata header of n fields."""
    fields = " ".join(f"f{i} : 32;" for i in range(n))
    body = " ".join(f"add(m.f{i}, m.f{(i + 1) % n}, v);" for i in range(n))
    return (f"header_type m_t {{ fields {{ {fields} }} }}\nmetadata m_t m;\n"
            "parser start { return ingress; }\n"
            f"action a(v) {{ {body} }}\n"
            "table t { reads { m.f0 : exact; } actions { a; } }\n"
            "control ingress { apply(t); }\n")


def program_push(n):
    """P4_14: a stack of n headers and one push of n / 2."""
    return ("header_type h_t { fields { a : 8; } }\nheader h_t s[%d];\n"
            "parser start { extract(s[0]); return ingress; }\n"
            "action a1() { push(s, %d); }\ntable t1 { actions { a1; } }\n"
            "control ingress { apply(t1); }\n" % (n, n // 2))


def program_tuples(n):
    """A tuple type nested n deep."""
    return pna(top="typedef " + "tuple<" * n + "bit<8>" + ">" * n + " T;")


def program_listnest(n):
    """A constant of a tuple type nested n deep, initialised by lists nested n deep."""
    return pna(top="const " + "tuple<" * n + "bit<8>" + ">" * n + " k = " +
               "{" * n + "1" + "}" * n + ";")


def program_structnest(n):
    """n struct types, each holding the previous one, and a metadata field of the last."""
    top = "struct s0_t { bit<8> f; }\n" + "".join(
        f"struct s{i}_t {{ s{i - 1}_t f; }}\n" for i in range(1, n))
    return pna(top=top, meta=f"s{n - 1}_t m;")


def program_chain(n):
    """n functions, each calling the previous one."""
    top = "bit<8> f0(in bit<8> x) { return x; }\n" + "".join(
        f"bit<8> f{i}(in bit<8> x) {{ return f{i - 1}(x) + 1; }}\n" for i in range(1, n))
    return pna(top=top, control="apply { meta.m = f%d(meta.m); }" % (n - 1))


def program_actions(n):
    """n actions, each calling the previous one; the last is a table's."""
    control = ("action a0() { meta.m = meta.m + 1; }\n" +
               "".join(f"action a{i}() {{ a{i - 1}(); meta.m = meta.m + 1; }}\n"
                       for i in range(1, n)) +
               "table t { key = { meta.m : exact; } actions = { a%d; } }\n"
               "apply { t.apply(); }" % (n - 1))
    return pna(control=control)


def program_fields(n):
    """One header with n fields, extracted and emitted."""
    top = "header big_t { " + " ".join(f"bit<8> f{i};" for i in range(n)) + " }"
    return pna(top=top, hdrs="big_t b;",
               states="state start { pkt.extract(hdr.b); transition accept; }",
               control="apply { meta.m = hdr.b.f%d; }" % (n - 1), emit="pkt.emit(hdr.b);")


def program_entries(n):
    """One table with n const entries."""
    entries = "".join(f"  ({i}, {i % 7}) : set({i});\n" for i in range(n))
    control = ("action set(bit<32> x) { meta.a = x; }\n"
               "table t { key = { meta.a : exact; meta.b : exact; }\n"
               "  actions = { set; NoAction; } default_action = NoAction();\n"
               f"  size = {n};\n  const entries = {{\n{entries}  }}\n}}\napply {{ t.apply(); }}")
    return pna(meta="bit<32> a; bit<32> b;", control=control)


def program_parens(n):
    """One annotation whose body is n nested parentheses."""
    return pna(top="@foo(" + "(" * n + ")" * n + ") const bit<8> x = 1;",
               control="apply { meta.m = x; }")


def program_tokens(n):
    """A block comment, an identifier and a string of n characters each."""
    name = "k" * n
    return pna(top="/*" + "c" * n + "*/\n" +
               f'@name("{"s" * n}") const bit<8> {name} = 1;',
               control=f"apply {{ meta.m = {name}; }}")


def program_conditions(n):
    """An if whose condition is n comparisons joined by &&."""
    condition = " && ".join(f"meta.v != {i}" for i in range(n))
    return "".join([HEADER, CONTROL_HEAD, "    apply {\n",
                    f"        if ({condition}) {{ meta.v = 1; }}\n", "    }\n}\n", FOOTER])


def program_xors(n):
    """One assignment of n xors, each of a sum of meta.v."""
    value = "meta.v" + "".join(f" ^ (meta.v + {i})" for i in range(n))
    return "".join([HEADER, CONTROL_HEAD, "    apply {\n", f"        meta.v = {value};\n",
                    "    }\n}\n", FOOTER])


def program_params(n):
    """An action with n parameters, all added in one expression, and its table."""
    params = ", ".join(f"bit<32> p{i}" for i in range(n))
    total = " + ".join(f"p{i}" for i in range(n))
    return "".join([HEADER, CONTROL_HEAD, f"    action a({params}) {{ meta.v = {total}; }}\n",
                    "    table t { key = { meta.v : exact; } actions = { a; } }\n",
                    "    apply { t.apply(); }\n}\n", FOOTER])


def program_calls(n):
    """One assignment of a function called on its own result n deep."""
    value = "meta.v"
    for _ in range(n):
        value = f"f({value})"
    return "".join([HEADER, "bit<32> f(in bit<32> x) { return x + 1; }\n\n", CONTROL_HEAD,
                    "    apply {\n", f"        meta.v = {value};\n", "    }\n}\n", FOOTER])


def program_switches(n):
    """n tables, each applied in a switch case of the one before."""
    out = [HEADER, CONTROL_HEAD,
           "    action a() { meta.v = meta.v + 1; }\n    action b() { meta.v = meta.v + 2; }\n"]
    for i in range(n):
        out.append(f"    table t{i} {{ key = {{ meta.v : exact; }} actions = {{ a; b; }} "
                   "default_action = a(); }\n")
    out.append("    apply {\n")
    for i in range(n):
        out.append(f"        switch (t{i}.apply().action_run) {{ a: {{\n")
    out.append("        meta.v = 7;\n" + "        } b: { meta.v = 9; } }\n" * n)
    out.append("    }\n}\n")
    out.append(FOOTER)
    return "".join(out)


def program_ternaries(n):
    """One assignment of n conditional expressions, each nested in the else branch of the one before."""
    value = "meta.v"
    for i in range(n):
        value = f"(meta.v == {i} ? {i} : {value})"
    return "".join([HEADER, CONTROL_HEAD, "    apply {\n", f"        meta.v = {value};\n",
                    "    }\n}\n", FOOTER])


def program_choices(n):
    """n assignments one after the other, each of a conditional expression."""
    body = "".join(f"        meta.v = (meta.v == {i} ? {i} : meta.v + 1);\n" for i in range(n))
    return "".join([HEADER, CONTROL_HEAD, "    apply {\n", body, "    }\n}\n", FOOTER])


def program_exits(n):
    """n ifs one after the other, each leaving the control when taken."""
    body = "".join(f"        if (meta.v == {i}) {{ meta.v = {i}; exit; }}\n"
                   f"        meta.v = meta.v + {i};\n" for i in range(n))
    return "".join([HEADER, CONTROL_HEAD, "    apply {\n", body, "    }\n}\n", FOOTER])


def program_effects(n):
    """One assignment of a call with a side effect followed by n xors."""
    value = "rand.read()" + "".join(f" ^ (meta.v + {i})" for i in range(n))
    head = CONTROL_HEAD + "    Random<bit<32>>(0, 1023) rand;\n"
    return "".join([HEADER, head, "    apply {\n", f"        meta.v = {value};\n",
                    "    }\n}\n", FOOTER])


def program_tail(n):
    """n parser states, each writing a metadata field and able to skip to a tail of n states reading them."""
    meta = " ".join(f"bit<8> m{i};" for i in range(n))
    states = "state start { pkt.extract(hdr.h); transition s0; }\n" + "".join(
        f"state s{i} {{ meta.m{i} = hdr.h.f + {i % 256}; transition select(meta.m{i}) {{ "
        f"0: {'s%d' % (i + 1) if i + 1 < n else 'u0'}; default: u0; }} }}\n" for i in range(n))
    states += "".join(f"state u{i} {{ hdr.h.f = hdr.h.f + meta.m{i}; transition select(hdr.h.f) {{ "
                      f"1: accept; default: {'u%d' % (i + 1) if i + 1 < n else 'accept'}; }} }}\n"
                      for i in range(n))
    return pna(top="header h_t { bit<8> f; }", hdrs="h_t h;", meta=meta, states=states,
               emit="pkt.emit(hdr.h);")


def program_parsernested(n):
    """if statements nested n deep in a parser state."""
    body = "".join(f"if (meta.v != {i}) {{ meta.v = meta.v + 1; " for i in range(n)) + "}" * n
    return pna(meta="bit<32> v;", states=f"state start {{ {body} transition accept; }}")


def program_actionelseifs(n):
    """An action whose body is one else-if chain n long, and its table."""
    body = "".join(f"if (meta.v == {i}) {{ meta.v = x + {i}; }} else " for i in range(n))
    return pna(meta="bit<32> v;", control=(
        f"action a(bit<32> x) {{ {body}{{ meta.v = 0; }} }}\n"
        "table t { key = { meta.v : exact; } actions = { a; } }\napply { t.apply(); }"))


def program_structnestcopy(n):
    """n struct types, each holding the previous one, and a copy of the last as a whole."""
    top = "struct s0_t { bit<8> f; bit<8> g; }\n" + "".join(
        f"struct s{i}_t {{ s{i - 1}_t f; bit<8> g; }}\n" for i in range(1, n))
    return pna(top=top, meta=f"s{n - 1}_t a; s{n - 1}_t b; bit<8> m;",
               control="apply { meta.a = meta.b; meta.m = meta.a" + ".f" * n + "; }")


def program_unions(n):
    """A header union of n members, each extracted in its own parser state chosen by a tag."""
    top = "".join(f"header u{i}_t {{ bit<16> f; }}\n" for i in range(n))
    top += "header tag_t { bit<16> k; }\nheader_union U { " + " ".join(
        f"u{i}_t u{i};" for i in range(n)) + " }\n"
    states = ("state start { pkt.extract(hdr.t); transition select(hdr.t.k) { " +
              " ".join(f"{i}: p{i};" for i in range(n)) + " default: accept; } }\n" +
              "".join(f"state p{i} {{ pkt.extract(hdr.u.u{i}); transition accept; }}\n"
                      for i in range(n)))
    return pna(top=top, hdrs="tag_t t; U u;", states=states,
               control="apply { if (hdr.u.u0.isValid()) { meta.m = (bit<8>)hdr.u.u0.f; } }",
               emit="pkt.emit(hdr.t); pkt.emit(hdr.u);")


def program_literal(n):
    """A literal of n digits assigned to an 8-bit field, so that its warning writes it out."""
    digits = "".join(str((i * 7 + 3) % 10) for i in range(n))
    return pna(control=f"apply {{ meta.m = {digits}; }}")


def program_example(n):
    """The shipped example (examples/l2l3_forward.p4), whatever the size."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples",
                        "l2l3_forward.p4")
    with open(path) as f:
        return f.read()


# Each shape: its generator, its default sizes (N to 8N), and the options
# it needs.
SHAPES = {
    "tables": (program_tables, "250,500,1000,2000", []),
    "ifs": (program_ifs, "250,500,1000,2000", []),
    "elseifs": (program_elseifs, "250,500,1000,2000", []),
    "nic": (program_nic, "125,250,500,1000", []),
    "headers": (program_headers, "250,500,1000,2000", []),
    "metadata": (program_metadata, "500,1000,2000,4000", []),
    "keys": (program_keys, "250,500,1000,2000", []),
    "nested": (program_nested, "500,1000,2000,4000", []),
    "stack": (program_stack, "1250,2500,5000,10000", []),
    "pstack": (program_pstack, "1024,2048,4096,8192", []),
    "push": (program_push, "500,1000,2000,4000", ["--std", "p4-14"]),
    "tuples": (program_tuples, "100,200,400,800", []),
    "listnest": (program_listnest, "500,1000,2000,4000", []),
    "structnest": (program_structnest, "1250,2500,5000,10000", []),
    "chain": (program_chain, "50,100,200,400", []),
    "actions": (program_actions, "100,200,400,800", []),
    "fields": (program_fields, "12500,25000,50000,100000", []),
    "entries": (program_entries, "1250,2500,5000,10000", []),
    "parens": (program_parens, "2000,4000,8000,16000", []),
    "tokens": (program_tokens, "131072,262144,524288,1048576", []),
    # The pipeline description of a deep expression grows with the square of
    # its depth (each level is indented further): the sizes stay where
    # writing it does not outweigh the compiler.
    "conditions": (program_conditions, "250,500,1000,2000", []),
    "xors": (program_xors, "250,500,1000,2000", []),
    "params": (program_params, "250,500,1000,2000", []),
    "calls": (program_calls, "250,500,1000,2000", []),
    "switches": (program_switches, "125,250,500,1000", []),
    "ternaries": (program_ternaries, "250,500,1000,2000", []),
    "choices": (program_choices, "500,1000,2000,4000", []),
    "exits": (program_exits, "500,1000,2000,4000", []),
    "effects": (program_effects, "250,500,1000,2000", []),
    "structcopy": (program_structcopy, "1024,2048,4096,8192", []),
    "subcontrols": (program_subcontrols, "32,64,128,256", []),
    "subparsers": (program_subparsers, "32,64,128,256", []),
    "listassign": (program_listassign, "4096,8192,16384,32768", []),
    "switchcases": (program_switchcases, "500,1000,2000,4000", []),
    "enumcases": (program_enumcases, "2500,5000,10000,20000", []),
    "p14fields": (program_p14fields, "512,1024,2048,4096", ["--std", "p4-14"]),
    "tail": (program_tail, "125,250,500,1000", []),
    # A parser state is split one level of nesting per round, and every
    # round goes over the whole program.
    "parsernested": (program_parsernested, "125,250,500,1000", []),
    # Each assignment of the action becomes a conditional expression over
    # every condition before it: the pipeline description grows with the
    # square of the chain.
    "actionelseifs": (program_actionelseifs, "32,64,128,256", []),
    # Struct copies are split one level per round, over the whole program.
    "structnestcopy": (program_structnestcopy, "125,250,500,1000", []),
    # Each extract of a member makes the other members invalid: the parser
    # keeps track of which may be valid.
    "unions": (program_unions, "125,250,500,1000", []),
    # Writing a number in decimal divides it once per word of digits: the
    # time grows with the square of its length. A small program can make
    # such a number (a constant squared over and over) and warn about it.
    "literal": (program_literal, "40000,80000,160000,320000", []),
    # Not a scaling shape: a small program's time is mostly start-up and the
    # include files.
    "example": (program_example, "1", []),
}

LIMIT = 8_000_000 * 1024


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))


def run_once(cmd, timeout):
    """Wall-clock seconds, CPU seconds in user mode, peak resident memory in
    MB, and the failure (or None) of one run."""
    with tempfile.TemporaryFile(mode="w+") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=err, text=True,
                                preexec_fn=limit_memory)
        # wait4 gives this child's own peak memory, not the largest of all.
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.perf_counter() - start > timeout:
                proc.kill()
                os.wait4(proc.pid, 0)
                proc.returncode = -9
                return time.perf_counter() - start, (0, 0), 0, f"killed after {timeout} s"
            time.sleep(0.005)
        secs = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        err.seek(0)
        text = err.read()
    rss = usage.ru_maxrss // 1024
    failure = None
    expected = "--std" in cmd and proc.returncode == 1 and "Compiler Bug" not in text
    if proc.returncode != 0 and not expected:
        failure = f"status {proc.returncode}: {text[-2000:]}"
    return secs, (usage.ru_utime, usage.ru_stime), rss, failure


def count_instructions(cmd, timeout):
    """The instructions one run executes, counted by callgrind, and the
    failure (or None). Some fifty times slower than a plain run, but the
    count is the same on a loaded machine as on a quiet one, and it leaves
    out what the caches and the memory add to the time."""
    def limits():
        # A smaller stack makes the compiler start itself again, and the
        # count would miss that second process.
        resource.setrlimit(resource.RLIMIT_STACK, (1 << 30, 1 << 30))
    try:
        proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                               *cmd], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True, timeout=timeout, preexec_fn=limits)
    except subprocess.TimeoutExpired:
        return 0, f"killed after {timeout} s"
    expected = "--std" in cmd and proc.returncode == 1 and "Compiler Bug" not in proc.stderr
    found = re.search(r"Collected : (\d+)", proc.stderr)
    if (proc.returncode != 0 and not expected) or not found:
        return 0, f"status {proc.returncode}: {proc.stderr[-2000:]}"
    return int(found.group(1)), None


def cpu_seconds(pid):
    """The user-mode CPU time a running process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) / os.sysconf("SC_CLK_TCK")


def pass_times(qzm, extra, path):
    """CPU seconds per pass name, read at each of the pass manager's log
    lines: the time up to the next line goes to the pass just invoked. CPU
    time, not wall-clock time, so that a loaded machine does not blur it."""
    totals = collections.Counter()
    proc = subprocess.Popen([qzm, "-T", "pass_manager:1", *extra, path],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            preexec_fn=limit_memory)
    current, since = None, 0.0
    for line in proc.stderr:
        if " invoking " not in line:
            continue
        try:
            now = cpu_seconds(proc.pid)
        except OSError:
            break
        if current is not None:
            totals[current] += now - since
        current, since = line.split(" invoking ", 1)[1].strip(), now
    *_, usage = os.wait4(proc.pid, 0)
    proc.returncode = 0
    if current is not None:
        totals[current] += usage.ru_utime - since
    return totals


def slope(points):
    """Slope of log(time) against log(size): about 1 for linear work."""
    xs = [math.log(n) for n, _ in points]
    ys = [math.log(max(t, 1e-6)) for _, t in points]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def run_shape(args, shape, tmp):
    generate, default_sizes, options = SHAPES[shape]
    sizes = [int(s) for s in (args.sizes or default_sizes).split(",")]
    # The pipeline description is written, as a user's compile does.
    extra = [*options, "-o", os.path.join(tmp, "out.json"), *args.extra]
    binaries = [args.qzm] + ([args.base] if args.base else [])
    print(f"shape {shape}: {generate.__doc__.split(chr(10))[0]}", flush=True)
    paths = {}
    for n in sizes:
        paths[n] = os.path.join(tmp, f"{shape}{n}.p4")
        with open(paths[n], "w") as f:
            f.write(generate(n))
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            with open(os.path.join(args.keep, f"{shape}{n}.p4"), "w") as f:
                f.write(generate(n))
    # Runs go round the sizes (and the binaries) rather than repeating one
    # size: a machine whose speed drifts during the measurement then slows
    # every size alike instead of bending the slope, and two binaries never
    # run at once, so neither takes the other's share of the caches.
    best = {(b, n): [math.inf, math.inf, 0, math.inf] for b in range(len(binaries)) for n in sizes}
    failed = {}
    for _ in range(1 if args.instructions else args.runs):
        for n in sizes:
            for b, qzm in enumerate(binaries):
                if b in failed:
                    continue
                if args.instructions:
                    count, failure = count_instructions([qzm, *extra, paths[n]], args.timeout)
                    secs, user, system, rss = 0, count / 1e9, 0, 0
                else:
                    secs, (user, system), rss, failure = run_once([qzm, *extra, paths[n]],
                                                                  args.timeout)
                if failure:
                    if "killed" not in failure and "status -" not in failure and \
                            "bad_alloc" not in failure:
                        sys.exit(f"{qzm} failed on {shape} size {n}: {failure}")
                    failed[b] = n
                    best[(b, n)] = failure
                    continue
                record = best[(b, n)]
                record[:] = [min(record[0], secs), min(record[1], user), max(record[2], rss),
                             min(record[3], system)]
    for b, qzm in enumerate(binaries):
        if args.base:
            print(f"{'base' if b else 'new'}: {qzm}", flush=True)
        points = []
        for n in sizes:
            record = best[(b, n)]
            if isinstance(record, str):
                print(f"size {n:6d}: {record}", flush=True)
                print(f"log-log slope: n/a ({shape} killed at size {n})\n", flush=True)
                break
            wall, cpu, peak, system = record
            points.append((n, cpu))
            if args.instructions:
                print(f"size {n:6d}: {cpu:8.3f} G instructions", flush=True)
            else:
                print(f"size {n:6d}: {cpu:8.3f} s CPU {system:7.3f} s system "
                      f"{wall:8.3f} s wall {peak:6d} MB", flush=True)
            if args.passes:
                totals = pass_times(qzm, extra, paths[n])
                for name, secs in totals.most_common(args.passes):
                    print(f"    {secs:8.3f} s  {name}")
        else:
            if len(points) > 1:
                measure = "instructions" if args.instructions else "CPU time"
                print(f"log-log slope of {measure}: {slope(points):.2f} (1.0 is linear)\n",
                      flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--qzm", default=os.path.join(os.path.dirname(__file__), "..", "build", "qzm-pna"))
    ap.add_argument("--sizes", help="comma-separated sizes (default: the shape's own)")
    ap.add_argument("--base", metavar="QZM",
                    help="also time this binary, run by run in turn with --qzm, and print "
                         "its figures after those of --qzm")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--instructions", action="store_true",
                    help="count the instructions of one run per size under callgrind "
                         "instead of timing runs: slow, but the same on a loaded machine")
    ap.add_argument("--passes", type=int, default=0,
                    help="print the N slowest passes per size")
    ap.add_argument("--shape", choices=sorted(SHAPES) + ["all"], default="tables",
                    help="tables (default): n tables applied under ifs; "
                         "ifs: n sequential ifs; elseifs: one else-if chain of n; "
                         "all: every shape; the others are described in their output")
    ap.add_argument("--timeout", type=float, default=300,
                    help="seconds after which a run is killed")
    ap.add_argument("--keep", metavar="DIR",
                    help="also write the generated programs into DIR")
    ap.add_argument("extra", nargs="*")
    args = ap.parse_args()
    shapes = list(SHAPES) if args.shape == "all" else [args.shape]
    with tempfile.TemporaryDirectory() as tmp:
        for shape in shapes:
            run_shape(args, shape, tmp)


if __name__ == "__main__":
    main()
