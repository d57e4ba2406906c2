"""Tests of the IR generator on small definition files."""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import irgen  # noqa: E402
from emitters.blocks import out_of_line  # noqa: E402
from model import DefError, Field  # noqa: E402

ROOTS = """
@extern interface INode;
@extern abstract Node : INode;
interface IDeclaration {
    decl %{ virtual ID getName() const = 0; %}
}
abstract Expression : Node {
    @novisit const Expression* type;
}
class Leaf : Expression {}
"""


def generate(text, name="base.def"):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, name)
        with open(path, "w") as f:
            f.write(text)
        return irgen.generate([path], d, os.path.join(d, "out"))


def body(files, name, head):
    """The text of the generated function whose head starts with `head`."""
    text = files[name]
    i = text.find(head)
    if i < 0:
        return ""
    return text[i:text.find("\n}", i) + 2]


class AddingAField(unittest.TestCase):
    """Adding a field to an entry is the whole change: every member follows."""

    BEFORE = ROOTS + "class Foo : Expression { int a; }\n"

    def test_node_pointer(self):
        _, old = generate(self.BEFORE)
        _, new = generate(self.BEFORE.replace("int a;", "int a;\n    const Expression* e;"))
        self.assertNotIn(" e;", old["ir-generated.h"])
        self.assertIn("const Expression* e;", new["ir-generated.h"])
        self.assertIn("e(irgen_e)", new["ir-base-ctors.cpp"])
        self.assertIn("e == irgen_o.e", body(new, "ir-base-compare.cpp",
                                             "bool Foo::operator==(const Foo&"))
        self.assertIn("e->equiv(*irgen_o.e)", body(new, "ir-base-compare.cpp", "bool Foo::equiv"))
        self.assertEqual(body(old, "ir-base-visit.cpp", "void Foo::visit_children"), "")
        self.assertIn('irgen_v.visit(e, "e");', body(new, "ir-base-visit.cpp",
                                                      "void Foo::visit_children"))
        # A node pointer is not dumped; the scalar still is.
        self.assertEqual(body(old, "ir-base-dump.cpp", "void Foo::dump_fields"),
                         body(new, "ir-base-dump.cpp", "void Foo::dump_fields"))

    def test_flags(self):
        _, new = generate(self.BEFORE.replace("int a;", "@noeq @noequiv @nodump int a;"))
        self.assertNotIn("irgen_o.a", new["ir-base-compare.cpp"])
        self.assertNotIn("Foo::dump_fields", new["ir-base-dump.cpp"])

    def test_expression_type_is_not_visited(self):
        _, files = generate(self.BEFORE)
        self.assertNotIn("Expression::visit_children", files["ir-base-visit.cpp"])


class Kinds(unittest.TestCase):
    CASES = [
        ("const Expression* f;", Field.NODEPTR, True, False),
        ("const Vector<Expression>* f;", Field.NODEPTR, True, False),
        ("Vector<Expression> f;", Field.CONTAINER, True, False),
        ("IndexedVector<Leaf> f;", Field.CONTAINER, True, False),
        ("NameMap<Leaf, ordered_map> f;", Field.CONTAINER, True, False),
        ("Leaf f;", Field.NODEVALUE, True, False),
        ("ID f;", Field.NAME, False, True),
        ("cstring f;", Field.STRING, False, True),
        ("unsigned f;", Field.SCALAR, False, True),
        ("big_int f;", Field.BIGINT, False, True),
        ("const UnparsedConstant* f;", Field.OTHERPTR, False, True),
        ("safe_vector<ID> f;", Field.PLAIN, False, False),
        ("@dump Direction f;", Field.PLAIN, False, True),
    ]

    def test_table(self):
        for decl, kind, visited, dumped in self.CASES:
            with self.subTest(decl=decl):
                model, _ = generate(ROOTS + "class Foo : Node { %s }\n" % decl)
                f = model.by_name["Foo"].fields[0]
                self.assertEqual((f.kind, f.visited, f.dumped), (kind, visited, dumped))

    def test_containers_collected_in_order(self):
        model, _ = generate(ROOTS + "class Foo : Node { IndexedVector<Leaf> a; "
                            "const Vector<Expression>* b; NameMap<Leaf> c; }\n")
        self.assertEqual([c.spelling for c in model.vectors()],
                         ["Vector<Expression>", "Vector<Leaf>", "IndexedVector<Leaf>"])
        self.assertEqual(model.by_spelling["Vector<Leaf>"].id, (1 << 56) | 5)
        self.assertEqual(model.by_spelling["IndexedVector<Leaf>"].id, (2 << 56) | 5)
        self.assertEqual(model.namemaps()[0].id >> 56, 0xff)
        self.assertEqual(model.namemaps()[0].type_name, "NameMap<Leaf>")


