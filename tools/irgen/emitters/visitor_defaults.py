"""The default handlers of the three visitor kinds for each node class.

Each default hands the node on, unchanged, to the handler of the same kind
for the class's node base, so that a pass's handler for a base class sees
every class below it that it does not handle itself. (The defaults of the
vector instances, whose rule does not depend on the .def files, are written
by hand over the X-macro list of vectors.)
"""

from emitters.base import Emitter

_KINDS = [
    ("Inspector", [
        ("bool", "preorder", "const %s* n", "return preorder(static_cast<const %s*>(n));"),
        ("void", "postorder", "const %s* n", "postorder(static_cast<const %s*>(n));"),
        ("void", "revisit", "const %s* n", "revisit(static_cast<const %s*>(n));"),
        ("void", "loop_revisit", "const %s* n", "loop_revisit(static_cast<const %s*>(n));"),
    ]),
    ("Modifier", [
        ("bool", "preorder", "%s* n", "return preorder(static_cast<%s*>(n));"),
        ("void", "postorder", "%s* n", "postorder(static_cast<%s*>(n));"),
        ("void", "revisit", "const %s* n, const %s* r",
         "revisit(static_cast<const %s*>(n), static_cast<const %s*>(r));"),
        ("void", "loop_revisit", "const %s* n", "loop_revisit(static_cast<const %s*>(n));"),
    ]),
    ("Transform", [
        ("const IR::Node*", "preorder", "%s* n", "return preorder(static_cast<%s*>(n));"),
        ("const IR::Node*", "postorder", "%s* n", "return postorder(static_cast<%s*>(n));"),
        ("void", "revisit", "const %s* n, const IR::Node* r",
         "revisit(static_cast<const %s*>(n), r);"),
        ("void", "loop_revisit", "const %s* n", "loop_revisit(static_cast<const %s*>(n));"),
    ]),
]


def definitions(cls, parent):
    """The twelve defaults for `cls` (spelled from namespace P4) over `parent`."""
    out = []
    for kind, handlers in _KINDS:
        for r, h, params, call in handlers:
            n = params.count("%s")
            out.append("%s %s::%s(%s) {\n    %s\n}"
                       % (r, kind, h, params % ((cls,) * n), call % ((parent,) * call.count("%s"))))
    return out


class VisitorDefaults(Emitter):
    name = "visitor-defaults"

    def define(self, model, e, w):
        if not e.is_node_class:
            return
        # The handlers belong to namespace P4, which the file's namespace
        # P4::IR does not enclose.
        w.write("}  // namespace P4::IR\nnamespace P4 {")
        for d in definitions("IR::" + e.name, "IR::" + e.base):
            w.write(d)
        w.write("}  // namespace P4\nnamespace P4::IR {")
        w.blank()
