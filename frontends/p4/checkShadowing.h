#ifndef FRONTENDS_P4_CHECKSHADOWING_H_
#define FRONTENDS_P4_CHECKSHADOWING_H_

#include "frontends/common/qzm_context.h"
#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "ir/pass_manager.h"

namespace P4 {

/// Warns about declarations that hide others and reports names an abstract
/// method cannot reach; resolves names into a map of its own, so it
/// changes nothing the other passes see.
class CheckShadowing : public PassManager {
    ReferenceMap refMap;

 public:
    CheckShadowing() {
        refMap.setIsV1(QZMContext::inputIsP4_14());
        passes.push_back(new ResolveReferences(&refMap, true));
        setName("CheckShadowing");
    }
};

}  // namespace P4

#endif  // FRONTENDS_P4_CHECKSHADOWING_H_
