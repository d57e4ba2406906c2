/*
 * Moves extern calls out of larger expressions, so that `x = e.get() + 1;` becomes `tmp = e.get();
 * x = tmp + 1;`. Visiting a call replaces it by a path to a new temporary and queues a declaration
 * and an assignment. The postorder of the enclosing statement takes its assignments from the queue
 * and puts them before itself, and the outermost block of the body takes the declarations. Both
 * queues must be empty when the walk ends.
 */
#include "midend/simplifyExternMethod.h"

#include "frontends/p4/methodInstance.h"
#include "ir/ir_utils.h"
#include "lib/exceptions.h"

namespace P4 {

namespace {

/// The node above `context`, looking through the node containers.
const IR::Node *parentOf(const Visitor_Context *context) {
    // The search starts above the node of `context`, never at it. An argument vector is skipped
    // but the argument in it is not, so a call passed to another call does not count as standing
    // directly under a statement.
    for (context = context == nullptr ? nullptr : context->parent; context != nullptr;
         context = context->parent) {
        const IR::Node *node = context->node;
        if (!node->is<IR::Vector<IR::Node>>() && !node->is<IR::IndexedVector<IR::StatOrDecl>>() &&
            !node->is<IR::Vector<IR::Argument>>())
            return node;
    }
    return nullptr;
}

}  // namespace

// Known by its class name, as the pass lists show it.
SimplifyExternMethodCalls::SimplifyExternMethodCalls(TypeMap *typeMap) : typeMap(typeMap) {}

Visitor::profile_t SimplifyExternMethodCalls::init_apply(const IR::Node *root) {
    auto profile = Transform::init_apply(root);
    root->apply(tempNameGen);
    return profile;
}

const IR::Node *SimplifyExternMethodCalls::enclosingStatement() const {
    for (const Visitor_Context *c = getContext(); c != nullptr; c = c->parent) {
        // This test comes before the one for statements because a block is a statement too.
        // Reaching a block, a declaration, a property or a key element first means that no
        // statement can take the assignment, and the call then stays in place.
        if (c->node->is<IR::BlockStatement>()) return nullptr;
        // The original node is the key, since postorder compares with getOriginal() and the node
        // being rewritten is a clone.
        if (c->node->is<IR::Statement>()) return c->original;
        if (c->node->is<IR::Declaration>() || c->node->is<IR::Property>() ||
            c->node->is<IR::KeyElement>() || c->node->is<IR::Type_Declaration>())
            return nullptr;
    }
    return nullptr;
}

// Parsers are skipped whole, so calls in their states get no temporaries.
const IR::Node *SimplifyExternMethodCalls::preorder(IR::P4Parser *parser) {
    prune();
    return parser;
}

const IR::Node *SimplifyExternMethodCalls::preorder(IR::MethodCallExpression *call) {
    const IR::Node *parent = parentOf(getChildContext());
    // A result stored in a slice goes into the expression that replaces the
    // slice's whole value, so it takes a temporary too.
    const auto *assignment = parent ? parent->to<IR::AssignmentStatement>() : nullptr;
    // A call directly under a statement, as in `x = e.get();`, needs no temporary. The walk still
    // enters its arguments, where a nested extern call can get one.
    if (parent != nullptr && parent->is<IR::Statement>() &&
        !(assignment != nullptr && assignment->left->is<IR::Slice>()))
        return call;
    const IR::Node *statement = enclosingStatement();
    if (statement == nullptr) return call;
    const auto *instance = MethodInstance::resolve(call, this, typeMap);
    if (instance == nullptr || !instance->is<ExternCall>()) return call;

    cstring name = tempNameGen.newName("tmp");
    const IR::Type *type = call->type;
    // The type map knows the call as it was before the walk, hence the lookup by the original
    // node.
    if (type == nullptr || type->is<IR::Type_Unknown>()) type = typeMap->getType(getOriginal(), true);
    pendingDeclarations.push_back(new IR::Declaration_Variable(IR::ID(name), type->getP4Type()));
    auto *path = new IR::Path(IR::ID(name));
    pendingAssignments.emplace_back(
        statement, new IR::AssignmentStatement(new IR::PathExpression(type, path), call));
    prune();
    return new IR::PathExpression(type, new IR::Path(path->name));
}

const IR::Node *SimplifyExternMethodCalls::postorder(IR::Statement *statement) {
    IR::IndexedVector<IR::StatOrDecl> statements;
    const IR::Node *original = getOriginal();
    for (auto it = pendingAssignments.begin(); it != pendingAssignments.end();) {
        // The queue can also hold entries of an outer statement: the condition of an if is walked
        // before its branches, and its assignments wait there while the inner statements finish.
        // Taking the matching entries in queue order keeps the calls in the order they were
        // visited.
        if (it->first == original) {
            statements.push_back(it->second);
            it = pendingAssignments.erase(it);
        } else {
            ++it;
        }
    }
    if (statements.empty()) return statement;
    statements.push_back(statement);
    return IR::inlineBlock(*this, std::move(statements));
}

const IR::Node *SimplifyExternMethodCalls::postorder(IR::BlockStatement *block) {
    if (pendingDeclarations.empty()) return block;
    const IR::Node *parent = parentOf(getChildContext());
    // A nested block: the declarations go to the body that holds it.
    if (parent != nullptr && (parent->is<IR::Statement>() || parent->is<IR::SwitchCase>()))
        return block;
    // The declarations go first so that they precede the uses, including those in nested blocks.
    // Emptying the queue afterwards keeps them out of the next body.
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto *declaration : pendingDeclarations) components.push_back(declaration);
    components.insert(components.end(), block->components.begin(), block->components.end());
    block->components = components;
    pendingDeclarations.clear();
    return block;
}

void SimplifyExternMethodCalls::end_apply() {
    // A leftover entry would mean that the program uses a temporary that is not declared or not
    // assigned.
    if (!pendingDeclarations.empty() || !pendingAssignments.empty())
        INTERNAL_BUG("Not all newly created statements found a home");
}

}  // namespace P4
