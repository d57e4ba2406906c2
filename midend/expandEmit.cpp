/*
 * Splits a packet emit of a struct, stack, tuple or header union into a block with one emit per
 * header inside. The statement handler first makes sure the call is the core library's emit, then
 * lets expandArg flatten the argument into header expressions and their types, and builds one call
 * from each pair. Both steps ask the type map, so the type check runs first in the pass list.
 */
#include "midend/expandEmit.h"

#include "frontends/p4/coreLibrary.h"
#include "lib/error.h"
#include "midend/coreMethod.h"

namespace P4 {

DoExpandEmit::DoExpandEmit(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoExpandEmit");
}

// Appends to both lists in step, so entry i of one belongs to entry i of the other. For a struct h
// with a header e and a two-element stack v, it appends h.e, h.v[0] and h.v[1]. The recursive
// calls ignore the result, as only the outermost caller needs to know whether it passed a single
// header.
bool DoExpandEmit::expandArg(const IR::Type* type, const IR::Argument* argument,
                             std::vector<const IR::Argument*>* headerArguments,
                             std::vector<const IR::Type*>* headerTypes) {
    if (type->is<IR::Type_Header>()) {
        headerArguments->push_back(argument);
        headerTypes->push_back(type);
        return false;
    }
    if (const auto* stack = type->to<IR::Type_Array>()) {
        int size = static_cast<int>(stack->getSize());
        for (int i = 0; i < size; i++) {
            auto* element =
                new IR::Argument(argument->srcInfo, argument->name,
                                 new IR::ArrayIndex(argument->expression, new IR::Constant(i)));
            expandArg(stack->elementType, element, headerArguments, headerTypes);
        }
        return true;
    }
    if (const auto* tuple = type->to<IR::Type_BaseList>()) {
        // A list names its components; any other tuple value, such as a
        // field of tuple type, is taken apart by constant indices.
        const auto* list = argument->expression->to<IR::ListExpression>();
        INTERNAL_CHECK(list == nullptr || list->components.size() == tuple->components.size(),
                       "%1%: not a list?", argument);
        for (size_t i = 0; i < tuple->components.size(); i++) {
            const IR::Expression* expression =
                list != nullptr ? list->components.at(i)
                                : new IR::ArrayIndex(argument->expression,
                                                     new IR::Constant(static_cast<int>(i)));
            auto* component = new IR::Argument(argument->srcInfo, argument->name, expression);
            expandArg(tuple->components.at(i), component, headerArguments, headerTypes);
        }
        return true;
    }
    if (const auto* structLike = type->to<IR::Type_StructLike>()) {
        for (const auto* field : structLike->fields) {
            auto* member =
                new IR::Argument(argument->srcInfo, argument->name,
                                 new IR::Member(argument->expression, IR::ID(field->name.name)));
            // The declared field type may be only a name, which the type tests above would not
            // match, so it is resolved first.
            expandArg(typeMap->getTypeType(field->type, true), member, headerArguments,
                      headerTypes);
        }
        return true;
    }
    // Each leaf must be a header: a bit field directly inside an emitted struct also ends here.
    INTERNAL_BUG("%1%: expected a struct or header_union type", type);
}

const IR::Node* DoExpandEmit::postorder(IR::MethodCallStatement* statement) {
    const auto* call = statement->methodCall;
    // A single header stays as it is, whatever the call: no need to resolve it.
    if (call->arguments->size() == 1) {
        // A missing type is accepted at this point; the call then goes on to the full check below.
        const auto* type = typeMap->getType(call->arguments->at(0), false);
        if (type != nullptr && type->is<IR::Type_Header>()) return statement;
    }
    const auto& packetOut = P4CoreLibrary::instance().packetOut;
    if (coreExternMethod(call, this, typeMap, packetOut, packetOut.emit) == nullptr)
        return statement;
    if (call->arguments->size() != 1) {
        error(ErrorType::ERR_UNEXPECTED, "%1%: expected exactly 1 argument", statement);
        return statement;
    }
    const auto* argument = call->arguments->at(0);
    const auto* type = typeMap->getType(argument, true);
    std::vector<const IR::Argument*> headerArguments;
    std::vector<const IR::Type*> headerTypes;
    // An aggregate with no headers, such as an empty struct, also yields true, and its emit
    // becomes an empty block.
    if (!expandArg(type, argument, &headerArguments, &headerTypes)) return statement;
    IR::IndexedVector<IR::StatOrDecl> emits;
    for (size_t i = 0; i < headerArguments.size(); i++) {
        // The type argument is the header's own type, since the one in the original call stood for
        // the whole aggregate.
        auto* emit =
            new IR::MethodCallExpression(call->srcInfo, cloneOf(call->method),
                                         new IR::Vector<IR::Type>({headerTypes.at(i)->getP4Type()}),
                                         new IR::Vector<IR::Argument>({headerArguments.at(i)}));
        emits.push_back(new IR::MethodCallStatement(call->srcInfo, emit));
    }
    return new IR::BlockStatement(emits);
}

ExpandEmit::ExpandEmit(TypeMap* typeMap, TypeChecking* typeChecking) {
    setName("ExpandEmit");
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new DoExpandEmit(typeMap)});
}

}  // namespace P4
