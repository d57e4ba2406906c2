#ifndef MIDEND_COMPILETIMEOPS_H_
#define MIDEND_COMPILETIMEOPS_H_

#include <set>
#include <utility>

#include "ir/ir.h"
#include "ir/visitor.h"
#include "midend/codeInspector.h"

namespace P4 {

/// Rejects the divisions and modulos that constant folding left: the
/// target computes neither at run time. Each operation the program wrote is
/// reported once, at its own position, however many copies of it remain.
class CompileTimeOperations : public CodeInspector {
    /// The written ranges reported, by start and end.
    std::set<std::pair<Util::SourcePosition, Util::SourcePosition>> reported;

    void reportNotConstant(const IR::Operation_Binary *expression);

 public:
    CompileTimeOperations() { setName("CompileTimeOperations"); }
    profile_t init_apply(const IR::Node *root) override;
    void postorder(const IR::Div *expression) override;
    void postorder(const IR::Mod *expression) override;
};

}  // namespace P4

#endif  // MIDEND_COMPILETIMEOPS_H_
