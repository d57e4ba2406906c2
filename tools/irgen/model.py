"""The class model built from the node-definition files."""

import re


class DefError(Exception):
    """A fault in a .def file, reported as file:line: message."""


class Block:
    def __init__(self, kind, text, path, line, doc=None, signature=None, sig_line=None):
        self.kind = kind          # header trailer source decl code method
        self.text = text
        self.path = path
        self.line = line
        self.doc = doc or []
        self.signature = signature
        self.sig_line = sig_line


class Field:
    # Kinds (README.md, "The kind of a field follows from its type").
    NODEPTR, CONTAINER, NODEVALUE, NAME, STRING, SCALAR, BIGINT, OTHERPTR, PLAIN = (
        "nodeptr", "container", "nodevalue", "name", "string", "scalar", "bigint",
        "otherptr", "plain")

    def __init__(self, name, type, default, doc, flags, line):
        self.name = name
        self.type = type
        self.default = default
        self.doc = doc
        self.flags = flags
        self.line = line
        self.kind = None
        self.target = None        # the node class or container a node field refers to
        self.entry = None

    @property
    def optional(self):
        return "optional" in self.flags

    @property
    def visited(self):
        return (self.kind in (Field.NODEPTR, Field.CONTAINER, Field.NODEVALUE)
                and "novisit" not in self.flags)

    @property
    def in_eq(self):
        return "noeq" not in self.flags

    @property
    def in_equiv(self):
        return "noequiv" not in self.flags

    @property
    def dumped(self):
        if "nodump" in self.flags:
            return False
        if self.kind in (Field.NAME, Field.STRING, Field.SCALAR, Field.BIGINT, Field.OTHERPTR):
            return True
        return "dump" in self.flags


class Entry:
    def __init__(self, kind, name, deffile, line, doc):
        self.kind = kind          # interface abstract class
        self.name = name
        self.deffile = deffile
        self.line = line
        self.doc = doc
        self.base = None
        self.interfaces = []
        self.fields = []
        self.blocks = []
        self.members = []         # fields and class blocks, as written
        self.manual = set()
        self.fixed_id = None
        self.extern = False
        self.id = None
        # Filled by Model.analyse().
        self.base_entry = None
        self.node_ancestors = []  # node base classes, nearest first, Node included
        self.all_interfaces = []  # every interface reached, in id order (INode included)
        self.subclasses = []

    @property
    def is_interface(self):
        return self.kind == "interface"

    @property
    def is_concrete(self):
        return self.kind == "class"

    @property
    def is_node_class(self):
        """A class that takes part in the comparison overloads and the visitors."""
        return not self.is_interface and not self.extern

    def own(self, pred):
        return [f for f in self.fields if pred(f)]

    def all_fields(self):
        """Every field from the root down, in declaration order."""
        chain = [self] + [a for a in self.node_ancestors]
        out = []
        for e in reversed(chain):
            out.extend(e.fields)
        return out

    def isa_ids(self):
        return sorted({self.id} | {a.id for a in self.node_ancestors}
                      | {i.id for i in self.all_interfaces})

    def __repr__(self):
        return "<%s %s>" % (self.kind, self.name)


SCALARS = {"bool", "int", "unsigned", "unsigned int", "long", "unsigned long", "size_t",
           "std::size_t", "int64_t", "uint64_t", "std::int64_t", "std::uint64_t", "int32_t",
           "uint32_t", "short", "char", "double", "float"}
MAPS = ("std::map", "std::multimap", "ordered_map")


def strip_ns(t):
    return re.sub(r"(?<![A-Za-z0-9_:])(::)?(P4::)?IR::", "", t)


def norm_type(t):
    t = strip_ns(t)
    t = re.sub(r"\s+", " ", t).strip()
    t = re.sub(r"\s*([<>,*&])\s*", r"\1", t)
    return t.replace(",", ", ")


class Container:
    def __init__(self, template, elem, spelling, mapkind=None):
        self.template = template  # Vector IndexedVector NameMap
        self.elem = elem          # element spelling (a class name or a container spelling)
        self.spelling = spelling  # canonical spelling, namespace IR
        self.mapkind = mapkind
        self.id = None
        self.elem_entry = None

    @property
    def is_vector(self):
        return self.template in ("Vector", "IndexedVector")

    @property
    def type_name(self):
        """The node type name: the element's own node type name inside."""
        inner = self.elem
        m = re.match(r"^(Vector|IndexedVector|NameMap)<(.*)>$", inner)
        if m:
            inner = m.group(1) + "<" + _split_args(m.group(2))[0] + ">"
        return "%s<%s>" % (self.template, inner)


