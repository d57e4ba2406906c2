"""Field dumps."""

from emitters.base import Emitter, manual
from model import Field


def _wanted(e):
    return not e.is_interface and not manual(e, "dump_fields") and \
        any(f.dumped for f in e.fields)


class Dump(Emitter):
    name = "dump"

    def members(self, model, e):
        return ["void dump_fields(std::ostream& irgen_out) const override;"] if _wanted(e) else []

    def define(self, model, e, w):
        if not _wanted(e):
            return
        body = "    %s::dump_fields(irgen_out);\n" % e.base_entry.name
        for f in e.fields:
            if not f.dumped:
                continue
            if f.kind == Field.NAME:
                body += '    irgen_out << " %s=";\n    %s.dbprint(irgen_out);\n' % (f.name, f.name)
            elif f.kind == Field.OTHERPTR:
                body += '    irgen_out << " %s=" << static_cast<const void*>(%s);\n' % (
                    f.name, f.name)
            else:
                body += '    irgen_out << " %s=" << %s;\n' % (f.name, f.name)
        w.write("void %s::dump_fields(std::ostream& irgen_out) const {\n%s}" % (e.name, body))
        w.blank()
