#ifndef MIDEND_REMOVELEFTSLICES_H_
#define MIDEND_REMOVELEFTSLICES_H_

#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Rewrites `e[h:l] = v` as an assignment of the whole of `e` that keeps
/// the bits outside the slice: the target writes whole fields only.
class DoRemoveLeftSlices : public StatementTransform {
    const TypeMap *typeMap;

 public:
    explicit DoRemoveLeftSlices(const TypeMap *typeMap);
    const IR::Node *postorder(IR::AssignmentStatement *statement) override;
};

class RemoveLeftSlices : public PassManager {
 public:
    explicit RemoveLeftSlices(TypeMap *typeMap);
};

}  // namespace P4

#endif  // MIDEND_REMOVELEFTSLICES_H_
