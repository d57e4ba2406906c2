/*
 * Breaks assignments of whole structs, stacks and, on request, headers and tuples into assignments
 * of their parts. A copy made part by part could read a part it has just overwritten, so
 * RemoveAliases first routes each assignment whose sides may overlap through a temporary, and
 * DoCopyStructures then does the splitting. The temporaries are gathered while statements are
 * visited and declared when the walk returns to the enclosing parser, control, action or function.
 * Both passes look up the type of the left side, so CopyStructures checks types before each of
 * them.
 */
#include "midend/copyStructures.h"

#include "frontends/p4/alias.h"
#include "ir/ir_utils.h"
#include "lib/error.h"
#include "lib/log.h"
#include "lib/written_text.h"
#include "frontends/common/constantAsInt.h"

namespace P4 {

DoCopyStructures::DoCopyStructures(TypeMap* typeMap, bool rejectCalls, bool splitHeaders,
                                   bool splitTuples)
    : typeMap(typeMap),
      rejectCalls(rejectCalls),
      splitHeaders(splitHeaders),
      splitTuples(splitTuples) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoCopyStructures");
}

// The form of the right side is examined before most of the type cases. Struct expressions and
// lists already hold the value of each field, whereas the later branches build members or indexes
// on the right side and so need something that can be selected from.
const IR::Node* DoCopyStructures::postorder(IR::AssignmentStatement* statement) {
    const auto* left = statement->left;
    const auto* right = statement->right;
    const auto* type = typeMap->getType(getOriginal<IR::AssignmentStatement>()->left, true);
    if (!type->is<IR::Type_StructLike>() && !type->is<IR::Type_Array>() &&
        !type->is<IR::Type_Tuple>())
        return statement;

    // A call is not split, since repeating it for each field would run it several times. The
    // statement stays whole whether or not an error is reported.
    if (right->is<IR::MethodCallExpression>()) {
        // Quoted as written: the compiler's form shows folded arguments.
        if (rejectCalls)
            Util::errorAsWrittenOnce(ErrorType::ERR_UNSUPPORTED_ON_TARGET,
                                     "%1%%2%: functions or methods returning structures are not "
                                     "supported on this target",
                                     right);
        return statement;
    }

    // Side-effect ordering makes every conditional value an if statement;
    // one left in place (that pass excluded) has no fields to copy.
    auto chosenByCondition = [&]() {
        // A true result means the error has been reported and the caller should keep the statement
        // as it is. Testing this before the internal checks below gives the user a proper error
        // instead of a compiler bug.
        if (!right->is<IR::Mux>()) return false;
        Util::errorAsWritten(ErrorType::ERR_UNSUPPORTED,
                             "%1%%2%: a struct or stack chosen by a conditional expression is "
                             "copied only once SideEffectOrdering has made the choice an if "
                             "statement",
                             right);
        return true;
    };

    IR::IndexedVector<IR::StatOrDecl> copies;
    auto fieldCopy = [&](const IR::StructField* field, const IR::Expression* value) {
        copies.push_back(new IR::AssignmentStatement(
            statement->srcInfo, new IR::Member(left, IR::ID(field->srcInfo, field->name.name)),
            value));
    };

    if (const auto* se = right->to<IR::StructExpression>()) {
        // Walking the declared fields, not the components, fixes the order of the copies. For a
        // struct with a then b, the value {b = 2, a = 1} gives s.a = 1 and then s.b = 2.
        for (const auto* field : type->checkedTo<IR::Type_StructLike>()->fields) {
            const auto* component =
                se->components.getDeclaration<IR::NamedExpression>(field->name.name);
            INTERNAL_CHECK(component != nullptr, "%1%: no value for field %2%", se, field);
            fieldCopy(field, component->expression);
        }
        return IR::inlineBlock(*this, std::move(copies));
    }

    // A former tuple value is still a list: its components stand in field
    // order.
    if (const auto* list = right->to<IR::ListExpression>()) {
        if (const auto* structLike = type->to<IR::Type_StructLike>()) {
            // Pairing is by position alone, so the counts must agree: {1, 2} assigned to a struct
            // of a and b gives s.a = 1 and s.b = 2.
            INTERNAL_CHECK(list->components.size() == structLike->fields.size(),
                           "%1%: expected %2% components", list, structLike->fields.size());
            size_t position = 0;
            for (const auto* field : structLike->fields)
                fieldCopy(field, list->components.at(position++));
            return IR::inlineBlock(*this, std::move(copies));
        }
    }

    // Validity is part of a header's value, so copying the fields alone would not do. The result
    // has the form if (r.isValid()) { l.setValid(); l.f = r.f; } else l.setInvalid();
    if (splitHeaders && type->is<IR::Type_Header>()) {
        const auto* header = type->to<IR::Type_Header>();
        const auto* srcInfo = &statement->srcInfo;
        auto call = [&](const IR::Expression* base, cstring method, const IR::Type* result) {
            return new IR::MethodCallExpression(*srcInfo, result,
                                                new IR::Member(*srcInfo, base, IR::ID(method)),
                                                new IR::Vector<IR::Argument>());
        };
        auto* then = new IR::BlockStatement(statement->srcInfo);
        // This comes before the field copies because a write to a field of an invalid header is
        // not kept.
        then->components.push_back(new IR::MethodCallStatement(
            statement->srcInfo, call(left, IR::Type_Header::setValid, IR::Type_Void::get())));
        for (const auto* field : header->fields) {
            // The members are built after type checking has run, so the field's type is resolved
            // here and given to them directly.
            const auto* fieldType = typeMap->getTypeType(field->type, true);
            then->components.push_back(new IR::AssignmentStatement(
                statement->srcInfo, new IR::Member(fieldType, left, IR::ID(field->name.name)),
                new IR::Member(fieldType, right, IR::ID(field->name.name))));
        }
        auto* otherwise = new IR::MethodCallStatement(
            statement->srcInfo, call(left, IR::Type_Header::setInvalid, IR::Type_Void::get()));
        return new IR::IfStatement(statement->srcInfo,
                                   call(right, IR::Type_Header::isValid, IR::Type_Boolean::get()),
                                   then, otherwise);
    }

    if (const auto* stack = type->to<IR::Type_Array>()) {
        // Inside parsers a stack copy stays whole unless its source is a
        // literal.
        if (findContext<IR::P4Parser>() != nullptr && !right->is<IR::HeaderStackExpression>())
            return statement;
        const auto* size = stack->size->to<IR::Constant>();
        // A conditional source would fail the check on the right side's form below, so it has to
        // be reported first.
        if (chosenByCondition()) return statement;
        // An empty stack copies nothing.
        INTERNAL_CHECK(size != nullptr && size->value >= 0,
                       "Size of stack %s is not a positive constant", type);
        INTERNAL_CHECK(right->is<IR::PathExpression>() || right->is<IR::HeaderStackExpression>() ||
                           right->is<IR::Member>() || right->is<IR::ArrayIndex>(),
                       "%1%: Unexpected operation encountered while eliminating stack copying",
                       right);
        int count = constantAsInt(size);
        // A literal's elements are copied as they stand; a header given by
        // its fields' values becomes valid with them.
        const auto* literal = right->to<IR::HeaderStackExpression>();
        const auto* header = stack->elementType->to<IR::Type_Header>();
        // The element type may still be a name, which the type map resolves. If it turns out not
        // to be a header, the pointer stays null and the elements are assigned whole.
        if (literal != nullptr && header == nullptr) {
            if (const auto* name = stack->elementType->to<IR::Type_Name>())
                header = typeMap->getTypeType(name, true)->to<IR::Type_Header>();
        }
        if (literal != nullptr && static_cast<int>(literal->components.size()) == count) {
            for (int i = 0; i < count; i++) {
                const auto* element = new IR::ArrayIndex(stack->elementType, left, new IR::Constant(i));
                const auto* value = literal->components.at(i);
                const auto* fields = value->to<IR::StructExpression>();
                // An element not written out by its fields, such as another header variable, is
                // assigned whole and brings its own validity along.
                if (header == nullptr || fields == nullptr) {
                    copies.push_back(new IR::AssignmentStatement(statement->srcInfo, element, value));
                    continue;
                }
                // An element {f = 5} at index 1 becomes s[1].setValid() followed by s[1].f = 5.
                // The call goes first so that the field writes take hold.
                copies.push_back(new IR::MethodCallStatement(
                    statement->srcInfo,
                    new IR::MethodCallExpression(
                        statement->srcInfo, IR::Type_Void::get(),
                        new IR::Member(statement->srcInfo, element, IR::ID(IR::Type_Header::setValid)),
                        new IR::Vector<IR::Argument>())));
                for (const auto* field : header->fields) {
                    const auto* component =
                        fields->components.getDeclaration<IR::NamedExpression>(field->name.name);
                    INTERNAL_CHECK(component != nullptr, "%1%: no value for field %2%", fields, field);
                    copies.push_back(new IR::AssignmentStatement(
                        statement->srcInfo, new IR::Member(element, IR::ID(field->srcInfo, field->name.name)),
                        component->expression));
                }
            }
            return IR::inlineBlock(*this, std::move(copies));
        }
        // Elements are assigned whole, in rising order: a stack of two gives l[0] = r[0] and then
        // l[1] = r[1]. A size of zero leaves the list of copies empty.
        for (int i = 0; i < count; i++)
            copies.push_back(new IR::AssignmentStatement(
                statement->srcInfo,
                new IR::ArrayIndex(stack->elementType, left, new IR::Constant(i)),
                new IR::ArrayIndex(stack->elementType, right, new IR::Constant(i))));
        return IR::inlineBlock(*this, std::move(copies));
    }

    if (const auto* tuple = type->to<IR::Type_Tuple>()) {
        // Tuple components have no names, so when splitting is on they are selected by constant
        // index, each with its own component type.
        if (!splitTuples) return statement;
        int i = 0;
        for (const auto* component : tuple->components) {
            copies.push_back(new IR::AssignmentStatement(
                statement->srcInfo, new IR::ArrayIndex(component, left, new IR::Constant(i)),
                new IR::ArrayIndex(component, right, new IR::Constant(i))));
            i++;
        }
        return IR::inlineBlock(*this, std::move(copies));
    }

    // A header gets this far only when splitHeaders is off. It stays whole, as does a header
    // union, because plain field copies would lose track of which headers are valid.
    if (type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>()) return statement;
    if (chosenByCondition()) return statement;
    INTERNAL_CHECK(
        right->is<IR::PathExpression>() || right->is<IR::Member>() || right->is<IR::ArrayIndex>(),
        "%1%: Unexpected operation when eliminating struct copying", right);
    // This splits one level: a field that is itself a struct comes out as a single assignment of
    // that field.
    for (const auto* field : type->to<IR::Type_StructLike>()->fields)
        fieldCopy(field, new IR::Member(right, IR::ID(field->srcInfo, field->name.name)));
    return IR::inlineBlock(*this, std::move(copies));
}

