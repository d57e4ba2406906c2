#ifndef MIDEND_MIDENDLAST_H_
#define MIDEND_MIDENDLAST_H_

#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// Does nothing; gives the end of a mid-end list a name to dump after.
class MidEndLast : public Inspector {
 public:
    MidEndLast() { setName("MidEndLast"); }
    bool preorder(const IR::P4Program *) override { return false; }
};

}  // namespace P4

#endif  // MIDEND_MIDENDLAST_H_