class Ids(unittest.TestCase):
    def test_order_and_fixed(self):
        model, files = generate(ROOTS.replace("interface IDeclaration", "@id(9)\ninterface "
                                              "IDeclaration"))
        ids = {e.name: e.id for e in model.entries}
        self.assertEqual(ids, {"INode": 1, "Node": 2, "IDeclaration": 9, "Expression": 3,
                               "Leaf": 4})
        leaf_isa = body(files, "ir-base-identity.cpp", "bool Leaf::isA")
        self.assertEqual(re.findall(r"case (\d+):", leaf_isa), ["1", "2", "3", "4"])

    def test_collision(self):
        with self.assertRaisesRegex(DefError, r"base.def:\d+: Leaf would take type id 4"):
            generate(ROOTS.replace("interface IDeclaration", "@id(4)\ninterface IDeclaration"))


class Errors(unittest.TestCase):
    CASES = [
        ("class Foo : Node { @often int a; }", r":11: unknown flag @often"),
        ("class Foo { int a; }", r":11: class Foo needs a node base"),
        ("class Foo : Nope { }", r":11: Foo: node base Nope is not a node class"),
        ("class Foo : Node { @optional int a; }", r":11: a: @optional is for node pointers"),
        ("class Foo : Node { Vector<Nope> v; }", r":11: Vector<Nope>: element Nope"),
        ("@manual(everything) class Foo : Node {}", r":11: @manual: unknown member"),
        ("class Foo : Node { const NameMap<Leaf>* m; }", r":11: m: name maps are held by value"),
        ("class Foo : Node { Leaf* p; }", r":11: p: node pointers point to const nodes"),
    ]

    def test_table(self):
        for text, msg in self.CASES:
            with self.subTest(text=text):
                with self.assertRaisesRegex(DefError, "base.def" + msg):
                    generate(ROOTS + text + "\n")


class Methods(unittest.TestCase):
    CASES = [
        ("cstring toString() const override", "cstring X::toString() const"),
        ("virtual int f(int a = 3, cstring b = cstring()) const", "int X::f(int a, cstring b) const"),
        ("static const X* get(bool s = false)", "const X* X::get(bool s)"),
        ("bool operator==(const X& a) const override", "bool X::operator==(const X& a) const"),
        ("std::vector<std::pair<int, int>> g() const final",
         "std::vector<std::pair<int, int>> X::g() const"),
        ("explicit X(int a)", "X::X(int a)"),
    ]

    def test_out_of_line(self):
        for sig, head in self.CASES:
            with self.subTest(sig=sig):
                self.assertEqual(out_of_line("X", sig), head)

    def test_line_directives(self):
        text = ROOTS + "class Foo : Node {\n    method int f() const %{\n        return 1;\n    %}\n}\n"
        _, files = generate(text)
        blocks = files["ir-base-blocks.cpp"]
        want = text.splitlines().index("        return 1;") + 1
        self.assertIn('#line %d "base.def"\n    return 1;\n' % want, blocks)
        # Generated lines that follow point back into the generated file.
        lines = blocks.splitlines()
        for i, line in enumerate(lines):
            m = re.match(r'#line (\d+) "out/ir-base-blocks.cpp"', line)
            if m:
                self.assertEqual(int(m.group(1)), i + 2)


if __name__ == "__main__":
    unittest.main()
