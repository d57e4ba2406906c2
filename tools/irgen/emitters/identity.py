"""Type ids, checked-cast support and node type names."""

from emitters.base import Emitter

TYPEID = "RTTI::TypeId"


class Identity(Emitter):
    name = "identity"

    def members(self, model, e):
        out = [
            "static constexpr %s static_typeId() noexcept { return %d; }" % (TYPEID, e.id),
            "static cstring static_type_name();",
            "%s typeId() const noexcept override;" % TYPEID,
            "bool isA(%s id) const noexcept override;" % TYPEID,
            "const void* toImpl(%s id) const noexcept override;" % TYPEID,
        ]
        if not e.is_interface:
            out.append("cstring node_type_name() const override;")
        return out

    def define(self, model, e, w):
        x = e.name
        w.write("cstring %s::static_type_name() {\n"
                "    static const cstring name = cstring::literal(\"%s\");\n"
                "    return name;\n}" % (x, x))
        w.write("%s %s::typeId() const noexcept { return static_typeId(); }" % (TYPEID, x))
        cases = "".join("    case %d:\n" % i for i in e.isa_ids())
        w.write("bool %s::isA(%s id) const noexcept {\n    switch (id) {\n%s"
                "        return true;\n    default:\n        return false;\n    }\n}"
                % (x, TYPEID, cases))
        parts = [e] + e.node_ancestors + e.all_interfaces
        cases = "".join("    case %d:\n        return static_cast<const %s*>(this);\n"
                        % (p.id, p.name) for p in sorted(parts, key=lambda p: p.id))
        w.write("const void* %s::toImpl(%s id) const noexcept {\n    switch (id) {\n%s"
                "    default:\n        return nullptr;\n    }\n}" % (x, TYPEID, cases))
        if not e.is_interface:
            w.write("cstring %s::node_type_name() const { return static_type_name(); }" % x)
        w.blank()
