/*
 * Rewrites call arguments and select keys so that what they compute is held in temporaries
 * beforehand. Expressions are handled bottom up: the postorder methods for calls and select
 * expressions pass their operands to the simplify methods, and `createTemporary` queues an
 * assignment in `pendingAssignments` and a declaration in `tempDeclarations`. Statements take the
 * queued assignments, and so does the parser state for its select keys. The declarations go to the
 * enclosing parser or control, or to a top-level action or function. Both queues are shared by the
 * whole walk, so an owner must empty them before the next one starts.
 */
#include "midend/removeComplexExpressions.h"

#include <set>

#include "frontends/p4/coreLibrary.h"
#include "frontends/p4/methodInstance.h"
#include "ir/ir_utils.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "midend/coreMethod.h"

namespace P4 {

namespace {

/// Finds any expression other than a literal, a path, a type name, a member
/// access or an array index.
class ComplexExpression : public Inspector {
 public:
    bool complexFound = false;
    ComplexExpression() { setName("ComplexExpression"); }
    // Reached by the expression kinds without an overload below, such as sums, slices and calls.
    // Operands are visited as well, so `h.s[i]` is simple while `h.s[i + 1]` is complex because of
    // the sum inside it.
    void postorder(const IR::Expression*) override { complexFound = true; }
    void postorder(const IR::Literal*) override {}
    void postorder(const IR::PathExpression*) override {}
    void postorder(const IR::TypeNameExpression*) override {}
    void postorder(const IR::Member*) override {}
    void postorder(const IR::ArrayIndex*) override {}
};

bool isComplex(const IR::Expression* expression) {
    ComplexExpression finder;
    expression->apply(finder);
    return finder.complexFound;
}

/// Finds, in a select key that is simple, what the parser still reads as a
/// computation rather than as a field: the last index of a stack, or an
/// element of a stack picked at run time. A transition key reads fields only.
class ComputedKey : public Inspector {
    const TypeMap* typeMap;

 public:
    bool computed = false;
    explicit ComputedKey(const TypeMap* typeMap) : typeMap(typeMap) { setName("ComputedKey"); }
    void postorder(const IR::Member* member) override {
        // A struct may have a field with the same name as this stack property, so the type of the
        // base decides. A base with no known type does not count as computed.
        if (member->member.name != IR::Type_Array::lastIndex) return;
        const auto* base = typeMap->getType(member->expr);
        if (base != nullptr && base->is<IR::Type_Array>()) computed = true;
    }
    void postorder(const IR::ArrayIndex* element) override {
        // `h.s[2].f` always names the same field, while `h.s[i].f` depends on the value of `i`.
        if (!element->right->is<IR::Constant>()) computed = true;
    }
};

bool isComputedKey(const IR::Expression* key, const TypeMap* typeMap) {
    ComputedKey finder(typeMap);
    key->apply(finder);
    return finder.computed;
}

/// Whether the walk is inside a control or a parser.
bool inContainer(const Visitor& visitor) {
    return visitor.findContext<IR::P4Control>() != nullptr ||
           visitor.findContext<IR::P4Parser>() != nullptr;
}

}  // namespace

RemoveComplexExpressions::RemoveComplexExpressions(TypeMap* typeMap,
                                                   RemoveComplexExpressionsPolicy* policy)
    : typeMap(typeMap), policy(policy) {
    INTERNAL_CHECK_NULL(typeMap);
    setName("RemoveComplexExpressions");
}

Visitor::profile_t RemoveComplexExpressions::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    // The generator must see the whole program before the first `newName`, so that a temporary
    // cannot take a name already in use.
    root->apply(tempNameGen);
    return result;
}

// Relies on `getOriginal`, so it must be called from the postorder of the node being visited. A
// type already recorded is left alone, and an original without a type leaves the copy without one.
void RemoveComplexExpressions::keepType(const IR::Expression* expression) {
    const IR::Node* original = getOriginal();
    if (original == expression || typeMap->contains(expression)) return;
    if (const IR::Type* type = typeMap->getType(original)) typeMap->setType(expression, type);
}

