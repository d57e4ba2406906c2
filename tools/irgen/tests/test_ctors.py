"""Tests of the generated constructors."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from model import DefError  # noqa: E402
from tests.test_irgen import ROOTS, generate  # noqa: E402


def ctors(header, cls):
    """The parameter lists declared for `cls`, as written."""
    body = header[header.index("class %s " % cls):]
    body = body[:body.index("\n};")]
    found = re.finditer(r"^\s*(?:explicit )?%s\((.*)\);$" % cls, body, re.M)
    return [m.group(1) for m in found if "=" not in m.group(1) and "JSONLoader" not in m.group(1)]


def types(params):
    return [re.sub(r"\s*\w+$", "", p.strip()) for p in params.split(",")] if params else []


class Overloads(unittest.TestCase):
    DEFS = ROOTS + """
abstract Decl : Node {
    ID name;
    long declid = nextId++;
    decl %{ static long nextId; %}
}
class Var : Decl {
    Vector<Expression> annotations;
    const Expression* type;
    @optional const Expression* init = nullptr;
}
class Two : Node {
    int a = 1;
    int b = 2;
}
class Hand : Node {
    const Expression* e;
    decl %{
        explicit Hand(const Expression* e);   // written by hand
        Hand(ID name, int n = 0);
    %}
}
"""

    def setUp(self):
        _, files = generate(self.DEFS)
        self.h = files["ir-generated.h"]
        self.cpp = files["ir-base-ctors.cpp"]

    def test_forms(self):
        cases = [
            ("Var", [
                ["Util::SourceInfo", "const ID&", "const Vector<Expression>&",
                 "const Expression*", "const Expression*"],
                ["Util::SourceInfo", "const ID&", "const Vector<Expression>&",
                 "const Expression*"],
                ["Util::SourceInfo", "const ID&", "const Expression*", "const Expression*"],
                ["Util::SourceInfo", "const ID&", "const Expression*"],
                ["const ID&", "const Vector<Expression>&", "const Expression*",
                 "const Expression*"],
                ["const ID&", "const Vector<Expression>&", "const Expression*"],
                ["const ID&", "const Expression*", "const Expression*"],
                ["const ID&", "const Expression*"]]),
            # (int) once: it binds to `a`, the earlier field.
            ("Two", [["Util::SourceInfo", "int", "int"], ["Util::SourceInfo", "int"],
                     ["Util::SourceInfo"], ["int", "int"], ["int"], []]),
            ("Hand", [["Util::SourceInfo", "const Expression*"]]),
        ]
        for cls, want in cases:
            with self.subTest(cls=cls):
                self.assertEqual([types(p) for p in ctors(self.h, cls)], want)

    def test_counted_field_is_no_parameter(self):
        self.assertNotIn("declid", "".join(ctors(self.h, "Var")))
        self.assertNotIn("declid(", self.cpp)

    def test_one_parameter_is_explicit(self):
        self.assertIn("explicit Two(int a);", self.h)
        self.assertIn("    Two();", self.h)

    def test_levels_store_and_check(self):
        i = self.cpp.index("Var::Var(const ID& irgen_name, const Expression* irgen_type)")
        text = self.cpp[i:self.cpp.index("\n}", i)]
        self.assertIn(": Decl(irgen_name), type(irgen_type) {", text)
        self.assertIn("validate();", text)
        self.assertIn("Decl::Decl(Util::SourceInfo irgen_srcInfo, const ID& irgen_name)\n"
                      "    : Node(irgen_srcInfo), name(irgen_name) {\n    validate();\n}",
                      self.cpp)


class Derivations(unittest.TestCase):
    DEFS = ROOTS + """
class Un : Expression {
    const Expression* expr;
    ctor %{
        if (!srcInfoGiven && expr) srcInfo = expr->srcInfo;
    %}
}
"""

    def test_block_runs_before_the_check(self):
        _, files = generate(self.DEFS)
        cpp = files["ir-base-ctors.cpp"]
        for head, given in [("Un::Un(Util::SourceInfo irgen_srcInfo, const Expression* irgen_type,",
                             "true"), ("Un::Un(const Expression* irgen_type, const Expression* irgen_expr)", "false")]:
            with self.subTest(head=head):
                text = cpp[cpp.index(head):]
                text = text[:text.index("\n}")]
                self.assertRegex(text, r"constexpr bool srcInfoGiven = %s;\n#line \d+ " % given)
                self.assertIn("if (!srcInfoGiven && expr) srcInfo = expr->srcInfo;\n#line", text)
                self.assertTrue(text.endswith("    validate();"))

    def test_block_needs_generated_constructors(self):
        with self.assertRaises(DefError):
            generate(self.DEFS.replace("class Un", "@manual(constructors)\nclass Un"))


class BaseForms(unittest.TestCase):
    """A subclass offers only what its base's overloads can carry."""

    DEFS = ROOTS + """
abstract B : Node {
    int a = 1;
    int b = 2;
}
class D : B {}
"""

    def test_dropped_base_form_is_not_called(self):
        _, files = generate(self.DEFS)
        self.assertEqual([types(p) for p in ctors(files["ir-generated.h"], "D")],
                         [types(p) for p in ctors(files["ir-generated.h"], "B")])


if __name__ == "__main__":
    unittest.main()
