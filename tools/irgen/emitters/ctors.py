"""The generated constructors of the node classes.

Every level of a node's class chain stores its fields, runs the entry's
`ctor` blocks (its derivations) and calls `validate()`; inside a constructor
that virtual call reaches the check of the level's own class (or the
nearest one above it), which is what makes a base check run once per level.

The parameters are an optional leading source info, then the fields of the
chain from the root down, in declaration order. A field with a default, an
@optional pointer, a container and a node held by value may be left out
(the default, null, or an empty container/node stands in); one overload is
made for every combination of left-out fields. A field whose default counts
(`= nextId++`) is never a parameter. A constructor written in the entry's
`decl` block replaces the generated one of the same parameter types.
"""

import itertools
import re

from emitters.base import Emitter, manual
from model import DefError, Field, norm_type

BY_VALUE = (Field.NODEPTR, Field.SCALAR, Field.OTHERPTR, Field.STRING)
# Above this many fields that may be left out, only the two extremes (all
# given, all left out) are made, to keep the overload count small.
MAX_OMITTABLE = 5
PREFIX = "irgen_"
HAS_SRCINFO = "srcInfoGiven"


def is_derived(f):
    """A field whose default draws from a counter: every construction takes
    the next value, so no constructor takes it."""
    return f.default is not None and re.search(r"\+\+|--", f.default) is not None


def ctor_fields(e):
    """The fields a constructor of `e` may take, root first."""
    return [f for f in e.all_fields() if not is_derived(f)]


def param_type(f):
    if f.kind in BY_VALUE:
        return f.type
    return "const %s&" % f.type


def _norm_param(t):
    """A parameter type as overloading sees it: `const T&` and `T` clash."""
    t = norm_type(t)
    t = re.sub(r"(?<![A-Za-z0-9_:])P4::", "", t)
    t = re.sub(r"^const (.*)&$", r"\1", t)
    return re.sub(r"^(.*) const&$", r"\1", t)


def _split_top(text):
    parts, depth, cur = [], 0, ""
    for c in text:
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += c
    parts.append(cur)
    return [p.strip() for p in parts if p.strip()]


_TYPE_WORDS = {"int", "long", "short", "char", "bool", "unsigned", "signed", "double", "float",
               "const"}


def _param_of(text):
    """The type of one declared parameter (name and default dropped)."""
    depth = 0
    for i, c in enumerate(text):
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        elif c == "=" and depth == 0:
            text = text[:i]
            break
    text = text.strip()
    m = re.match(r"^(.*[\s*&>])([A-Za-z_][A-Za-z0-9_]*)$", text)
    if m and m.group(1).strip() and m.group(2) not in _TYPE_WORDS:
        text = m.group(1)
    return _norm_param(text)


def handwritten(e):
    """The parameter-type lists of the constructors written in `e`'s blocks."""
    sigs = set()
    for b in e.blocks:
        if b.kind != "decl":
            continue
        text = re.sub(r"//[^\n]*|/\*.*?\*/", "", b.text, flags=re.S)
        for m in re.finditer(r"(?<![A-Za-z0-9_:~.>])%s\s*\(" % re.escape(e.name), text):
            before = text[:m.start()].rstrip()
            if before.endswith("new") or before.endswith("return"):
                continue
            depth, i = 0, m.end() - 1
            while i < len(text):
                depth += {"(": 1, ")": -1}.get(text[i], 0)
                if depth == 0:
                    break
                i += 1
            sigs.add(tuple(_param_of(p) for p in _split_top(text[m.end():i])))
    return sigs


class _Form:
    def __init__(self, with_si, fields):
        self.with_si = with_si
        self.fields = fields      # the fields taken, in order

    def names(self):
        return frozenset(f.name for f in self.fields)

    def key(self):
        return tuple((["Util::SourceInfo"] if self.with_si else [])
                     + [_norm_param(param_type(f)) for f in self.fields])

    def params(self, prefix=""):
        ps = ["Util::SourceInfo %ssrcInfo" % prefix] if self.with_si else []
        return ps + ["%s %s%s" % (param_type(f), prefix, f.name) for f in self.fields]


