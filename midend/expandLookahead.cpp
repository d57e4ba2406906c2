#include "midend/expandLookahead.h"

#include "frontends/p4/coreLibrary.h"
#include "ir/configuration.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/written_text.h"
#include "midend/coreMethod.h"

namespace P4 {

DoExpandLookahead::DoExpandLookahead(TypeMap* typeMap, bool expandHeaders)
    : typeMap(typeMap), expandHeaders(expandHeaders) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoExpandLookahead");
}

Visitor::profile_t DoExpandLookahead::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    root->apply(nameGenerator);
    return result;
}

const IR::Node* DoExpandLookahead::preorder(IR::P4Control* control) {
    prune();
    return control;
}

const IR::Node* DoExpandLookahead::preorder(IR::P4Parser* parser) {
    newDeclarations.clear();
    return parser;
}

const IR::Node* DoExpandLookahead::postorder(IR::P4Parser* parser) {
    if (!newDeclarations.empty())
        parser->parserLocals.insert(parser->parserLocals.end(), newDeclarations.begin(),
                                    newDeclarations.end());
    return parser;
}

void DoExpandLookahead::expand(const IR::PathExpression* bits, const IR::Type* type,
                               unsigned* offset, const IR::Expression* destination,
                               IR::IndexedVector<IR::StatOrDecl>* output) {
    if (type->is<IR::Type_Struct>() || type->is<IR::Type_Header>()) {
        if (type->is<IR::Type_Header>()) {
            // With expansion off the header is skipped, but its bits still
            // lie in the temporary: step over them.
            if (!expandHeaders) {
                int width = typeMap->widthBits(type, destination, false);
                if (width > 0) *offset -= static_cast<unsigned>(width);
                return;
            }
            auto* setValid = new IR::MethodCallExpression(
                new IR::Member(destination, IR::ID(IR::Type_Header::setValid)),
                new IR::Vector<IR::Type>(), new IR::Vector<IR::Argument>());
            output->push_back(new IR::MethodCallStatement(setValid));
        }
        for (const auto* field : type->to<IR::Type_StructLike>()->fields) {
            const auto* fieldType = typeMap->getTypeType(field->type, true);
            expand(bits, fieldType, offset, new IR::Member(destination, IR::ID(field->name.name)),
                   output);
        }
    } else if (type->is<IR::Type_Bits>() || type->is<IR::Type_Boolean>()) {
        int size = type->width_bits();
        if (size == 0) return;
        const auto* sliceType = IR::Type_Bits::get(size);
        const IR::Expression* value = new IR::Slice(
            sliceType, cloneOf(bits), new IR::Constant(static_cast<big_int>(*offset - 1)),
            new IR::Constant(static_cast<big_int>(*offset - size)));
        const auto* bitsType = type->to<IR::Type_Bits>();
        if (type->is<IR::Type_Boolean>() || (bitsType != nullptr && bitsType->isSigned))
            value = new IR::Cast(type, value);
        *offset -= size;
        output->push_back(new IR::AssignmentStatement(bits->srcInfo, destination, value));
    } else if (const auto* stack = type->to<IR::Type_Array>()) {
        size_t count = stack->getSize();
        for (size_t i = 0; i < count; i++)
            expand(bits, stack->elementType, offset,
                   new IR::ArrayIndex(destination, new IR::Constant(static_cast<big_int>(i))),
                   output);
    } else {
        error(ErrorType::ERR_UNEXPECTED, "%1%: unexpected type in lookahead argument", type);
    }
}

