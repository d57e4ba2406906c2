#ifndef IR_VISITOR_H_
#define IR_VISITOR_H_

#include "ir/ir.h"

namespace P4 {

/// What the IR's child visiting needs of a visitor: one call that visits a
/// node under a child name and returns what takes its place, and the typed
/// entry points through which `visit_children` hands over each child. The
/// visitor kinds (Inspector, Modifier, Transform) build on this.
class Visitor {
 public:
    virtual ~Visitor();

    /// Visits `n` under the child name `name`; returns the node that takes
    /// its place (`n` itself for a read-only visitor).
    virtual const IR::Node* apply_visitor(const IR::Node* n, const char* name = nullptr) = 0;
    /// A read-only visit got back another node than it gave.
    virtual void visitor_const_error();

    // Typed entry points, one pair per node class and vector instance. The
    // first form stores the result back (a result of another class is an
    // internal failure); the second requires the very node back.
    void visit(const IR::Node*& n, const char* name = nullptr);
    void visit(const IR::Node* const& n, const char* name = nullptr);
#define IRNODE_VISIT_ENTRY(T)                                  \
    void visit(const T*& n, const char* name = nullptr); \
    void visit(const T* const& n, const char* name = nullptr);
    IRNODE_ALL_TYPES(IRNODE_VISIT_ENTRY)
#undef IRNODE_VISIT_ENTRY
};

}  // namespace P4

#endif  // IR_VISITOR_H_
