#ifndef MIDEND_SELECTTRANSFORM_H_
#define MIDEND_SELECTTRANSFORM_H_

#include "frontends/p4/cloner.h"

namespace P4 {

/// A rewrite of select expressions alone: they stand only in parser
/// states, so neither controls nor types are walked.
class SelectTransform : public CodeTransform {
 public:
    const IR::Node* preorder(IR::P4Control* control) override {
        prune();
        return control;
    }
};

}  // namespace P4

#endif  // MIDEND_SELECTTRANSFORM_H_