// For `f(a + b)` this queues `tmp = a + b` and returns a path to `tmp` to stand in the argument's
// place. The declaration has no initializer, because it moves up to the container while the value
// must be computed where it is used.
const IR::PathExpression* RemoveComplexExpressions::createTemporary(
    const IR::Expression* expression) {
    // The second argument demands a type: an expression the type map does not know stops the
    // compiler here.
    const IR::Type* type = typeMap->getType(expression, true);
    const cstring name = tempNameGen.newName("tmp");
    // At the value it holds, for the messages about it.
    const auto* declaration =
        new IR::Declaration_Variable(expression->srcInfo, IR::ID(name), type->getP4Type());
    tempDeclarations.push_back(declaration);
    typeMap->setType(declaration, type);
    // Appending keeps the order in which operands are handled. In `g(f(a + b) + 1)` the inner call
    // is visited first, so the temporary for `a + b` is set before the one for `f(...) + 1`, which
    // reads it.
    pendingAssignments.push_back(new IR::AssignmentStatement(
        expression->srcInfo, new IR::PathExpression(IR::ID(name)), expression));
    return new IR::PathExpression(expression->srcInfo, new IR::Path(IR::ID(name)));
}

// Returns the same pointer when nothing moved, and callers detect a change by comparing pointers.
// `force` moves a simple value too, but it is not passed into a list or struct, whose parts follow
// their own rule.
const IR::Expression* RemoveComplexExpressions::simplifyExpression(
    const IR::Expression* expression, bool force) {
    if (const auto* list = expression->to<IR::ListExpression>()) {
        // The list stays in place and only its complex parts move: `{h.a, h.b + 1}` becomes `{h.a,
        // tmp}`.
        const auto* components = simplifyExpressions(&list->components, false);
        if (components == &list->components) return expression;
        return new IR::ListExpression(expression->srcInfo, *components);
    }
    if (const auto* st = expression->to<IR::StructExpression>()) {
        const auto* fields = simplifyExpressions(&st->components);
        if (fields == &st->components) return expression;
        return new IR::StructExpression(expression->srcInfo, st->structType, st->structType,
                                        *fields);
    }
    if (!force && !isComplex(expression)) return expression;
    LOG3("Moved into temporary " << IR::dbp(expression));
    return createTemporary(expression);
}

const IR::Vector<IR::Argument>* RemoveComplexExpressions::simplifyExpressions(
    const IR::Vector<IR::Argument>* arguments) {
    auto* result = new IR::Vector<IR::Argument>();
    bool changed = false;
    for (const auto* argument : *arguments) {
        const auto* expression = simplifyExpression(argument->expression, false);
        if (expression != argument->expression) {
            changed = true;
            // The name is carried over so that an argument passed by name still binds to its
            // parameter.
            argument = new IR::Argument(argument->srcInfo, argument->name, expression);
        }
        result->push_back(argument);
    }
    return changed ? result : arguments;
}

const IR::Vector<IR::Expression>* RemoveComplexExpressions::simplifyExpressions(
    const IR::Vector<IR::Expression>* expressions, bool force) {
    auto* result = new IR::Vector<IR::Expression>();
    bool changed = false;
    for (const auto* expression : *expressions) {
        const auto* simplified = simplifyExpression(expression, force);
        changed |= simplified != expression;
        result->push_back(simplified);
    }
    // Handing back the original vector tells `simplifyExpression` that it can keep the list node
    // as it is.
    return changed ? result : expressions;
}