namespace {

/// Appends to `into` a `setValid()` of each header within `dest` (of type
/// `type`) that `value` gives by its fields' values, a list or a struct
/// expression: a header so written is valid, but written field by field
/// into a fresh temporary it would stay invalid, and so would the target
/// it is copied to.
void makeWrittenHeadersValid(const IR::Expression* dest, const IR::Type* type,
                             const IR::Expression* value, const TypeMap* typeMap,
                             const Util::SourceInfo& at, IR::IndexedVector<IR::StatOrDecl>& into) {
    const auto* structLike = type ? type->to<IR::Type_StructLike>() : nullptr;
    if (structLike == nullptr) return;
    const auto* list = value->to<IR::ListExpression>();
    const auto* se = value->to<IR::StructExpression>();
    if (list == nullptr && se == nullptr) return;
    // The walk ends at a header, since a header cannot contain another one.
    if (type->is<IR::Type_Header>()) {
        into.push_back(new IR::MethodCallStatement(
            at, new IR::MethodCallExpression(
                    at, new IR::Member(dest, IR::ID(IR::Type_Header::setValid)),
                    new IR::Vector<IR::Argument>())));
        return;
    }
    // Parts that are not headers written by their fields add nothing. For a struct of a header h
    // and a number x, the value {{1, 2}, 7} produces only dest.h.setValid().
    size_t position = 0;
    for (const auto* field : structLike->fields) {
        const IR::Expression* component = nullptr;
        if (list != nullptr) {
            if (position >= list->components.size()) break;
            component = list->components.at(position++);
        } else if (const auto* named =
                       se->components.getDeclaration<IR::NamedExpression>(field->name.name)) {
            component = named->expression;
        }
        if (component == nullptr) continue;
        // When the map has no entry the declared type is used instead; if that is not struct-like,
        // the recursive call returns at once.
        const IR::Type* fieldType = typeMap->getTypeType(field->type, false);
        if (fieldType == nullptr) fieldType = field->type;
        makeWrittenHeadersValid(new IR::Member(dest, IR::ID(field->name.name)), fieldType,
                                component, typeMap, at, into);
    }
}

}  // namespace

