"""The double dispatch from a node to the visitor's handler for its class.

Every node class overrides the twelve `apply_visitor_*` operations of Node,
one per visitor kind and handler; each traces the call and hands the node,
typed as its own class, to the visitor's handler overload for that class.
"""

from emitters.base import Emitter

# (result, operation, visitor kind, extra parameter, const, trace tag, call)
_OPS = [
    ("bool", "apply_visitor_preorder", "Modifier", "", "", "Mod pre",
     "return v.preorder(this);"),
    ("void", "apply_visitor_postorder", "Modifier", "", "", "Mod post", "v.postorder(this);"),
    # A Modifier keeps the class of a node, so the recorded result is one too.
    ("void", "apply_visitor_revisit", "Modifier", ", const Node* n", " const", "Mod revisit",
     "v.revisit(this, static_cast<const %(x)s*>(n));"),
    ("void", "apply_visitor_loop_revisit", "Modifier", "", " const", "Mod loop_revisit",
     "v.loop_revisit(this);"),
    ("bool", "apply_visitor_preorder", "Inspector", "", " const", "Insp pre",
     "return v.preorder(this);"),
    ("void", "apply_visitor_postorder", "Inspector", "", " const", "Insp post",
     "v.postorder(this);"),
    ("void", "apply_visitor_revisit", "Inspector", "", " const", "Insp revisit",
     "v.revisit(this);"),
    ("void", "apply_visitor_loop_revisit", "Inspector", "", " const", "Insp loop_revisit",
     "v.loop_revisit(this);"),
    ("const Node*", "apply_visitor_preorder", "Transform", "", "", "Trans pre",
     "return v.preorder(this);"),
    ("const Node*", "apply_visitor_postorder", "Transform", "", "", "Trans post",
     "return v.postorder(this);"),
    ("void", "apply_visitor_revisit", "Transform", ", const Node* n", " const", "Trans revisit",
     "v.revisit(this, n);"),
    ("void", "apply_visitor_loop_revisit", "Transform", "", " const", "Trans loop_revisit",
     "v.loop_revisit(this);"),
]


def declarations(specifier):
    """The twelve declarations, each ending in `specifier` (" override")."""
    return ["%s %s(%s& v%s)%s%s;" % (r, op, kind, extra, const, specifier)
            for r, op, kind, extra, const, _, _ in _OPS]


def definitions(cls, qualifier):
    """The twelve bodies for class `cls`, its members qualified by `qualifier`."""
    out = []
    for r, op, kind, extra, const, tag, call in _OPS:
        out.append("%s %s::%s(%s& v%s)%s {\n    traceVisit(\"%s\");\n    %s\n}"
                   % (r, qualifier, op, kind, extra, const, tag, call % {"x": cls}))
    return out


class VisitorDispatch(Emitter):
    name = "dispatch"

    def members(self, model, e):
        if not e.is_node_class:
            return []
        return declarations(" override")

    def define(self, model, e, w):
        if not e.is_node_class:
            return
        for d in definitions(e.name, e.name):
            w.write(d)
        w.blank()
