#ifndef FRONTENDS_P4_MOVECONSTRUCTORS_H_
#define FRONTENDS_P4_MOVECONSTRUCTORS_H_

#include "frontends/common/resolveReferences/referenceMap.h"
#include "ir/ir.h"
#include "ir/visitor.h"
#include "lib/ordered_map.h"

namespace P4 {

/// Turns constructor calls inside parsers and controls into instances
/// declared among their locals, referenced where the calls stood.
class MoveConstructors : public Transform {
    enum class Region { InParserLocals, InControlLocals, InBody, Outside };

    MinimalNameGenerator* nameGen = nullptr;
    /// The calls replaced and not yet declared, in the order replaced.
    ordered_map<const IR::ConstructorCallExpression*, cstring> cmap;
    /// The control-plane names of the calls given as constructor arguments
    /// of a parser or control instance, by the call as written.
    ordered_map<const IR::ConstructorCallExpression*, cstring> argumentNames;
    /// The control-plane names of the replaced calls that have one.
    ordered_map<const IR::ConstructorCallExpression*, cstring> externalNames;
    Region region = Region::Outside;
    /// The parsers and controls of the program by name.
    ordered_map<cstring, const IR::IContainer*> blocks;

    IR::Vector<IR::Declaration> instances() const;
    bool declarePerLocal(IR::IndexedVector<IR::Declaration>& locals);
    void nameArguments(const IR::Type* type, const IR::Vector<IR::Argument>* arguments,
                       cstring prefix);

 public:
    MoveConstructors() { setName("MoveConstructors"); }

    profile_t init_apply(const IR::Node* root) override;
    const IR::Node* preorder(IR::P4Parser* parser) override;
    const IR::Node* preorder(IR::P4Control* control) override;
    const IR::Node* preorder(IR::P4Table* table) override;
    const IR::Node* preorder(IR::IndexedVector<IR::Declaration>* locals) override;
    const IR::Node* preorder(IR::Declaration_Instance* instance) override;
    const IR::Node* preorder(IR::ConstructorCallExpression* call) override;
    const IR::Node* postorder(IR::ConstructorCallExpression* call) override;
};

}  // namespace P4

#endif  // FRONTENDS_P4_MOVECONSTRUCTORS_H_
