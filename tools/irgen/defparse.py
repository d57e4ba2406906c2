"""Reader of the node-definition files (syntax: README.md)."""

import re
import textwrap

from model import Block, DefError, DefFile, Entry, Field

KINDS = ("interface", "abstract", "class")
TOP_BLOCKS = ("header", "trailer", "source")
CLASS_BLOCKS = ("decl", "code", "ctor", "validate", "json", "sample")
RESERVED_BLOCKS = ()
ENTRY_FLAGS = ("manual", "id", "extern")
FIELD_FLAGS = ("optional", "novisit", "noeq", "noequiv", "nodump", "dump")
MANUAL_MEMBERS = ("visit_children", "operator==", "equiv", "dump_fields", "clone",
                  "constructors", "toJSON", "fromJSON")

_IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


class _Scanner:
    def __init__(self, path, text):
        self.path = path
        self.text = text
        self.pos = 0
        self.doc = []

    def line_at(self, pos):
        return self.text.count("\n", 0, pos) + 1

    def error(self, msg, pos=None):
        return DefError("%s:%d: %s" % (self.path, self.line_at(self.pos if pos is None else pos),
                                       msg))

    def skip(self):
        """Skips blanks and comments; `///` lines are kept as pending docs."""
        t = self.text
        while self.pos < len(t):
            c = t[self.pos]
            if c.isspace():
                self.pos += 1
            elif t.startswith("///", self.pos):
                end = t.find("\n", self.pos)
                end = len(t) if end < 0 else end
                self.doc.append(t[self.pos:end].rstrip())
                self.pos = end
            elif t.startswith("//", self.pos):
                end = t.find("\n", self.pos)
                self.pos = len(t) if end < 0 else end
                self.doc = []
            elif t.startswith("/*", self.pos):
                end = t.find("*/", self.pos + 2)
                if end < 0:
                    raise self.error("unterminated comment")
                self.pos = end + 2
                self.doc = []
            else:
                return

    def take_doc(self):
        doc, self.doc = self.doc, []
        return doc

    def at_end(self):
        self.skip()
        return self.pos >= len(self.text)

    def peek(self, s):
        self.skip()
        return self.text.startswith(s, self.pos)

    def expect(self, s):
        if not self.peek(s):
            raise self.error("expected '%s'" % s)
        self.pos += len(s)

    def word(self):
        self.skip()
        m = _IDENT.match(self.text, self.pos)
        if not m:
            raise self.error("expected a name")
        self.pos = m.end()
        return m.group(0)

    def peek_word(self):
        self.skip()
        m = _IDENT.match(self.text, self.pos)
        return m.group(0) if m else None

    def block(self):
        """A `%{ ... %}` block at the current position."""
        self.expect("%{")
        start = self.pos
        end = self.text.find("%}", start)
        if end < 0:
            raise self.error("unterminated %{ block", start)
        self.pos = end + 2
        body = self.text[start:end]
        line = self.line_at(start)
        if "\n" in body:
            first, rest = body.split("\n", 1)
            if first.strip():
                # Text on the opening line: keep the block as written.
                body = first.strip() + "\n" + textwrap.dedent(rest)
            else:
                body = textwrap.dedent(rest)
                line += 1
        else:
            body = body.strip()
        body = body.rstrip() + "\n" if body.strip() else ""
        return body, line

    def until(self, stops):
        """Raw text up to the first of `stops` at bracket depth 0 (not consumed)."""
        t = self.text
        depth = 0
        start = self.pos
        i = start
        while i < len(t):
            for s in stops:
                if depth == 0 and t.startswith(s, i):
                    self.pos = i
                    return t[start:i]
            c = t[i]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
            elif c in "\"'":
                j = i + 1
                while j < len(t) and t[j] != c:
                    j += 2 if t[j] == "\\" else 1
                i = j
            i += 1
        raise self.error("expected one of %s" % ", ".join(repr(s) for s in stops), start)


def _flags(sc, allowed):
    """`@name` or `@name(args)` flags; returns a list of (name, args, pos)."""
    flags = []
    while sc.peek("@"):
        pos = sc.pos
        sc.pos += 1
        name = sc.word()
        if name not in allowed:
            raise sc.error("unknown flag @%s" % name, pos)
        args = None
        if sc.text.startswith("(", sc.pos):
            sc.pos += 1
            args = sc.until([")"])
            sc.pos += 1
        flags.append((name, args, pos))
    return flags


def _split_top(text, sep):
    parts, depth, cur = [], 0, ""
    for c in text:
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        if c == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += c
    parts.append(cur)
    return [p.strip() for p in parts if p.strip()]


