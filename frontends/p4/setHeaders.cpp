#include "frontends/p4/setHeaders.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

DoSetHeaders::DoSetHeaders(const TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoSetHeaders");
}

void DoSetHeaders::generateSetValid(const IR::Expression* dest, const IR::Expression* src,
                                    const IR::Type* destType,
                                    IR::Vector<IR::StatOrDecl>& insert) {
    // A header among a tuple's values, given by its fields' values, is
    // valid as well.
    if (const auto* tuple = destType ? destType->to<IR::Type_BaseList>() : nullptr) {
        const auto* list = src->to<IR::ListExpression>();
        if (list == nullptr) return;
        for (size_t i = 0; i < tuple->components.size() && i < list->components.size(); ++i)
            generateSetValid(new IR::ArrayIndex(dest->srcInfo, dest, new IR::Constant(i)),
                             list->components.at(i), tuple->components.at(i), insert);
        return;
    }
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
        const auto& at =
            placeAt.isValid() ? placeAt : dest->srcInfo.isValid() ? dest->srcInfo : src->srcInfo;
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

Visitor::profile_t DoSetHeaders::init_apply(const IR::Node* root) {
    root->apply(nameGen);
    return Transform::init_apply(root);
}

namespace {

/// Whether `a` and `b` may name the same object: the same text, or stack
/// elements of which one is picked at run time.
bool maySame(const IR::Expression* a, const IR::Expression* b) {
    if (a->toString() == b->toString()) return true;
    if (const auto* ea = a->to<IR::ArrayIndex>()) {
        const auto* eb = b->to<IR::ArrayIndex>();
        return eb != nullptr &&
               (!ea->right->is<IR::Constant>() || !eb->right->is<IR::Constant>()) &&
               maySame(ea->left, eb->left);
    }
    const auto* ma = a->to<IR::Member>();
    const auto* mb = b->to<IR::Member>();
    return ma != nullptr && mb != nullptr && ma->member == mb->member &&
           maySame(ma->expr, mb->expr);
}

/// Whether `expression` copies `header`, asks whether it is valid, or the
/// union or stack that holds it, or another member of such a union, or
/// reads a field of such another member: making `header` valid changes each
/// of these answers, and leaves those fields those of an invalid header.
bool readsWhatValidityChanges(const IR::Expression* expression, const IR::Expression* header,
                              const TypeMap* typeMap) {
    const std::string written = header->toString().string();
    std::vector<const IR::Expression*> changed{header}, unions;
    for (const IR::Expression* e = header;;) {
        const IR::Expression* holder = nullptr;
        if (const auto* member = e->to<IR::Member>()) holder = member->expr;
        if (const auto* element = e->to<IR::ArrayIndex>()) holder = element->left;
        // A member the caller made has no type: it is one of a struct.
        const IR::Type* type = holder ? typeMap->getType(holder, false) : nullptr;
        if (type == nullptr || !(type->is<IR::Type_HeaderUnion>() || type->is<IR::Type_Array>()))
            break;
        changed.push_back(holder);
        if (type->is<IR::Type_HeaderUnion>()) unions.push_back(holder);
        e = holder;
    }
    auto among = [](const IR::Expression* e, const std::vector<const IR::Expression*>& list) {
        return std::any_of(list.begin(), list.end(),
                           [e](const IR::Expression* other) { return maySame(e, other); });
    };
    bool found = false;
    // A copy of the header (`t = { t[1], { 8w1 } }`) takes its validity;
    // reading one of its fields does not.
    std::set<const IR::Expression*> accessed;
    forAllMatching<IR::Member>(expression,
                               [&](const IR::Member* member) { accessed.insert(member->expr); });
    forAllMatching<IR::Expression>(expression, [&](const IR::Expression* part) {
        if (!found && accessed.count(part) == 0 && maySame(part, header)) found = true;
    });
    forAllMatching<IR::Member>(expression, [&](const IR::Member* member) {
        const auto* asked = member->expr;
        const auto* sibling = asked->to<IR::Member>();
        const bool ofUnion = sibling != nullptr && among(sibling->expr, unions);
        if (member->member.name != IR::Type_Header::isValid) {
            if (ofUnion && asked->toString().string() != written) found = true;
            return;
        }
        if (among(asked, changed) || ofUnion) found = true;
    });
    return found;
}

/// The element of `dest` picked by an index known only at run time that
/// reads the stack it indexes (`s[(bit<1>)s[0].isValid()]`, `s[s[0].a]`),
/// or null. The index would be read again after each step that writes the
/// stack, and pick another element.
const IR::ArrayIndex* indexReadingItsStack(const IR::Expression* dest) {
    for (const IR::Expression* e = dest;;) {
        if (const auto* member = e->to<IR::Member>()) {
            e = member->expr;
            continue;
        }
        const auto* element = e->to<IR::ArrayIndex>();
        if (element == nullptr) return nullptr;
        if (!element->right->is<IR::Constant>()) {
            std::string stack = element->left->toString().string();
            bool reads = false;
            forAllMatching<IR::Expression>(element->right, [&](const IR::Expression* part) {
                if (!reads && part->toString().string() == stack) reads = true;
            });
            if (reads) return element;
        }
        e = element->left;
    }
}

/// `dest` with `element` replaced by `replacement`.
const IR::Expression* replaceElement(const IR::Expression* dest, const IR::ArrayIndex* element,
                                     const IR::Expression* replacement) {
    if (dest == element) return replacement;
    if (const auto* member = dest->to<IR::Member>())
        return new IR::Member(member->srcInfo, replaceElement(member->expr, element, replacement),
                              member->member);
    const auto* index = dest->checkedTo<IR::ArrayIndex>();
    return new IR::ArrayIndex(index->srcInfo, replaceElement(index->left, element, replacement),
                              index->right);
}

/// Whether `header` is a member of a union: writing it, or changing its
/// validity, also makes the other members invalid, a step of its own.
bool inUnion(const IR::Expression* header, const TypeMap* typeMap) {
    const auto* member = header->to<IR::Member>();
    if (member == nullptr) return false;
    const IR::Type* holder = typeMap->getType(member->expr, true);
    return holder != nullptr && holder->is<IR::Type_HeaderUnion>();
}

}  // namespace

const IR::Expression* DoSetHeaders::pickOnce(const IR::Expression* dest,
                                             const IR::ArrayIndex* element,
                                             const Util::SourceInfo& at,
                                             IR::IndexedVector<IR::StatOrDecl>& insert) {
    const IR::Type* indexType = typeMap->getType(element->right, true);
    cstring name = nameGen.newName("tmp");
    insert.push_back(new IR::Declaration_Variable(at, IR::ID(name), indexType->getP4Type()));
    insert.push_back(new IR::AssignmentStatement(
        at, new IR::PathExpression(at, new IR::Path(IR::ID(at, name))), element->right));
    const auto* once = new IR::ArrayIndex(
        element->srcInfo, element->left, new IR::PathExpression(at, new IR::Path(IR::ID(at, name))));
    return replaceElement(dest, element, once);
}

const IR::Node* DoSetHeaders::postorder(IR::MethodCallStatement* statement) {
    // setValid or setInvalid of a union member in a stack element picked
    // by an index that reads the stack: the other members are made invalid
    // first, which would change the element the index picks.
    const auto* method = statement->methodCall->method->to<IR::Member>();
    if (method == nullptr || (method->member.name != IR::Type_Header::setValid &&
                              method->member.name != IR::Type_Header::setInvalid))
        return statement;
    const IR::Type* type = typeMap->getType(method->expr, false);
    if (type == nullptr || !type->is<IR::Type_Header>() || !inUnion(method->expr, typeMap))
        return statement;
    const auto* element = indexReadingItsStack(method->expr);
    if (element == nullptr) return statement;
    const auto& at = statement->srcInfo;
    IR::IndexedVector<IR::StatOrDecl> picked;
    const auto* header = pickOnce(method->expr, element, at, picked);
    const auto* call = new IR::MethodCallExpression(
        statement->methodCall->srcInfo, new IR::Member(method->srcInfo, header, method->member),
        statement->methodCall->typeArguments, statement->methodCall->arguments);
    picked.push_back(new IR::MethodCallStatement(at, call));
    return new IR::BlockStatement(at, picked);
}

const IR::Node* DoSetHeaders::postorder(IR::AssignmentStatement* statement) {
    const IR::Type* type = typeMap->getType(statement->left, true);
    IR::IndexedVector<IR::StatOrDecl> insert;
    const auto* header = type ? type->to<IR::Type_Header>() : nullptr;
    const bool initialiser = statement->right->is<IR::ListExpression>() ||
                             statement->right->is<IR::StructExpression>();
    // A write that takes more than one step (made valid, then its fields
    // written; or the other members of its union made invalid first) picks
    // a stack element once, before the first step. A value that reads
    // validity, or another member of the union, takes the temporary header
    // below, which is copied in one step.
    const bool steps = header != nullptr && (initialiser || inUnion(statement->left, typeMap));
    bool readsValidity =
        steps && readsWhatValidityChanges(statement->right, statement->left, typeMap);
    // Of a struct, the headers its value gives by their fields are made
    // valid first: a value that reads their validity takes the temporary.
    const auto* structLike = type ? type->to<IR::Type_StructLike>() : nullptr;
    const bool tuple = type != nullptr && type->is<IR::Type_BaseList>();
    if (initialiser && header == nullptr && (structLike != nullptr || tuple)) {
        IR::IndexedVector<IR::StatOrDecl> made;
        generateSetValid(statement->left, statement->right, type, made);
        for (const auto* step : made) {
            const auto* call = step->checkedTo<IR::MethodCallStatement>()->methodCall;
            if (readsWhatValidityChanges(statement->right,
                                         call->method->checkedTo<IR::Member>()->expr, typeMap))
                readsValidity = true;
        }
    }
    if (steps && !readsValidity) {
        if (const auto* element = indexReadingItsStack(statement->left)) {
            const auto& at = statement->srcInfo;
            IR::IndexedVector<IR::StatOrDecl> picked;
            const auto* left = pickOnce(statement->left, element, at, picked);
            generateSetValid(left, statement->right, type, picked);
            picked.push_back(new IR::AssignmentStatement(at, left, statement->right));
            return new IR::BlockStatement(statement->srcInfo, picked);
        }
    }
    if (initialiser && readsValidity) {
        // Making the header valid first would change what the value reads.
        cstring name = nameGen.newName("tmp");
        const auto& at = statement->srcInfo;
        insert.push_back(new IR::Declaration_Variable(
            at, IR::ID(name),
            tuple ? type->getP4Type() : new IR::Type_Name(new IR::Path(structLike->name))));
        const auto* temporary = new IR::PathExpression(at, new IR::Path(IR::ID(at, name)));
        generateSetValid(temporary, statement->right, type, insert);
        insert.push_back(new IR::AssignmentStatement(at, temporary, statement->right));
        insert.push_back(new IR::AssignmentStatement(
            at, statement->left, new IR::PathExpression(at, new IR::Path(IR::ID(at, name)))));
        return new IR::BlockStatement(statement->srcInfo, insert);
    }
    // The destination of an inlined copy is the caller's argument; the
    // assignment, as written, is where the header comes to be.
    if (statement->left->srcInfo.isValid() &&
        !Util::writtenAssignment(statement->left->srcInfo).isValid() &&
        Util::writtenAssignmentAround(statement->srcInfo).isValid())
        placeAt = statement->srcInfo;
    generateSetValid(statement->left, statement->right, type, insert);
    placeAt = Util::SourceInfo();
    if (insert.empty()) return statement;
    insert.push_back(statement);
    return new IR::BlockStatement(statement->srcInfo, insert);
}

}  // namespace P4