const IR::IndexedVector<IR::NamedExpression>* RemoveComplexExpressions::simplifyExpressions(
    const IR::IndexedVector<IR::NamedExpression>* fields) {
    auto* result = new IR::IndexedVector<IR::NamedExpression>();
    bool changed = false;
    for (const auto* field : *fields) {
        // Forced, unlike the parts of a list: even `{x = h.a}` becomes `{x = tmp}`. A field whose
        // value is itself a list or struct keeps that form and has its parts simplified.
        const auto* value = simplifyExpression(field->expression, true);
        if (value != field->expression) {
            changed = true;
            field = new IR::NamedExpression(field->srcInfo, field->name, value);
        }
        result->push_back(field);
    }
    return changed ? result : fields;
}

// Puts the queued assignments in front of the statement, so that the temporaries are set before it
// reads them. With nothing queued the statement is returned alone.
const IR::Node* RemoveComplexExpressions::simpleStatement(IR::Statement* statement) {
    if (pendingAssignments.empty()) return statement;
    pendingAssignments.push_back(statement);
    IR::IndexedVector<IR::StatOrDecl> statements = pendingAssignments;
    // The queue is emptied once copied, or the next statement would receive the same assignments
    // again.
    pendingAssignments.clear();
    return IR::inlineBlock(*this, std::move(statements));
}

const IR::Node* RemoveComplexExpressions::postorder(IR::Expression* expression) {
    // A copy equal to its original gives way to it, which has its type.
    if (!(*expression == *getOriginal())) keepType(expression);
    return expression;
}

// Serves the statement kinds that have no overload of their own; method call statements have one.
const IR::Node* RemoveComplexExpressions::postorder(IR::Statement* statement) {
    return simpleStatement(statement);
}

// `select(h.a + 1, h.b)` becomes `select(tmp, h.b)`. The assignment to `tmp` stays queued until
// the postorder of the enclosing state, since no statement surrounds the keys.
const IR::Node* RemoveComplexExpressions::postorder(IR::SelectExpression* expression) {
    keepType(expression);
    const auto& components = expression->select->components;
    auto* keys = new IR::Vector<IR::Expression>();
    bool changed = false;
    for (const auto* key : components) {
        if (selectKeyReadAsIs(key)) {
            keys->push_back(key);
            continue;
        }
        // A transition key reads fields only, so a constant part is held in
        // one too.
        bool force = key->is<IR::Literal>() || isComputedKey(key, typeMap);
        // A forced literal turns `select(h.a, 1)` into `select(h.a, tmp)`, with `tmp = 1` queued.
        const auto* simplified = simplifyExpression(key, force);
        changed = changed || simplified != key;
        keys->push_back(simplified);
    }
    if (changed) expression->select = new IR::ListExpression(expression->select->srcInfo, *keys);
    return expression;
}

const IR::Node* RemoveComplexExpressions::postorder(IR::MethodCallExpression* call) {
    // With no arguments there is nothing to move, so the call need not be resolved and is treated
    // as a plain expression.
    if (call->arguments->empty()) return postorder(static_cast<IR::Expression*>(call));
    keepType(call);
    const auto* instance = MethodInstance::resolve(call, this, typeMap);
    // Calls of `apply` and of built-in methods such as `setValid` or `push_front` keep their
    // arguments as written.
    if (instance == nullptr || instance->isApply() || instance->is<BuiltInMethod>()) return call;
    // An argument the call writes must stay the location it names: a
    // temporary would take the written value and lose it. Only what picks
    // the location (a computed stack index) moves out.
    std::set<const IR::Argument*> written;
    // Parameters without a direction count as read, like `in` ones.
    for (const auto* parameter : instance->getActualParameters()->parameters) {
        if (parameter->direction != IR::Direction::Out &&
            parameter->direction != IR::Direction::InOut)
            continue;
        // A parameter may have no argument, for instance when it is optional. The set holds the
        // argument pointers of this very call, which the loop below looks up.
        if (const auto* argument = instance->substitution.lookup(parameter))
            written.insert(argument);
    }
    // Take `f(s[i + 1], a + b)` with an `out` first parameter, and t1 and t2 as the temporaries:
    // the result is `t1 = i + 1; t2 = a + b; f(s[t1], t2)`.
    auto* result = new IR::Vector<IR::Argument>();
    bool changed = false;
    for (const auto* argument : *call->arguments) {
        const auto* expression = written.count(argument) != 0
                                     ? simplifyLeftValue(argument->expression)
                                     : simplifyArgument(instance, argument);
        if (expression != argument->expression) {
            changed = true;
            argument = new IR::Argument(argument->srcInfo, argument->name, expression);
        }
        result->push_back(argument);
    }
    if (changed) call->arguments = result;
    return call;
}