def _wanted(e):
    return not e.is_interface and not e.extern and not manual(e, "constructors")


class Ctors(Emitter):
    name = "ctors"
    # Derivations that bound a width ask the target's limit.
    includes = ["ir/configuration.h"]

    def __init__(self):
        self._model = None
        self._forms = {}

    # -- the overloads of a class --------------------------------------------
    def _omittable(self, f):
        if f.default is not None or f.optional or f.kind == Field.CONTAINER:
            return True
        if f.kind == Field.NODEVALUE:
            # Left out, the node is default-built: only when it can be.
            target = self._model.by_name[f.target]
            return not manual(target, "constructors") and \
                any(not g.with_si and not g.fields for g in self.forms(self._model, target))
        return False

    def forms(self, model, e):
        """The generated overloads of `e`, in declaration order."""
        if model is not self._model:
            self._model, self._forms = model, {}
        if e.name in self._forms:
            return self._forms[e.name]
        self._forms[e.name] = []      # a node holding its own class by value
        fields = ctor_fields(e)
        om = [i for i, f in enumerate(fields) if self._omittable(f)]
        if len(om) <= MAX_OMITTABLE:
            subsets = [s for n in range(len(om) + 1) for s in itertools.combinations(om, n)]
        else:
            subsets = [(), tuple(om)]
        # Of two overloads with the same parameter types, the one leaving out
        # the later fields wins: arguments bind to fields in order.
        subsets.sort(key=lambda s: (len(s), sorted(-i for i in s)))
        base = e.base_entry
        base_sets = None
        if base is not None and not base.extern and not manual(base, "constructors"):
            base_sets = {(g.with_si, g.names()) for g in self.forms(model, base)}
        inherited = {f.name for f in ctor_fields(base)} if base is not None and not base.extern \
            else set()
        taken = set(handwritten(e))
        out = []
        for with_si in (True, False):
            for s in subsets:
                form = _Form(with_si, [f for i, f in enumerate(fields) if i not in s])
                if base_sets is not None and \
                        (with_si, form.names() & inherited) not in base_sets:
                    continue
                k = form.key()
                if k in taken:
                    continue
                taken.add(k)
                out.append(form)
        self._forms[e.name] = out
        return out

    # -- emitting -------------------------------------------------------------
    def members(self, model, e):
        for b in e.blocks:
            if b.kind == "ctor" and not _wanted(e):
                raise DefError("%s:%d: %s: a ctor block needs generated constructors"
                               % (b.path, b.line, e.name))
        if not _wanted(e):
            return []
        out = []
        for g in self.forms(model, e):
            ps = g.params()
            out.append("%s%s(%s);" % ("explicit " if len(ps) == 1 else "", e.name, ", ".join(ps)))
        return out

    def define(self, model, e, w):
        if not _wanted(e):
            return
        blocks = [b for b in e.blocks if b.kind == "ctor"]
        flag = any(HAS_SRCINFO in b.text for b in blocks)
        for g in self.forms(model, e):
            base_args = (["%ssrcInfo" % PREFIX] if g.with_si else []) + \
                [PREFIX + f.name for f in g.fields if f.entry is not e]
            inits = ["%s(%s)" % (e.base_entry.name, ", ".join(base_args))]
            inits += ["%s(%s%s)" % (f.name, PREFIX, f.name) for f in g.fields if f.entry is e]
            w.write("%s::%s(%s)\n    : %s {" % (e.name, e.name, ", ".join(g.params(PREFIX)),
                                                ", ".join(inits)))
            if flag:
                w.write("    constexpr bool %s = %s;" % (HAS_SRCINFO, "true" if g.with_si
                                                        else "false"))
            for b in blocks:
                w.verbatim(b.text, b.path, b.line, indent="    ")
            w.write("    validate();\n}")
        w.blank()
