#ifndef BACKENDS_VESKA_PNA_NIC_CHECKUNSUPPORTED_H_
#define BACKENDS_VESKA_PNA_NIC_CHECKUNSUPPORTED_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4::VESKA {

/// Rejects what the target cannot run: loops.
class CheckUnsupported : public Inspector {
 public:
    bool preorder(const IR::ForStatement *statement) override;
    bool preorder(const IR::ForInStatement *statement) override;
};

}  // namespace P4::VESKA

#endif  // BACKENDS_VESKA_PNA_NIC_CHECKUNSUPPORTED_H_
