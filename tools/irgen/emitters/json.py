"""The IR JSON form: toJSON, the loading constructor X(JSONLoader&), the
factory fromJSON of the concrete classes, the node-type table
(ir-json-table.cpp) and the containers' JSON members (ir-containers-json.cpp).

Members are written and read in declaration order, a class's base first.
A node pointer marked @optional, and any other pointer, is left out while
null and not required when read back; every other field is required.
An enumeration field is written as its printed name (operator<<) and read
back by comparing with the printed names of the enumerators that its
`enum` declaration in the .def file lists.
"""

import re

from emitters.base import Emitter, manual
from model import Field

J = "irgen_json"
_ENUM = re.compile(r"\benum\s+(class\s+|struct\s+)?([A-Za-z_]\w*)\s*(?::\s*[\w:\s]+?)?\{([^}]*)\}")


def _enums(model):
    """Enumeration name → its enumerators, from every block of the .def files."""
    texts = [b.text for d in model.deffiles for b in d.blocks]
    texts += [b.text for e in model.entries for b in e.blocks]
    out = {}
    for t in texts:
        for m in _ENUM.finditer(t):
            names = []
            for item in m.group(3).split(","):
                item = re.sub(r"//[^\n]*|/\*.*?\*/", "", item, flags=re.S).strip()
                if item:
                    names.append(item.split("=")[0].strip())
            out[m.group(2)] = names
    return out


def _enum_of(enums, f):
    if f.kind != Field.PLAIN:
        return None
    short = f.type.split("::")[-1]
    return enums.get(short)


def _skipped_when_null(f):
    return (f.kind == Field.NODEPTR and f.optional) or f.kind == Field.OTHERPTR


def _writes(e):
    return bool(e.fields) and not manual(e, "toJSON")


def _wanted(e):
    return not e.is_interface and not e.extern


class Json(Emitter):
    name = "json"
    includes = ["ir/json_generator.h", "ir/json_loader.h"]
    global_files = ["ir-json-table.cpp", "ir-containers-json.cpp"]

    def members(self, model, e):
        if not _wanted(e):
            return []
        out = []
        if _writes(e):
            out.append("void toJSON(JSONGenerator& %s) const override;" % J)
        if not manual(e, "fromJSON"):
            out.append("explicit %s(JSONLoader& %s);" % (e.name, J))
            if e.is_concrete:
                out.append("static Node* fromJSON(JSONLoader& %s);" % J)
        return out

    def define(self, model, e, w):
        for b in e.blocks:
            if b.kind == "json":
                w.verbatim(b.text, b.path, b.line)
        if not _wanted(e):
            return
        enums = _enums(model)
        if _writes(e):
            body = "    %s::toJSON(%s);\n" % (e.base_entry.name, J)
            for f in e.fields:
                line = '%s.emit_member("%s", %s);' % (J, f.name, f.name)
                if _skipped_when_null(f):
                    line = "if (%s != nullptr) %s" % (f.name, line)
                body += "    %s\n" % line
            w.write("void %s::toJSON(JSONGenerator& %s) const {\n%s}" % (e.name, J, body))
        if not manual(e, "fromJSON"):
            inits = ["%s(%s)" % (e.base_entry.name, J)]
            body = ""
            for f in e.fields:
                init = self._initial(model, f)
                if init is not None:
                    inits.append("%s(%s)" % (f.name, init))
                names = _enum_of(enums, f)
                if names is not None:
                    values = ", ".join("%s::%s" % (f.type, n) for n in names)
                    call = '%s.load_enum("%s", %s, {%s})' % (J, f.name, f.name, values)
                else:
                    call = '%s.load("%s", %s)' % (J, f.name, f.name)
                if _skipped_when_null(f):
                    body += "    %s;\n" % call
                else:
                    body += '    if (!%s) %s.error("missing field %s");\n' % (call, J, f.name)
            # As every constructor does: the level's own check (or the
            # nearest above), so that a loaded node is checked level by level.
            body += "    validate();\n"
            w.write("%s::%s(JSONLoader& %s)\n    : %s {\n%s}"
                    % (e.name, e.name, J, ", ".join(inits), body))
            if e.is_concrete:
                w.write("Node* %s::fromJSON(JSONLoader& %s) { return new %s(%s); }"
                        % (e.name, J, e.name, J))
        w.blank()

    def _initial(self, model, f):
        """The member initializer before loading, where the field has no default."""
        if f.default is not None:
            return None
        if f.kind in (Field.SCALAR, Field.OTHERPTR, Field.NODEPTR, Field.BIGINT):
            return ""
        if f.kind == Field.PLAIN and f.type.split("::")[-1] in _enums(model):
            return ""
        if f.kind == Field.NODEVALUE:
            # An empty node of that class, through its field-wise constructor.
            target = model.by_name[f.target]
            return "%s(%s)" % (f.target, ", ".join(
                "nullptr" if x.kind in (Field.NODEPTR, Field.OTHERPTR) else "%s{}" % x.type
                for x in target.all_fields()))
        return None

    def files(self, model, out):
        t = ["// Generated by tools/irgen from the node-definition files; do not edit.",
             '#include "ir/ir.h"', '#include "ir/json_loader.h"', "", "namespace P4::IR {", "",
             "std::map<cstring, Node* (*)(JSONLoader&)> unpacker_table = {"]
        for e in model.node_classes():
            if e.is_concrete and not manual(e, "fromJSON"):
                t.append('    {cstring::literal("%s"), &%s::fromJSON},' % (e.name, e.name))
        t += ["};", "", "}  // namespace P4::IR", ""]
        c = ["// Generated by tools/irgen from the node-definition files; do not edit.",
             "// The IR JSON members of every container instance.",
             '#include "ir/ir.h"', '#include "ir/json_container_impl.h"', "",
             "namespace P4::IR {", ""]
        for k in model.vectors() + model.namemaps():
            s = k.spelling
            ctor = s.split("<")[0]
            c.append("template %s::%s(JSONLoader&);" % (s, ctor))
            c.append("template Node* %s::fromJSON(JSONLoader&);" % s)
            c.append("template void %s::toJSON(JSONGenerator&) const;" % s)
        c += ["", "}  // namespace P4::IR", ""]
        return {"ir-json-table.cpp": "\n".join(t), "ir-containers-json.cpp": "\n".join(c)}
