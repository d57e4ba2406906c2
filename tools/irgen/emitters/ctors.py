"""The field-wise constructors: every field from the root down, in order."""

from emitters.base import Emitter, manual
from model import Field

BY_VALUE = (Field.NODEPTR, Field.SCALAR, Field.OTHERPTR, Field.STRING)


def param(f):
    if f.kind in BY_VALUE:
        return "%s %s" % (f.type, f.name)
    return "const %s& %s" % (f.type, f.name)


def _wanted(e):
    return not e.is_interface and not e.extern and not manual(e, "constructors")


class Ctors(Emitter):
    name = "ctors"

    def _forms(self, e):
        params = [param(f) for f in e.all_fields()]
        return [["Util::SourceInfo srcInfo"] + params, params]

    def members(self, model, e):
        if not _wanted(e):
            return []
        out = []
        for ps in self._forms(e):
            out.append("%s%s(%s);" % ("explicit " if len(ps) == 1 else "", e.name, ", ".join(ps)))
        return out

    def define(self, model, e, w):
        if not _wanted(e):
            return
        inherited = [f.name for f in e.all_fields()[:-len(e.fields) or None]] \
            if e.fields else [f.name for f in e.all_fields()]
        for i, ps in enumerate(self._forms(e)):
            args = (["srcInfo"] if i == 0 else []) + inherited
            inits = ["%s(%s)" % (e.base_entry.name, ", ".join(args))]
            inits += ["%s(%s)" % (f.name, f.name) for f in e.fields]
            w.write("%s::%s(%s)\n    : %s {}" % (e.name, e.name, ", ".join(ps), ", ".join(inits)))
        w.blank()
