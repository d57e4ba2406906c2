/*
 * Declares the passes that flatten headers with nested structs: a finder that records
 * replacements, and a rewriter that reads them through a pointer to the finder, so the finder must
 * run first and outlive it.
 */
#ifndef MIDEND_FLATTENHEADERS_H_
#define MIDEND_FLATTENHEADERS_H_

#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "lib/ordered_map.h"
#include "midend/flattenInterfaceStructs.h"

namespace P4 {

/// Finds the header types that have struct-typed fields.
class FindHeaderTypesToReplace : public Inspector {
    TypeMap* typeMap;
    AnnotationSelectionPolicy* policy;

   public:
    // Keyed by header name; filled by this pass and read by ReplaceHeaders.
    ordered_map<cstring, StructTypeReplacement<IR::Type_StructLike>*> replacements;

    FindHeaderTypesToReplace(TypeMap* typeMap, AnnotationSelectionPolicy* policy);
    bool preorder(const IR::Type_Header* type) override;
    void createReplacement(const IR::Type_Header* type, AnnotationSelectionPolicy* policy);
};

/// Puts the flat headers in place and rewrites the accesses through them.
class ReplaceHeaders : public Transform {
    TypeMap* typeMap;
    FindHeaderTypesToReplace* findHeaderTypes;

   public:
    ReplaceHeaders(TypeMap* typeMap, FindHeaderTypesToReplace* findHeaderTypes);
    const IR::Node* preorder(IR::P4Program* program) override;
    const IR::Node* postorder(IR::Type_Header* type) override;
    const IR::Node* postorder(IR::Member* expression) override;
};

class FlattenHeaders : public PassManager {
   public:
    // With a null policy the annotations written on nested struct types do not reach the flat
    // fields; those on the fields do, name annotations excepted.
    explicit FlattenHeaders(TypeMap* typeMap, AnnotationSelectionPolicy* policy = nullptr);
};

}  // namespace P4

#endif  // MIDEND_FLATTENHEADERS_H_
