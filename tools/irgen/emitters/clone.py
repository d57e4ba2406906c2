"""Copies of concrete classes."""

from emitters.base import Emitter, manual


def _wanted(e):
    return e.is_concrete and not e.extern and not manual(e, "clone")


class Clone(Emitter):
    name = "clone"

    def members(self, model, e):
        return ["%s* clone() const override;" % e.name] if _wanted(e) else []

    def define(self, model, e, w):
        if _wanted(e):
            w.write("%s* %s::clone() const { return new %s(*this); }" % (e.name, e.name, e.name))
