#ifndef FRONTENDS_P4_14_FROMV1_0_FIXUPSUPPORT_H_
#define FRONTENDS_P4_14_FROMV1_0_FIXUPSUPPORT_H_

#include "frontends/p4-14/fromv1.0/logAs.h"
#include "ir/ir.h"

namespace P4::P4V1 {

/// Puts the declarations a fix-up made in front of the program's own.
inline void prependObjects(IR::P4Program *program, const IR::Vector<IR::Node> &declarations) {
    if (declarations.empty()) return;
    IR::Vector<IR::Node> objects = declarations;
    for (const auto *object : program->objects) objects.push_back(object);
    program->objects = objects;
}

}  // namespace P4::P4V1

#endif  // FRONTENDS_P4_14_FROMV1_0_FIXUPSUPPORT_H_