def _split_args(s):
    parts, depth, cur = [], 0, ""
    for c in s:
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        if c == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += c
    parts.append(cur.strip())
    return parts


def parse_container(t):
    """A Container for a canonical container spelling, else None."""
    m = re.match(r"^(Vector|IndexedVector|NameMap)<(.*)>$", t)
    if not m:
        return None
    args = _split_args(m.group(2))
    if m.group(1) == "NameMap":
        if len(args) == 1:
            args.append("std::map")
        if len(args) != 2 or args[1] not in MAPS:
            raise DefError("NameMap takes an element and one of %s: %s" % (", ".join(MAPS), t))
        return Container("NameMap", args[0], "NameMap<%s, %s>" % (args[0], args[1]), args[1])
    if len(args) != 1:
        raise DefError("%s takes one element class: %s" % (m.group(1), t))
    return Container(m.group(1), args[0], "%s<%s>" % (m.group(1), args[0]))


def fnv1a64(text):
    h = 0xcbf29ce484222325
    for b in text.encode():
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return h


class DefFile:
    def __init__(self, path, index):
        self.path = path
        self.index = index
        self.stem = re.sub(r"\.def$", "", path.rsplit("/", 1)[-1])
        self.entries = []
        self.blocks = []
        self.instances = []


class Model:
    def __init__(self, deffiles):
        self.deffiles = deffiles
        self.entries = [e for d in deffiles for e in d.entries]
        self.by_name = {}
        self.containers = []
        self.by_spelling = {}

    # -- analysis ---------------------------------------------------------
    def analyse(self):
        for e in self.entries:
            if e.name in self.by_name:
                raise self._err(e, "%s is defined twice" % e.name)
            self.by_name[e.name] = e
        self._number()
        for e in self.entries:
            self._link(e)
        for e in self.entries:
            self._ancestry(e)
        self._collect_containers()
        for e in self.entries:
            for f in e.fields:
                f.entry = e
                self._field_kind(e, f)
        for e in self.entries:
            if e.base_entry:
                e.base_entry.subclasses.append(e)
        return self

    def _err(self, e, msg, line=None):
        return DefError("%s:%d: %s" % (e.deffile.path, line or e.line, msg))

    def _number(self):
        fixed = {}
        for e in self.entries:
            if e.fixed_id is not None:
                if e.fixed_id in fixed:
                    raise self._err(e, "type id %d is fixed for %s already"
                                    % (e.fixed_id, fixed[e.fixed_id].name))
                fixed[e.fixed_id] = e
        n = 1
        for e in self.entries:
            if e.fixed_id is not None:
                e.id = e.fixed_id
                continue
            if n in fixed:
                # The ids of the entries in order must stay below the fixed
                # ones; a gap below them is fine while files are incomplete
                # (the unit tests check the final count).
                raise self._err(e, "%s would take type id %d, fixed for %s"
                                % (e.name, n, fixed[n].name))
            e.id = n
            n += 1

    def _link(self, e):
        if e.extern and e.base is not None and getattr(self.by_name.get(e.base), "is_interface",
                                                       False):
            # A hand-written root (Node) may stand on interfaces alone.
            e.interfaces.insert(0, e.base)
            e.base = None
        if e.base is not None:
            b = self.by_name.get(e.base)
            if b is None or b.is_interface:
                raise self._err(e, "%s: node base %s is not a node class" % (e.name, e.base))
            if self.entries.index(b) > self.entries.index(e):
                raise self._err(e, "%s: its base %s is defined later" % (e.name, e.base))
            e.base_entry = b
        for i in e.interfaces:
            ie = self.by_name.get(i)
            if ie is None or not ie.is_interface:
                raise self._err(e, "%s: %s is not an interface" % (e.name, i))
            if self.entries.index(ie) > self.entries.index(e):
                raise self._err(e, "%s: interface %s is defined later" % (e.name, i))

    def _ancestry(self, e):
        chain, b = [], e.base_entry
        while b is not None:
            chain.append(b)
            b = b.base_entry
        e.node_ancestors = chain
        seen = {}

        def add_iface(name):
            ie = self.by_name[name]
            if ie.name in seen:
                return
            seen[ie.name] = ie
            for j in ie.interfaces:
                add_iface(j)

        for x in [e] + chain:
            for i in x.interfaces:
                add_iface(i)
        if "INode" in self.by_name and e.name != "INode":
            seen["INode"] = self.by_name["INode"]
        e.all_interfaces = sorted((v for k, v in seen.items() if v is not e), key=lambda x: x.id)

    def _add_container(self, spelling):
        if spelling in self.by_spelling:
            return self.by_spelling[spelling]
        c = parse_container(spelling)
        if parse_container(c.elem):
            self._add_container(c.elem)
        elif c.elem not in self.by_name or not self.by_name[c.elem].is_node_class and \
                c.elem != "Node":
            raise DefError("%s: element %s is not a node class" % (spelling, c.elem))
        if c.template == "IndexedVector":
            self._add_container("Vector<%s>" % c.elem)
        self.by_spelling[c.spelling] = c
        self.containers.append(c)
        return c

    def _collect_containers(self):
        def scan(t):
            for m in re.finditer(r"(Vector|IndexedVector|NameMap)<", t):
                depth, i = 0, m.end() - 1
                while i < len(t):
                    depth += {"<": 1, ">": -1}.get(t[i], 0)
                    if depth == 0:
                        break
                    i += 1
                self._add_container(t[m.start():i + 1])

        for d in self.deffiles:
            for spelling, line in d.instances:
                try:
                    self._add_container(norm_type(spelling))
                except DefError as ex:
                    raise DefError("%s:%d: %s" % (d.path, line, ex))
        for e in self.entries:
            for f in e.fields:
                try:
                    scan(norm_type(f.type))
                except DefError as ex:
                    raise self._err(e, str(ex), f.line)
        for c in self.containers:
            if c.is_vector:
                c.elem_entry = self.by_name[c.elem]
                c.id = (1 if c.template == "Vector" else 2) << 56 | c.elem_entry.id
            else:
                c.id = 0xff << 56 | (fnv1a64(c.spelling) & ((1 << 56) - 1))
        ids = [c.id for c in self.containers]
        if len(set(ids)) != len(ids):
            raise DefError("two container instances share a type id")

    def _canon(self, t):
        """The canonical spelling of a container type (NameMap<X> is NameMap<X, std::map>)."""
        try:
            c = parse_container(t)
        except DefError:
            return t
        return c.spelling if c else t

    def _field_kind(self, e, f):
        t = self._canon(norm_type(f.type))
        m = re.match(r"^const (.*)\*$", t)
        if m:
            m = (self._canon(m.group(1)),)
        if m and (m[0] in self.by_spelling or self._is_node(m[0])):
            f.kind, f.target = Field.NODEPTR, m[0]
        elif t in self.by_spelling:
            f.kind, f.target = Field.CONTAINER, t
        elif self._is_node(t):
            f.kind, f.target = Field.NODEVALUE, t
        elif re.match(r"^[A-Za-z_][A-Za-z0-9_:]*\*$", t) and self._is_node(t[:-1]):
            raise self._err(e, "%s: node pointers point to const nodes" % f.name, f.line)
        elif t == "ID":
            f.kind = Field.NAME
        elif t == "cstring":
            f.kind = Field.STRING
        elif t in SCALARS:
            f.kind = Field.SCALAR
        elif t == "big_int":
            f.kind = Field.BIGINT
        elif t.endswith("*"):
            f.kind = Field.OTHERPTR
        else:
            f.kind = Field.PLAIN
        if f.kind == Field.NODEPTR and f.target in self.by_spelling and \
                not self.by_spelling[f.target].is_vector:
            raise self._err(e, "%s: name maps are held by value" % f.name, f.line)
        if f.optional and f.kind != Field.NODEPTR:
            raise self._err(e, "%s: @optional is for node pointers" % f.name, f.line)
        if "dump" in f.flags and f.kind != Field.PLAIN:
            raise self._err(e, "%s: @dump is for fields of other types" % f.name, f.line)
        if "novisit" in f.flags and not f.visited and \
                f.kind not in (Field.NODEPTR, Field.CONTAINER, Field.NODEVALUE):
            raise self._err(e, "%s: @novisit on a field that is never visited" % f.name, f.line)

    def _is_node(self, name):
        x = self.by_name.get(name)
        return x is not None and not x.is_interface and (not x.extern or name == "Node")

    # -- views used by the emitters ----------------------------------------
    def node_classes(self):
        """The node classes in id order (no interfaces, no hand-written roots)."""
        return sorted((e for e in self.entries if e.is_node_class), key=lambda e: e.id)

    def vectors(self):
        vs = [c for c in self.containers if c.is_vector]
        return sorted(vs, key=lambda c: (c.elem_entry.id, c.template != "Vector"))

    def namemaps(self):
        return [c for c in self.containers if not c.is_vector]

    def eq_types(self):
        """The types of the comparison overloads of Node, in their fixed order."""
        return [e.name for e in self.node_classes()] + [c.spelling for c in self.vectors()]

    def concrete_for(self, name):
        """Concrete classes that are `name` or derive from it, in id order."""
        e = self.by_name[name]
        return [x for x in self.node_classes()
                if x.is_concrete and (x is e or e in x.node_ancestors or e in x.all_interfaces)]