RemoveAliases::RemoveAliases(TypeMap* typeMap) : typeMap(typeMap) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("RemoveAliases");
}

Visitor::profile_t RemoveAliases::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    // The names in use across the whole program are collected before any statement is visited, so
    // that a new temporary cannot clash with one of them.
    root->apply(usedNames);
    return result;
}

const IR::Node* RemoveAliases::postorder(IR::AssignmentStatement* statement) {
    const auto* type = typeMap->getType(getOriginal<IR::AssignmentStatement>()->left, true);
    // A stack copy is split element by element too, when its source is a
    // literal (in a parser) or always (in a control).
    if (!type->is<IR::Type_StructLike>() && !type->is<IR::Type_Array>()) return statement;
    ReadsWrites rw;
    // Take s = {s.b, s.a}. Split directly, it becomes s.a = s.b and then s.b = s.a, where the
    // second reads the value just written and the old s.a is lost. Statements whose sides cannot
    // overlap need no temporary.
    if (!rw.mayAlias(statement->left, statement->right, getContext())) return statement;

    cstring name = usedNames.newName("tmp");
    // The declaration takes the type in the form a program would write it, such as the name of a
    // struct, rather than the canonical type from the map.
    auto* declaration = new IR::Declaration_Variable(IR::ID(name), type->getP4Type());
    // The search covers all enclosing levels, so a statement in an action of a control has its
    // temporary declared in the control. The body list serves actions and functions that stand
    // outside any parser or control.
    bool inBlock =
        findContext<IR::P4Parser>() != nullptr || findContext<IR::P4Control>() != nullptr;
    (inBlock ? pendingDeclarations : pendingBodyDeclarations).push_back(declaration);
    auto* result = new IR::BlockStatement(statement->srcInfo);
    // The headers the value builds from their fields, the whole value or
    // any part of it, are valid in the temporary too.
    makeWrittenHeadersValid(new IR::PathExpression(IR::ID(name)), type, statement->right, typeMap,
                            statement->srcInfo, result->components);
    // The right side is read completely before any part of the target is written. Neither of these
    // two assignments overlaps itself, so both can later be split in any field order.
    result->components.push_back(new IR::AssignmentStatement(
        statement->srcInfo, new IR::PathExpression(IR::ID(name)), statement->right));
    result->components.push_back(new IR::AssignmentStatement(statement->srcInfo, statement->left,
                                                             new IR::PathExpression(IR::ID(name))));
    LOG3("Inserted temporary " << declaration << " for " << statement);
    return result;
}