def _find_assign(text):
    """Index of a top-level `=` that is an initializer, or -1."""
    depth = 0
    for i, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "=" and depth == 0:
            prev = text[i - 1] if i else ""
            nxt = text[i + 1] if i + 1 < len(text) else ""
            if prev not in "=!<>" and nxt != "=":
                return i
    return -1


def _field(sc, doc, flags):
    start = sc.pos
    line = sc.line_at(start)
    raw = sc.until([";"]).strip()
    sc.pos += 1
    raw = " ".join(raw.split())
    default = None
    eq = _find_assign(raw)
    if eq >= 0:
        default = raw[eq + 1:].strip()
        raw = raw[:eq].strip()
    m = re.match(r"^(.*[^A-Za-z0-9_])([A-Za-z_][A-Za-z0-9_]*)$", raw)
    if not m or not m.group(1).strip():
        raise sc.error("a field is written TYPE name [= default];", start)
    ftype = m.group(1).strip()
    ftype = re.sub(r"\s*\*", "*", ftype)
    ftype = re.sub(r"\s*&", "&", ftype)
    return Field(name=m.group(2), type=ftype, default=default, doc=doc,
                 flags={f for f, _, _ in flags}, line=line)


def _entry(sc, deffile, doc, flags, kind):
    line = sc.line_at(sc.pos)
    name = sc.word()
    bases = []
    if sc.peek(":"):
        sc.pos += 1
        bases = [b for b in _split_top(sc.until(["{", ";"]), ",")]
        bases = [re.sub(r"^(::)?(P4::)?IR::", "", b) for b in bases]
    e = Entry(kind=kind, name=name, deffile=deffile, line=line, doc=doc)
    for fname, args, pos in flags:
        if fname == "manual":
            members = _split_top(args or "", ",")
            for m in members:
                if m not in MANUAL_MEMBERS:
                    raise sc.error("@manual: unknown member '%s'" % m, pos)
            e.manual.update(members)
        elif fname == "id":
            try:
                e.fixed_id = int((args or "").strip(), 0)
            except ValueError:
                raise sc.error("@id needs a number", pos)
        elif fname == "extern":
            e.extern = True
    if kind == "interface":
        e.interfaces = bases
    elif bases:
        e.base, e.interfaces = bases[0], bases[1:]
    elif not e.extern:
        raise sc.error("%s %s needs a node base (write ': Node')" % (kind, name))
    if sc.peek(";"):
        sc.pos += 1
        if not e.extern:
            raise sc.error("only an @extern entry may end with ';'")
        return e
    if e.extern:
        raise sc.error("an @extern entry has no body")
    sc.expect("{")
    while True:
        if sc.at_end():
            raise sc.error("unterminated entry %s" % name)
        if sc.peek("}"):
            sc.pos += 1
            sc.take_doc()
            break
        mdoc = sc.take_doc()
        mflags = _flags(sc, FIELD_FLAGS)
        w = sc.peek_word()
        save = sc.pos
        if w in CLASS_BLOCKS + RESERVED_BLOCKS and not mflags:
            sc.word()
            if sc.peek("%{"):
                if w in RESERVED_BLOCKS:
                    raise sc.error("block '%s' is reserved for a later emitter" % w, save)
                text, bline = sc.block()
                b = Block(kind=w, text=text, path=deffile.path, line=bline, doc=mdoc)
                e.blocks.append(b)
                e.members.append(b)
                continue
            sc.pos = save
        if w == "method" and not mflags:
            sc.word()
            sig_line = sc.line_at(sc.pos)
            sig = " ".join(sc.until(["%{"]).split())
            text, bline = sc.block()
            b = Block(kind="method", text=text, path=deffile.path, line=bline,
                      doc=mdoc, signature=sig, sig_line=sig_line)
            e.blocks.append(b)
            e.members.append(b)
            continue
        if kind == "interface":
            raise sc.error("an interface has no fields")
        f = _field(sc, mdoc, mflags)
        e.fields.append(f)
        e.members.append(f)
    return e


def parse(path, text, index, display_path):
    """Parses one .def file into a DefFile."""
    deffile = DefFile(path=display_path, index=index)
    sc = _Scanner(display_path, text)
    while not sc.at_end():
        flags = _flags(sc, ENTRY_FLAGS)
        w = sc.word()
        if w in TOP_BLOCKS and not flags:
            sc.take_doc()
            body, line = sc.block()
            deffile.blocks.append(Block(kind=w, text=body, path=display_path, line=line))
        elif w == "instance" and not flags:
            sc.take_doc()
            line = sc.line_at(sc.pos)
            spelling = " ".join(sc.until([";"]).split())
            sc.pos += 1
            deffile.instances.append((spelling, line))
        elif w in KINDS:
            doc = sc.take_doc()
            deffile.entries.append(_entry(sc, deffile, doc, flags, w))
        else:
            raise sc.error("unexpected '%s'" % w)
    return deffile
