#include "ir/visitor.h"

#include "lib/exceptions.h"

namespace P4 {

Visitor::~Visitor() = default;

void Visitor::visitor_const_error() { INTERNAL_BUG("const Visitor wants to change IR"); }

void Visitor::visit(const IR::Node*& n, const char* name) { n = apply_visitor(n, name); }

void Visitor::visit(const IR::Node* const& n, const char* name) {
    if (apply_visitor(n, name) != n) visitor_const_error();
}

}  // namespace P4
