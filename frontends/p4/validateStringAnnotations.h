#ifndef FRONTENDS_P4_VALIDATESTRINGANNOTATIONS_H_
#define FRONTENDS_P4_VALIDATESTRINGANNOTATIONS_H_

#include "frontends/p4/typeChecking/typeMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"

namespace P4 {

/// The annotations "name", "deprecated" and "noWarn" carry one string.
class ValidateStringAnnotations final : public Inspector {
 public:
    void postorder(const IR::Annotation* annotation) override;
};

/// A "match" annotation on a struct field names one match kind.
class ValidateMatchAnnotations final : public Inspector {
    const TypeMap* typeMap;

 public:
    explicit ValidateMatchAnnotations(const TypeMap* typeMap) : typeMap(typeMap) {
        setName("ValidateMatchAnnotations");
    }
    void postorder(const IR::Annotation* annotation) override;
};

/// The size of a parser value set is an integer literal.
class ValidateValueSets final : public Inspector {
 public:
    ValidateValueSets() { setName("ValidateValueSets"); }
    void postorder(const IR::P4ValueSet* valueSet) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_VALIDATESTRINGANNOTATIONS_H_
