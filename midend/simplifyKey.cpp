/*
 * Rewrites table keys that a policy refuses, so that the table matches on a temporary instead. The
 * policies answer whether a key may stay; for each refused one, the transform records a
 * declaration and an assignment under its table. Leaving the table emits the declarations before
 * it, and statements or block-level variable initializers that apply the table later get the
 * assignments in front. That relies on the walk reaching a table before its applications, since
 * the records are looked up by the table node as first reached.
 */
#include "midend/simplifyKey.h"

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/sideEffects.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "midend/tableImplementation.h"

namespace P4 {

IsValid::IsValid(TypeMap* typeMap, bool variableIndexes)
    : typeMap(typeMap), variableIndexes(variableIndexes) {
    INTERNAL_CHECK_NULL(typeMap);
}

// Accepts only a call that resolves to the built-in validity test. With `variableIndexes` false,
// each index on the path to the header must also be a constant.
bool IsValid::isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) {
    const auto* call = expression->to<IR::MethodCallExpression>();
    if (call == nullptr) return false;
    // Names resolve as at the key element: the lookup starts from a record
    // of the key under the element's parent.
    Visitor_Context here{ctxt, call, call, nullptr, 0, ctxt != nullptr ? ctxt->depth + 1 : 1};
    // Name lookup goes through this object's own context, so it is pointed at `here` during the
    // resolution. `here` lives on the stack, which is why the old context must come back on both
    // the normal and the throwing path.
    const Visitor_Context* saved = this->ctxt;
    this->ctxt = &here;
    const MethodInstance* instance = nullptr;
    try {
        instance = MethodInstance::resolve(call, this, typeMap, false, ctxt, false);
    } catch (...) {
        this->ctxt = saved;
        throw;
    }
    this->ctxt = saved;
    const auto* builtin = instance ? instance->to<BuiltInMethod>() : nullptr;
    if (builtin == nullptr || builtin->name.name != IR::Type_Header::isValid) return false;
    // A union's validity is a choice among headers, not one bit.
    const IR::Type* type = typeMap->getType(builtin->appliedTo, true);
    if (type->is<IR::Type_HeaderUnion>()) return false;
    if (variableIndexes) return true;
    // Walks from the header outward to its base. For `h.stack[2]` it passes the index and then the
    // member, stops at `h` and accepts; for `h.stack[i]` it refuses at the index.
    for (const auto* e = builtin->appliedTo; e != nullptr;) {
        if (const auto* index = e->to<IR::ArrayIndex>()) {
            if (!index->right->is<IR::Constant>()) return false;
            e = index->left;
        } else if (const auto* member = e->to<IR::Member>()) {
            e = member->expr;
        } else {
            e = nullptr;
        }
    }
    return true;
}

// One object can judge many keys: `apply` runs `init_apply`, which resets `simpleSoFar`, so an
// earlier refusal does not carry over.
bool IsLikeLeftValue::isSimple(const IR::Expression* expression, const Visitor_Context*) {
    expression->apply(*this);
    return simpleSoFar;
}

// Strips one mask at most. `x & 3` is judged as `x`, but `(x & 3) & 1` leaves `x & 3`, which is
// refused, as is `a & b` with no constant side.
bool IsMask::isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) {
    if (const auto* mask = expression->to<IR::BAnd>()) {
        if (mask->right->is<IR::Constant>()) expression = mask->left;
        else if (mask->left->is<IR::Constant>()) expression = mask->right;
    }
    return IsLikeLeftValue::isSimple(expression, ctxt);
}

OrPolicy::OrPolicy(KeyIsSimple* left, KeyIsSimple* right) : left(left), right(right) {
    INTERNAL_CHECK_NULL(left);
    INTERNAL_CHECK_NULL(right);
}

bool OrPolicy::isSimple(const IR::Expression* expression, const Visitor_Context* ctxt) {
    return left->isSimple(expression, ctxt) || right->isSimple(expression, ctxt);
}

DoSimplifyKey::DoSimplifyKey(TypeMap* typeMap, KeyIsSimple* key_policy)
    : typeMap(typeMap), key_policy(key_policy) {
    INTERNAL_CHECK_NULL(typeMap);
    INTERNAL_CHECK_NULL(key_policy);
    setName("DoSimplifyKey");
}

// Remembered selector names are valid only in the tree they were made for, so they are dropped.
// The name generator visits the whole tree before any name is requested, so new names can avoid
// those in use.
Visitor::profile_t DoSimplifyKey::init_apply(const IR::Node* root) {
    auto result = Transform::init_apply(root);
    selectorTemporaries.clear();
    root->apply(nameGen);
    return result;
}

