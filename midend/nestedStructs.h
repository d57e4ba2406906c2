#ifndef MIDEND_NESTEDSTRUCTS_H_
#define MIDEND_NESTEDSTRUCTS_H_

#include <map>

#include "frontends/common/resolveReferences/referenceMap.h"
#include "frontends/common/resolveReferences/resolveReferences.h"
#include "frontends/p4/cloner.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "ir/ir.h"
#include "ir/pass_manager.h"
#include "lib/ordered_map.h"

namespace P4 {

/// The variables of nested struct types that are split into one variable
/// per leaf, and what each rewritten expression stands for.
class ComplexValues {
   public:
    /// One struct value or one leaf.
    struct Component : public IHasDbPrint {
        ~Component() override = default;
        /// The expression for this component, standing at `srcInfo`, the
        /// place of the expression it replaces.
        virtual const IR::Expression* convertToExpression(Util::SourceInfo srcInfo) const = 0;
        virtual Component* getComponent(cstring name) const = 0;
    };

    /// A leaf held in one variable.
    struct FinalName : public Component {
        cstring leafName;
        explicit FinalName(cstring leafName) : leafName(leafName) {}
        void dbprint(std::ostream& out) const override { out << leafName << std::endl; }
        const IR::Expression* convertToExpression(Util::SourceInfo srcInfo) const override;
        Component* getComponent(cstring) const override { return nullptr; }
    };

    /// A struct that has been split.
    struct FieldsMap : public Component {
        ordered_map<cstring, Component*> fieldComponents;
        const IR::Type_Struct* type;
        explicit FieldsMap(const IR::Type* type);
        void dbprint(std::ostream& out) const override;
        const IR::Expression* convertToExpression(Util::SourceInfo srcInfo) const override;
        Component* getComponent(cstring name) const override;
    };

    std::map<const IR::Declaration_Variable*, Component*> variableComponents;
    std::map<const IR::Expression*, Component*> translations;
    TypeMap* typeMap;
    NameGenerator* nameGenerator;

    ComplexValues(TypeMap* typeMap, NameGenerator* nameGenerator);
    bool isNestedStruct(const IR::Type* type) const;
    /// Declares the leaf variables of `type` under `prefix` into `result`
    /// and fills `map`; each leaf carries `annotations` and stands at
    /// `srcInfo`, the declaration's place.
    /// `Result` is the vector the declaration's place takes: a vector of
    /// declarations, or the indexed statement list of a function body.
    template <class Result>
    void explode(std::string_view prefix, const IR::Type_Struct* type, FieldsMap* map,
                 Result* result, const IR::Vector<IR::Annotation>& annotations,
                 Util::SourceInfo srcInfo);
    void setTranslation(const IR::Expression* expression, Component* component);
    Component* findTranslation(const IR::Expression* expression) const;
};

/// Replaces local variables of nested struct types by one variable per leaf
/// and rewrites their uses.
class RemoveNestedStructs : public CodeTransform, public ResolutionContext {
    MinimalNameGenerator nameGenerator;
    ComplexValues values;

   public:
    explicit RemoveNestedStructs(TypeMap* typeMap);
    Visitor::profile_t init_apply(const IR::Node* root) override;
    const IR::Node* postorder(IR::Declaration_Variable* declaration) override;
    const IR::Node* postorder(IR::PathExpression* expression) override;
    const IR::Node* postorder(IR::Member* expression) override;
    const IR::Node* postorder(IR::MethodCallExpression* expression) override;
};

class NestedStructs : public PassManager {
   public:
    explicit NestedStructs(TypeMap* typeMap, TypeChecking* typeChecking = nullptr);
};

}  // namespace P4

#endif  // MIDEND_NESTEDSTRUCTS_H_
