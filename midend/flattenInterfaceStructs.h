#ifndef MIDEND_FLATTENINTERFACESTRUCTS_H_
#define MIDEND_FLATTENINTERFACESTRUCTS_H_

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "lib/ordered_map.h"

namespace P4 {

/// Chooses the annotations of nested struct types that reach the flat
/// fields made from them; this one keeps every annotation.
class AnnotationSelectionPolicy {
   public:
    virtual ~AnnotationSelectionPolicy() = default;
    virtual bool keep(const IR::Annotation*) { return true; }
};

/// The flat replacement of a struct-like type whose fields are structured:
/// one field per leaf of the nesting. T is the class of the field types
/// that are opened (every struct-like type, or structs only).
template <class T>
class StructTypeReplacement : public IHasDbPrint {
    /// A value of struct-like type in the nesting: its type, and what each
    /// field of it became. Kept as a tree, not by whole paths, so that deep
    /// nesting costs memory in proportion to the type.
    struct Opened {
        const IR::Type_StructLike* type = nullptr;
        std::map<cstring, Opened*> inner;
        /// The flat field of each leaf field.
        std::map<cstring, cstring> leaves;
    };
    Opened* root = nullptr;
    /// Of a type that is not opened itself.
    cstring rootLeaf;
    unsigned leafCount = 0;
    /// Names of instances that other flat types have made already, which
    /// a leaf that is an instance itself must not take again.
    const std::set<cstring>* takenInstances = nullptr;

    /// The opened value at `path` (".s.t", "" for the type itself), or,
    /// when `path` is a leaf, null with `leaf` set.
    const Opened* find(std::string_view path, cstring* leaf) const;
    const IR::StructExpression* explode(const IR::Expression* root, const Opened* opened) const;

   public:
    const IR::Type* flatType = nullptr;
    /// The flat names of the leaves that are headers, header unions or
    /// stacks.
    std::vector<cstring> instances;

    StructTypeReplacement(const TypeMap* typeMap, const IR::Type_StructLike* type,
                          AnnotationSelectionPolicy* policy,
                          const std::set<cstring>* takenInstances = nullptr);
    /// Flattens `type`, found at `path` as field `name` of `parent` (null
    /// for the type itself). `position` is that of the field the leaf comes
    /// from, kept for the diagnostics about the flat field.
    void flatten(const TypeMap* typeMap, std::string& path, Opened* parent, cstring name,
                 const IR::Type* type, const IR::Vector<IR::Annotation>& annotations,
                 IR::IndexedVector<IR::StructField>& fields, AnnotationSelectionPolicy* policy,
                 const Util::SourceInfo& position = Util::SourceInfo());
    /// A struct expression over the flat fields of `root` for the opened
    /// path `path`.
    const IR::StructExpression* explode(const IR::Expression* root, std::string_view path) const;
    /// The flat field of the leaf at `path` (".s.x"); null when `path` is
    /// no leaf.
    cstring leafName(std::string_view path) const {
        cstring leaf;
        find(path, &leaf);
        return leaf;
    }
    /// Whether `path` is an opened value of struct-like type.
    bool opens(std::string_view path) const { return find(path, nullptr) != nullptr; }
    void dbprint(std::ostream& out) const override;
};

/// The replacements of the interface structs, shared by the two workers.
class NestedStructMap {
   public:
    TypeMap* typeMap;
    ordered_map<const IR::Type*, StructTypeReplacement<IR::Type_Struct>*> replacements;
    /// The flat names of the leaves of the replacements made so far that
    /// are headers, header unions or stacks.
    std::set<cstring> instanceLeaves;

    explicit NestedStructMap(TypeMap* typeMap) : typeMap(typeMap) { INTERNAL_CHECK_NULL(typeMap); }
    void createReplacement(const IR::Type_Struct* type);
    StructTypeReplacement<IR::Type_Struct>* get(const IR::Type* type) const {
        auto it = replacements.find(type);
        return it == replacements.end() ? nullptr : it->second;
    }
};

/// Finds the struct type arguments of package instances that have struct
/// fields.
class FindTypesToReplace : public Inspector {
    NestedStructMap* map;

   public:
    explicit FindTypesToReplace(NestedStructMap* map) : map(map) { setName("FindTypesToReplace"); }
    bool preorder(const IR::Declaration_Instance* instance) override;
    // Packages are instantiated at the top level: nothing inside a type,
    // parser, control, action or function is looked at.
    bool preorder(const IR::Type*) override { return false; }
    bool preorder(const IR::P4Action*) override { return false; }
    bool preorder(const IR::Function*) override { return false; }
};

/// Puts the flat structs in place and rewrites the accesses through the
/// apply parameters of parsers and controls.
class ReplaceStructs : public Transform, public ResolutionContext {
    NestedStructMap* map;
    std::map<const IR::Parameter*, StructTypeReplacement<IR::Type_Struct>*> replacedParameters;

    const IR::Node* recordParameters(const IR::ParameterList* parameters, const IR::Node* node);

   public:
    explicit ReplaceStructs(NestedStructMap* map) : map(map) { setName("ReplaceStructs"); }
    const IR::Node* preorder(IR::P4Program* program) override;
    const IR::Node* postorder(IR::Type_Struct* type) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::P4Action* action) override;
    const IR::Node* postorder(IR::Member* expression) override;
};

class FlattenInterfaceStructs : public PassManager {
    NestedStructMap sm;

   public:
    explicit FlattenInterfaceStructs(TypeMap* typeMap);
};

}  // namespace P4

#endif  // MIDEND_FLATTENINTERFACESTRUCTS_H_