// The call instance is not needed here; it is passed for the sake of overriding classes.
const IR::Expression* RemoveComplexExpressions::simplifyArgument(const MethodInstance*,
                                                                 const IR::Argument* argument) {
    return simplifyExpression(argument->expression, false);
}

// Walks down through members, stack elements and slices, and rebuilds only the levels above a
// changed index: `h.s[i + 1].f` becomes `h.s[tmp].f`. A plain path, or any other form, comes back
// as it is.
const IR::Expression* RemoveComplexExpressions::simplifyLeftValue(
    const IR::Expression* expression) {
    const IR::Expression* result = expression;
    if (const auto* member = expression->to<IR::Member>()) {
        const auto* base = simplifyLeftValue(member->expr);
        if (base != member->expr) result = new IR::Member(member->srcInfo, base, member->member);
    } else if (const auto* element = expression->to<IR::ArrayIndex>()) {
        const auto* base = simplifyLeftValue(element->left);
        const auto* index = simplifyExpression(element->right, false);
        if (base != element->left || index != element->right)
            result = new IR::ArrayIndex(element->srcInfo, base, index);
    } else if (const auto* slice = expression->to<IR::Slice>()) {
        const auto* base = simplifyLeftValue(slice->e0);
        if (base != slice->e0) result = new IR::Slice(slice->srcInfo, base, slice->e1, slice->e2);
    }
    if (result != expression) {
        // The rebuilt node is unknown to the type map, so it takes over the type and, where the
        // original had it, the left-value mark.
        if (const IR::Type* type = typeMap->getType(expression)) typeMap->setType(result, type);
        if (typeMap->isLeftValue(expression)) typeMap->setLeftValue(result);
    }
    return result;
}

const IR::Node* RemoveComplexExpressions::postorder(IR::MethodCallStatement* statement) {
    const auto& packetIn = P4CoreLibrary::instance().packetIn;
    // A lookahead used as a statement drops its value, but it can still fail on a short packet, so
    // it must not vanish. `p.lookahead<bit<8>>();` becomes `tmp = p.lookahead<bit<8>>();`.
    if (const auto* method = coreExternMethod(statement->methodCall, this, typeMap, packetIn,
                                              packetIn.lookahead)) {
        const auto* returnType = method->actualMethodType->returnType;
        // A lookahead of no bits reads nothing and cannot fail: the statement
        // has no effect, and a temporary of width 0 would be refused.
        // (The call has no arguments, so nothing is pending before it.)
        const auto* bits = typeMap->getTypeType(returnType, true)->to<IR::Type_Bits>();
        if (bits != nullptr && bits->size == 0 && pendingAssignments.empty()) return nullptr;
        const cstring name = tempNameGen.newName("tmp");
        LOG3("Adding variable for lookahead " << name);
        const auto* declaration =
            new IR::Declaration_Variable(IR::ID(name), returnType->getP4Type());
        tempDeclarations.push_back(declaration);
        typeMap->setType(declaration, typeMap->getTypeType(returnType, true));
        auto* assignment = new IR::AssignmentStatement(
            statement->srcInfo, new IR::PathExpression(IR::ID(name)), statement->methodCall);
        return simpleStatement(assignment);
    }
    return simpleStatement(statement);
}