// Swaps a refused key for a read of a temporary and records what its table needs. The key's match
// kind and annotations are untouched, as only `expression` changes.
const IR::Node* DoSimplifyKey::postorder(IR::KeyElement* element) {
    LOG1("Key element " << element);
    if (key_policy->isSimpleElement(element, getContext())) return element;
    // Uses the table's original node, not the copy being changed: `postorder(IR::P4Table*)`
    // searches the map with the same pointer.
    const IR::P4Table* table = nullptr;
    for (const auto* c = getContext(); c != nullptr && table == nullptr; c = c->parent)
        if (c->original != nullptr) table = c->original->to<IR::P4Table>();
    INTERNAL_CHECK_NULL(table);
    auto*& insertions = insertionsByTable[table];
    if (insertions == nullptr) insertions = new TableInsertions();

    bool made = true;
    // Three outcomes: null with `made` true gives a private temporary; an entry with `made` true
    // is new and gets its name stored here for later tables; an entry with `made` false supplies
    // an existing name, and no second declaration is recorded.
    SelectorTemporary* shared = sharedSelectorTemporary(element, table, made);
    const cstring name = made ? nameGen.newName("key") : shared->name;
    if (shared != nullptr) shared->name = name;
    const IR::Type* type = typeMap->getType(element->expression, true);
    // The temporary stands where the key was written, for the messages
    // about the key.
    const Util::SourceInfo& written = element->expression->srcInfo;
    // A declared type (error) is named, not declared again in the control.
    const IR::Type* declared = type->getP4Type();
    if (made)
        insertions->temporaryDeclarations.push_back(
            new IR::Declaration_Variable(written, IR::ID(name), declared ? declared : type));
    // Recorded even for a shared temporary, so each table's applications assign all of its
    // replaced keys, in key order.
    insertions->keyAssignments.push_back(new IR::AssignmentStatement(
        written, new IR::PathExpression(type, new IR::Path(IR::ID(name))), element->expression));
    element->expression = new IR::PathExpression(written, type, new IR::Path(IR::ID(name)));
    LOG2("Created new key expression " << element);
    return element;
}

// Returns a pointer into a `std::map`, which stays valid as other entries are added. A new entry
// has an empty name until the caller fills it in.
DoSimplifyKey::SelectorTemporary* DoSimplifyKey::sharedSelectorTemporary(
    const IR::KeyElement* element, const IR::P4Table* table, bool& made) {
    made = true;
    if (element->matchType->path->name.name != "selector") return nullptr;
    const auto* instance = implementationInstance(table);
    const IR::P4Control* control = nullptr;
    for (const auto* c = getContext(); c != nullptr && control == nullptr; c = c->parent)
        if (c->original != nullptr) control = c->original->to<IR::P4Control>();
    if (instance == nullptr || control == nullptr || table->getKey() == nullptr) return nullptr;
    // The loop below compares node addresses, so it needs the original element; `element` is a
    // copy and would never match.
    const auto* original = getOriginal<IR::KeyElement>();
    // Counts only selector keys: with keys `a: exact; b: selector; c: selector`, `c` has position
    // 1.
    size_t position = 0;
    for (const auto* other : table->getKey()->keyElements) {
        if (other == original) break;
        if (other->matchType->path->name.name == "selector") ++position;
    }
    // The tables of one selector hash one list of fields: a key they write
    // alike at the same place reads one temporary, assigned before each
    // application of each of them.
    auto& temporaries = selectorTemporaries[{control, instance->path->name.name}];
    auto found = temporaries.find(position);
    if (found == temporaries.end())
        return &temporaries.emplace(position, SelectorTemporary{original->expression, cstring()})
                    .first->second;
    const auto* first = found->second.expression;
    // One temporary has one declared type, so both the text and the type must agree. On a mismatch
    // the first table's entry stays and this key gets a private temporary.
    if (!first->equiv(*original->expression) ||
        !typeMap->equivalent(typeMap->getType(first, true),
                             typeMap->getType(original->expression, true)))
        return nullptr;
    made = false;
    return &found->second;
}

// Returning a vector puts its elements in the table's place, declarations first, so the
// temporaries are declared before the table that reads them.
const IR::Node* DoSimplifyKey::postorder(IR::P4Table* table) {
    auto found = insertionsByTable.find(getOriginal<IR::P4Table>());
    if (found == insertionsByTable.end()) return table;
    auto* result = new IR::IndexedVector<IR::Declaration>();
    for (const auto* declaration : found->second->temporaryDeclarations)
        result->push_back(declaration);
    result->push_back(table);
    return result;
}

const TableInsertions* DoSimplifyKey::insertionsFor(const IR::Expression* expression) {
    // Tables come before the statements that apply them: none changed, no
    // statement needs a search.
    if (insertionsByTable.empty()) return nullptr;
    HasTableApply finder(typeMap);
    expression->apply(finder, getContext());
    if (finder.appliedTable == nullptr) return nullptr;
    auto found = insertionsByTable.find(finder.appliedTable);
    return found == insertionsByTable.end() ? nullptr : found->second;
}

// Wraps the statement in a block because it may stand where a single statement is required, such
// as a branch of an `if`. For a key `x + 1`, `t.apply();` becomes a block that assigns `x + 1` to
// the temporary and then applies `t`, so the key is computed anew at each application.
const IR::Node* DoSimplifyKey::doStatement(const IR::Statement* statement,
                                           const IR::Expression* expression) {
    LOG3("Visiting " << getOriginal());
    const auto* insertions = insertionsFor(expression);
    if (insertions == nullptr) return statement;
    IR::IndexedVector<IR::StatOrDecl> components;
    for (const auto* assignment : insertions->keyAssignments) components.push_back(assignment);
    components.push_back(statement);
    return new IR::BlockStatement(components);
}

const IR::Node* DoSimplifyKey::postorder(IR::Declaration_Variable* declaration) {
    if (declaration->initializer == nullptr) return declaration;
    // Only a statement list can take the assignments beside the declaration.
    const auto* parent = getContext();
    if (parent == nullptr || !parent->node->is<IR::BlockStatement>()) return declaration;
    const auto* insertions = insertionsFor(declaration->initializer);
    if (insertions == nullptr) return declaration;
    // Spliced into the block: the declaration stays visible after it.
    auto* components = new IR::IndexedVector<IR::StatOrDecl>();
    for (const auto* assignment : insertions->keyAssignments) components->push_back(assignment);
    components->push_back(declaration);
    return components;
}

}  // namespace P4
