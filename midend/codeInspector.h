#ifndef MIDEND_CODEINSPECTOR_H_
#define MIDEND_CODEINSPECTOR_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// A search of code alone: the subtrees of types are not walked, as they
/// hold no code; parsers and controls, which are types too, are walked.
class CodeInspector : public Inspector {
 public:
    bool preorder(const IR::Type*) override { return false; }
    bool preorder(const IR::P4Parser*) override { return true; }
    bool preorder(const IR::P4Control*) override { return true; }
};

}  // namespace P4

#endif  // MIDEND_CODEINSPECTOR_H_