const IR::Node* RemoveComplexExpressions::preorder(IR::ParserState* state) {
    // Only what this state's own keys queue may reach its postorder.
    pendingAssignments.clear();
    return state;
}

const IR::Node* RemoveComplexExpressions::postorder(IR::ParserState* state) {
    // What is pending here came from the select keys.
    for (const auto* assignment : pendingAssignments) state->components.push_back(assignment);
    pendingAssignments.clear();
    return state;
}

const IR::Node* RemoveComplexExpressions::preorder(IR::P4Parser* parser) {
    // One list serves all states of the parser, and its postorder declares the temporaries once as
    // parser locals.
    tempDeclarations.clear();
    return parser;
}

const IR::Node* RemoveComplexExpressions::postorder(IR::P4Parser* parser) {
    if (tempDeclarations.empty()) return parser;
    IR::IndexedVector<IR::Declaration> locals = tempDeclarations;
    for (const auto* local : parser->parserLocals) locals.push_back(local);
    parser->parserLocals = locals;
    tempDeclarations.clear();
    return parser;
}

const IR::Node* RemoveComplexExpressions::preorder(IR::P4Control* control) {
    // Without a policy every control is converted. Pruning leaves the actions inside a refused
    // control unchanged too. Parsers, and top-level actions and functions, are not put to the
    // policy.
    if (policy != nullptr && !policy->convert(control)) {
        prune();
        return control;
    }
    tempDeclarations.clear();
    return control;
}

const IR::Node* RemoveComplexExpressions::postorder(IR::P4Control* control) {
    if (tempDeclarations.empty()) return control;
    // The temporaries go in front of the existing locals, because actions among those locals may
    // use them and a declaration must come before its uses.
    IR::IndexedVector<IR::Declaration> locals = tempDeclarations;
    for (const auto* local : control->controlLocals) locals.push_back(local);
    control->controlLocals = locals;
    tempDeclarations.clear();
    return control;
}

const IR::Node* RemoveComplexExpressions::preorder(IR::P4Table* table) {
    prune();
    return table;
}

namespace {

/// `body` with `declarations` in front of its statements.
const IR::BlockStatement* declaredFirst(const IR::BlockStatement* body,
                                        const IR::IndexedVector<IR::Declaration>& declarations) {
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto* declaration : declarations) components.push_back(declaration);
    for (const auto* component : body->components) components.push_back(component);
    // The new block keeps the annotations and source position of the old body.
    return new IR::BlockStatement(body->srcInfo, body->annotations, components);
}

}  // namespace

const IR::Node* RemoveComplexExpressions::preorder(IR::P4Action* action) {
    // Inside a control or parser the list already holds temporaries of code visited earlier.
    // Clearing it here would leave that code with undeclared names.
    if (!inContainer(*this)) tempDeclarations.clear();
    return action;
}

const IR::Node* RemoveComplexExpressions::postorder(IR::P4Action* action) {
    // A nested action leaves its temporaries in the list for the container's postorder to declare;
    // the assignments themselves are already in the action's body.
    if (inContainer(*this) || tempDeclarations.empty()) return action;
    action->body = declaredFirst(action->body, tempDeclarations);
    tempDeclarations.clear();
    return action;
}

const IR::Node* RemoveComplexExpressions::preorder(IR::Function* function) {
    // As with actions, only a function outside controls and parsers owns the list and may clear
    // it.
    if (!inContainer(*this)) tempDeclarations.clear();
    return function;
}

const IR::Node* RemoveComplexExpressions::postorder(IR::Function* function) {
    if (inContainer(*this) || tempDeclarations.empty()) return function;
    // The body is replaced only when temporaries were made; otherwise the function is returned
    // above with its body untouched.
    function->body = declaredFirst(function->body, tempDeclarations);
    tempDeclarations.clear();
    return function;
}

}  // namespace P4
