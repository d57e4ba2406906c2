#include "frontends/p4/setHeaders.h"

#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

DoSetHeaders::DoSetHeaders(const TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoSetHeaders");
}

void DoSetHeaders::generateSetValid(const IR::Expression* dest, const IR::Expression* src,
                                    const IR::Type* destType,
                                    IR::Vector<IR::StatOrDecl>& insert) {
    const auto* structType = destType ? destType->to<IR::Type_StructLike>() : nullptr;
    if (structType == nullptr) return;
    const IR::Type* srcType = typeMap->getType(src, true);
    const auto* list = src->to<IR::ListExpression>();
    const auto* si = src->to<IR::StructExpression>();
    if (list == nullptr && si == nullptr) return;
    if (destType->is<IR::Type_Header>()) {
        LOG3("Inserting setValid for " << IR::dbp(dest));
        // A node of its own: shared with the assignment, a pass that rewrites
        // it by where it stands would rewrite it once, for one of the two.
        const auto* method =
            new IR::Member(dest->srcInfo, dest->clone()->to<IR::Expression>(),
                           IR::ID(IR::Type_Header::setValid));
        // A temporary the compiler made has no place of its own: the value
        // written is where the header comes to be.
        const auto& at = dest->srcInfo.isValid() ? dest->srcInfo : src->srcInfo;
        const auto* call = new IR::MethodCallExpression(
            at, method, new IR::Vector<IR::Type>(), new IR::Vector<IR::Argument>());
        insert.push_back(new IR::MethodCallStatement(at, call));
        return;
    }
    if (list != nullptr) {
        const auto* tt = srcType->to<IR::Type_BaseList>();
        INTERNAL_CHECK(tt != nullptr, "Null tt");
        size_t index = 0;
        for (const auto* field : structType->fields) {
            if (index >= list->components.size()) break;
            const auto* member = new IR::Member(dest->srcInfo, dest, field->name);
            generateSetValid(member, list->components.at(index++), typeMap->getType(field),
                             insert);
        }
        return;
    }
    for (const auto* field : structType->fields) {
        const auto* srcMember = si->components.getDeclaration<IR::NamedExpression>(field->name.name);
        INTERNAL_CHECK(srcMember != nullptr, "Null srcMember");
        const auto* member = new IR::Member(dest->srcInfo, dest, field->name);
        generateSetValid(member, srcMember->expression, typeMap->getType(field), insert);
    }
}

const IR::Node* DoSetHeaders::postorder(IR::AssignmentStatement* statement) {
    const IR::Type* type = typeMap->getType(statement->left, true);
    IR::IndexedVector<IR::StatOrDecl> insert;
    generateSetValid(statement->left, statement->right, type, insert);
    if (insert.empty()) return statement;
    insert.push_back(statement);
    return new IR::BlockStatement(statement->srcInfo, insert);
}

}  // namespace P4