const IR::Node* RemoveAliases::postorder(IR::P4Parser* parser) {
    if (pendingDeclarations.empty()) return parser;
    parser->parserLocals.insert(parser->parserLocals.end(), pendingDeclarations.begin(),
                                pendingDeclarations.end());
    // Emptied so that the next parser or control visited does not declare these temporaries again.
    pendingDeclarations.clear();
    return parser;
}

const IR::Node* RemoveAliases::postorder(IR::P4Control* control) {
    if (pendingDeclarations.empty()) return control;
    // The temporaries go in front because actions among the locals may already use them, and a P4
    // declaration must precede its uses.
    control->controlLocals.insert(control->controlLocals.begin(), pendingDeclarations.begin(),
                                  pendingDeclarations.end());
    pendingDeclarations.clear();
    return control;
}

const IR::Node* RemoveAliases::declareInBody(IR::Node* node, const IR::BlockStatement* body) {
    // For an action inside a control the list is empty, as its temporaries went to the control,
    // and the node is returned unchanged.
    if (pendingBodyDeclarations.empty()) return node;
    // The body is const and may be shared with other parts of the tree, so a copy is extended and
    // put in its place.
    auto* block = body->clone();
    block->components.insert(block->components.begin(), pendingBodyDeclarations.begin(),
                             pendingBodyDeclarations.end());
    pendingBodyDeclarations.clear();
    if (auto* action = node->to<IR::P4Action>())
        action->body = block;
    else
        node->checkedTo<IR::Function>()->body = block;
    return node;
}

const IR::Node* RemoveAliases::postorder(IR::P4Action* action) {
    return declareInBody(action, action->body);
}

const IR::Node* RemoveAliases::postorder(IR::Function* function) {
    return declareInBody(function, function->body);
}

CopyStructures::CopyStructures(TypeMap* typeMap, bool rejectCalls, bool splitHeaders,
                               bool splitTuples, TypeChecking* typeChecking) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("CopyStructures");
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap);
    // The second check is needed because RemoveAliases adds variables and assignments that have no
    // recorded types, and DoCopyStructures insists on a type for each left side it meets.
    addPasses({typeChecking, new RemoveAliases(typeMap), typeChecking,
               new DoCopyStructures(typeMap, rejectCalls, splitHeaders, splitTuples)});
}

}  // namespace P4