const DoExpandLookahead::LookaheadConversion* DoExpandLookahead::convertLookahead(
    const IR::MethodCallExpression* call) {
    if (call == nullptr) return nullptr;
    const auto& packetIn = P4CoreLibrary::instance().packetIn;
    const auto* em = coreExternMethod(call, this, typeMap, packetIn, packetIn.lookahead);
    if (em == nullptr) return nullptr;
    INTERNAL_CHECK(call->typeArguments->size() == 1, "Expected 1 type parameter for %1%",
                   em->method);
    const auto* targ = call->typeArguments->at(0);
    const auto* type = typeMap->getTypeType(targ, true);
    // A stack of headers is read element by element too: the back end
    // takes lookaheads of bit strings only.
    const auto* stack = type->to<IR::Type_Array>();
    if (!type->is<IR::Type_StructLike>() && !type->is<IR::Type_Tuple>() &&
        (stack == nullptr || !stack->elementType->is<IR::Type_Header>()))
        return nullptr;
    if (type->is<IR::Type_Header>() && !expandHeaders) return nullptr;
    int width = typeMap->widthBits(type, call, false);
    if (width < 0) return nullptr;
    // The bit string read in its place would be too wide: say so at the
    // call, in the user's terms, not at a type nobody wrote.
    int limit = IR::targetConfiguration().maximumWidthSupported();
    if (width > limit) {
        Util::errorAsWrittenOnce(
            ErrorType::ERR_UNSUPPORTED,
            "%1%%2%: %3% is %4% bits wide; Compiler only supports widths up to %5%", call, targ,
            width, limit);
        return nullptr;
    }

    cstring name = nameGenerator.newName("tmp");
    const auto* bitsType = IR::Type_Bits::get(width);
    newDeclarations.push_back(new IR::Declaration_Variable(IR::ID(name), bitsType));
    auto* newCall =
        new IR::MethodCallExpression(call->srcInfo, cloneOf(call->method),
                                     new IR::Vector<IR::Type>({bitsType}), call->arguments);
    auto* temporary = new IR::PathExpression(bitsType, new IR::Path(IR::ID(name)));
    auto* assignment = new IR::AssignmentStatement(call->srcInfo, temporary, newCall);
    return new LookaheadConversion{assignment, static_cast<unsigned>(width), type, temporary};
}

const IR::Node* DoExpandLookahead::postorder(IR::MethodCallStatement* statement) {
    const auto* conversion = convertLookahead(statement->methodCall);
    // The value read is used by nothing: only the read stays.
    if (conversion == nullptr) return statement;
    return conversion->assignment;
}

namespace {

/// Whether `destination` is a field or variable the parser names, with no
/// slice of it and no stack element picked at run time.
bool namedLocation(const IR::Expression* destination) {
    while (true) {
        if (destination->is<IR::PathExpression>()) return true;
        if (const auto* member = destination->to<IR::Member>()) {
            destination = member->expr;
        } else if (const auto* element = destination->to<IR::ArrayIndex>()) {
            if (!element->right->is<IR::Constant>()) return false;
            destination = element->left;
        } else {
            return false;
        }
    }
}

}  // namespace

const IR::Node* DoExpandLookahead::readIntoTemporary(const IR::AssignmentStatement* statement,
                                                     const IR::MethodCallExpression* call) {
    const auto* type = typeMap->getTypeType(call->typeArguments->at(0), true);
    if (!type->is<IR::Type_Bits>() && !type->is<IR::Type_Boolean>()) return statement;
    cstring name = nameGenerator.newName("tmp");
    newDeclarations.push_back(new IR::Declaration_Variable(IR::ID(name), type->getP4Type()));
    auto* block = new IR::BlockStatement();
    block->components.push_back(new IR::AssignmentStatement(
        call->srcInfo, new IR::PathExpression(type, new IR::Path(IR::ID(name))), call));
    // The temporary stands where the lookahead was written, for messages
    // about the value.
    block->components.push_back(new IR::AssignmentStatement(
        statement->srcInfo, statement->left,
        new IR::PathExpression(call->srcInfo, type, new IR::Path(IR::ID(name)))));
    return block;
}

const IR::Node* DoExpandLookahead::postorder(IR::AssignmentStatement* statement) {
    const auto* call = statement->right->to<IR::MethodCallExpression>();
    if (call == nullptr) return statement;
    const auto* conversion = convertLookahead(call);
    if (conversion == nullptr) {
        // The target takes a lookahead only as the whole value that a parser
        // op sets into a field it names. A slice becomes an expression over
        // the whole field, and a field of an element picked at run time the
        // destination of an "assign" primitive: into those the bits go
        // through a temporary.
        const auto& packetIn = P4CoreLibrary::instance().packetIn;
        if (namedLocation(statement->left) ||
            coreExternMethod(call, this, typeMap, packetIn, packetIn.lookahead) == nullptr)
            return statement;
        return readIntoTemporary(statement, call);
    }
    auto* block = new IR::BlockStatement();
    block->components.push_back(conversion->assignment);
    unsigned offset = conversion->bitWidth;
    expand(cloneOf(conversion->temporary), conversion->lookaheadType, &offset,
           cloneOf(statement->left), &block->components);
    return block;
}

ExpandLookahead::ExpandLookahead(TypeMap* typeMap, TypeChecking* typeChecking, bool expandHeaders) {
    setName("ExpandLookahead");
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    addPasses({typeChecking, new DoExpandLookahead(typeMap, expandHeaders)});
}

}  // namespace P4
