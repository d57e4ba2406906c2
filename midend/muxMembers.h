#ifndef MIDEND_MUXMEMBERS_H_
#define MIDEND_MUXMEMBERS_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Reads a field, an element or the validity of a conditional value in the
/// branches of the conditional: `(c ? h : g).a` becomes `c ? h.a : g.a`.
/// Comparisons of conditional headers and structs, and the flattening of
/// structs, leave such reads; the target reads fields of named instances
/// only. A field of a struct literal is the literal's component.
class MuxMembers : public Transform {
 public:
    MuxMembers() { setName("MuxMembers"); }
    const IR::Node* postorder(IR::Member* expression) override;
    const IR::Node* postorder(IR::ArrayIndex* expression) override;
    const IR::Node* postorder(IR::MethodCallExpression* expression) override;
};

}  // namespace P4

#endif  // MIDEND_MUXMEMBERS_H_
