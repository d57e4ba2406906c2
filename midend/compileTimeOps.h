#ifndef MIDEND_COMPILETIMEOPS_H_
#define MIDEND_COMPILETIMEOPS_H_

#include "ir/ir.h"
#include "ir/visitor.h"
#include "midend/codeInspector.h"

namespace P4 {

/// Rejects the divisions and modulos that constant folding left: the
/// target computes neither at run time.
class CompileTimeOperations : public CodeInspector {
 public:
    CompileTimeOperations() { setName("CompileTimeOperations"); }
    void postorder(const IR::Div *expression) override;
    void postorder(const IR::Mod *expression) override;
};

}  // namespace P4

#endif  // MIDEND_COMPILETIMEOPS_H_
