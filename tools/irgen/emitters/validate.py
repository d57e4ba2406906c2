"""validate(): the checks of a class's own fields, in declaration order (a
required node pointer must not be null; an indexed vector held by value
checks its name index), then the entry's `validate` block. A class's
validate does not run its base's. Entries that write validate in a
`method` or `decl` block keep theirs."""

import re

from emitters.base import Emitter
from model import Field

_OWN = re.compile(r"\bvalidate\s*\(\s*\)")


def _hand_written(e):
    for b in e.blocks:
        if b.kind == "method" and _OWN.search(b.signature or ""):
            return True
        if b.kind == "decl" and _OWN.search(b.text):
            return True
    return False


def _checks(model, e):
    out = []
    for f in e.fields:
        if f.kind == Field.NODEPTR and not f.optional:
            out.append("    INTERNAL_CHECK_NULL(%s);" % f.name)
        elif f.kind == Field.CONTAINER and f.target.startswith("IndexedVector<"):
            out.append("    %s.validate();" % f.name)
    return out


def _blocks(e):
    return [b for b in e.blocks if b.kind == "validate"]


def _wanted(model, e):
    if e.is_interface or e.extern or _hand_written(e):
        return False
    return bool(_checks(model, e) or _blocks(e))


class Validate(Emitter):
    name = "validate"

    def members(self, model, e):
        return ["void validate() const override;"] if _wanted(model, e) else []

    def define(self, model, e, w):
        if not _wanted(model, e):
            return
        w.write("void %s::validate() const {" % e.name)
        for line in _checks(model, e):
            w.write(line)
        for b in _blocks(e):
            w.verbatim(b.text, b.path, b.line, indent="    ")
        w.write("}")
        w.blank()
