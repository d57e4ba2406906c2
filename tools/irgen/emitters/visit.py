"""Child visiting, both forms."""

from emitters.base import Emitter, manual
from model import Field


def _wanted(e):
    return not e.is_interface and not manual(e, "visit_children") and \
        any(f.visited for f in e.fields)


class Visit(Emitter):
    name = "visit"

    def members(self, model, e):
        if not _wanted(e):
            return []
        return ["void visit_children(Visitor& irgen_v, const char* irgen_n) override;",
                "void visit_children(Visitor& irgen_v, const char* irgen_n) const override;"]

    def define(self, model, e, w):
        if not _wanted(e):
            return
        # The children are fetched from memory together, not one by one
        # as each visit reaches them.
        body = "".join("    __builtin_prefetch(%s);\n" % f.name for f in e.fields
                       if f.visited and f.kind == Field.NODEPTR)
        body += "    %s::visit_children(irgen_v, irgen_n);\n" % e.base_entry.name
        for f in e.fields:
            if not f.visited:
                continue
            if f.kind == Field.NODEPTR:
                body += '    irgen_v.visit(%s, "%s");\n' % (f.name, f.name)
            else:
                body += '    %s.visit_children(irgen_v, "%s");\n' % (f.name, f.name)
        for const in ("", " const"):
            w.write("void %s::visit_children(Visitor& irgen_v, const char* irgen_n)%s {\n%s}"
                    % (e.name, const, body))
        w.blank()
