"""Equality (shallow, double dispatch) and equivalence (deep)."""

from emitters.base import Emitter, manual
from model import Field

O = "irgen_o"


def eq_expr(f):
    return "%s == %s.%s" % (f.name, O, f.name)


def equiv_expr(f):
    n = f.name
    if f.kind == Field.NODEPTR:
        return "(%s ? %s.%s && %s->equiv(*%s.%s) : !%s.%s)" % (n, O, n, n, O, n, O, n)
    if f.kind in (Field.CONTAINER, Field.NODEVALUE):
        return "%s.equiv(%s.%s)" % (n, O, n)
    return eq_expr(f)


def _conj(lines):
    return "\n        && ".join(lines)


class Compare(Emitter):
    name = "compare"

    def members(self, model, e):
        if e.is_interface:
            return []
        out = ["bool operator==(const Node& %s) const override;" % O]
        for a in reversed(e.node_ancestors):
            if a.name != "Node":
                out.append("bool operator==(const %s& %s) const override;" % (a.name, O))
        if not manual(e, "operator=="):
            out.append("bool operator==(const %s& %s) const override;" % (e.name, O))
        if not manual(e, "equiv"):
            out.append("bool equiv(const Node& %s) const override;" % O)
        return out

    def define(self, model, e, w):
        if e.is_interface:
            return
        x = e.name
        # Forwarding overloads: ask the other node, through its own class,
        # to compare itself with this class.
        w.write("bool %s::operator==(const Node& %s) const { return %s.operator==(*this); }"
                % (x, O, O))
        for a in reversed(e.node_ancestors):
            if a.name != "Node":
                w.write("bool %s::operator==(const %s& %s) const {\n"
                        "    return static_cast<const Node&>(%s).operator==(*this);\n}"
                        % (x, a.name, O, O))
        b = e.base_entry.name
        if not manual(e, "operator=="):
            terms = ["%s::operator==(static_cast<const %s&>(%s))" % (b, b, O)]
            terms += [eq_expr(f) for f in e.fields if f.in_eq]
            w.write("bool %s::operator==(const %s& %s) const {\n    return %s;\n}"
                    % (x, x, O, _conj(terms)))
        if not manual(e, "equiv"):
            own = [equiv_expr(f) for f in e.fields if f.in_equiv]
            body = "    if (this == &%s_) return true;\n" % O
            if own:
                body += "    if (!%s::equiv(%s_)) return false;\n" % (b, O)
                body += "    const auto& %s = static_cast<const %s&>(%s_);\n" % (O, x, O)
                body += "    return %s;\n" % _conj(own)
            else:
                body += "    return %s::equiv(%s_);\n" % (b, O)
            w.write("bool %s::equiv(const Node& %s_) const {\n%s}" % (x, O, body))
        w.blank()
