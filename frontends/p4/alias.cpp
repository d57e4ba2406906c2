/*
 * Works out which storage an expression may read or name, and from that whether two expressions
 * may overlap. The inspector walks an expression bottom-up: each postorder handler builds a node's
 * set from the sets its children have already stored in exprLocations. Sets start at declarations,
 * gain steps through member and index accesses, and are merged wherever a node has several
 * operands. get runs this walk and returns the root's set; mayAlias compares two such sets path by
 * path.
 */
#include "frontends/p4/alias.h"

#include <string>

#include "frontends/common/constantAsInt.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

// No member name or decimal index can be spelled this way, so the wildcard cannot clash with a
// real step.
const cstring anyIndex = "*"_cs;

}  // namespace

LocationPath::LocationPath(const IR::IDeclaration* root) : root(root) {
    INTERNAL_CHECK(root != nullptr, "Null root");
}

// Copies rather than extends, because join puts the same path objects into several sets.
const LocationPath* LocationPath::append(cstring step) const {
    auto* result = new LocationPath(root);
    result->steps = steps;
    result->steps.push_back(step);
    return result;
}

// A prefix overlaps whatever lies below it: with root h, steps [s, *, f] and [s, 2] are compared
// over two steps and overlap, while [s, 1] and [s, 2] do not. A path without steps overlaps every
// path with its root.
bool LocationPath::overlaps(const LocationPath* other) const {
    if (root != other->root) return false;
    size_t common = std::min(steps.size(), other->steps.size());
    for (size_t i = 0; i < common; i++) {
        if (steps[i] == other->steps[i]) continue;
        if (steps[i] == anyIndex || other->steps[i] == anyIndex) continue;
        return false;
    }
    return true;
}

void LocationPath::dbprint(std::ostream& out) const {
    root->getName().dbprint(out);
    for (cstring step : steps) out << "." << (step.isNull() ? "<null>" : step.c_str());
}

const SetOfLocations* SetOfLocations::join(const SetOfLocations* other) const {
    auto* result = new SetOfLocations();
    result->locations = locations;
    for (const auto* p : other->locations) result->locations.insert(p);
    return result;
}

const SetOfLocations* SetOfLocations::append(cstring suffix) const {
    auto* result = new SetOfLocations();
    for (const auto* p : locations) result->locations.insert(p->append(suffix));
    return result;
}

// An empty set, such as that of a literal, overlaps nothing, not even itself.
bool SetOfLocations::overlaps(const SetOfLocations* other) const {
    for (const auto* mine : locations)
        for (const auto* theirs : other->locations)
            if (mine->overlaps(theirs)) return true;
    return false;
}

void SetOfLocations::dbprint(std::ostream& out) const {
    for (const auto* p : locations) {
        if (p == nullptr)
            out << "<null>";
        else
            p->dbprint(out);
        out << std::endl;
    }
}

// Relies on the children being visited first. An expression kind that no handler records fails
// here as soon as its parent asks for it; `what` only names the operand in the message.
const SetOfLocations* ReadsWrites::setOf(const IR::Expression* e, const char* what) const {
    auto it = exprLocations.find(e);
    INTERNAL_CHECK(it != exprLocations.end() && it->second != nullptr, "Null %1%", what);
    return it->second;
}

// A node met again by a later walk keeps its first set.
void ReadsWrites::record(const IR::Expression* e, const SetOfLocations* set) {
    exprLocations.emplace(e, set);
}

// With no parts this returns `start` itself, which is fine as long as recorded sets are never
// modified.
const SetOfLocations* ReadsWrites::joinAll(
    const SetOfLocations* start, const std::vector<const IR::Expression*>& parts) const {
    const SetOfLocations* result = start;
    for (const auto* p : parts) result = result->join(setOf(p, "s"));
    return result;
}

// These name no storage but still need an entry, since setOf rejects a missing one.
void ReadsWrites::postorder(const IR::Literal* e) { record(e, new SetOfLocations()); }
void ReadsWrites::postorder(const IR::InvalidHeader* e) { record(e, new SetOfLocations()); }
void ReadsWrites::postorder(const IR::InvalidHeaderUnion* e) { record(e, new SetOfLocations()); }
void ReadsWrites::postorder(const IR::DefaultExpression* e) { record(e, new SetOfLocations()); }
void ReadsWrites::postorder(const IR::TypeNameExpression* e) { record(e, new SetOfLocations()); }

void ReadsWrites::postorder(const IR::PathExpression* e) {
    // The root is the declaration, not the name, so equal names from different scopes stay apart.
    // A null result stops at the check in LocationPath.
    const IR::IDeclaration* decl = getDeclaration(e->path, false);
    record(e, new SetOfLocations(new LocationPath(decl)));
}

void ReadsWrites::postorder(const IR::Member* e) {
    record(e, setOf(e->expr, "e")->append(e->member.name));
}

void ReadsWrites::postorder(const IR::ArrayIndex* e) {
    const SetOfLocations* base = setOf(e->left, "e");
    if (const auto* c = e->right->to<IR::Constant>()) {
        record(e, base->append(cstring(std::to_string(constantAsInt(c)))));
        return;
    }
    // The index is read too: hs[i] gives {hs.*, i}. A member access on top extends both, so
    // hs[i].f gives {hs.*.f, i.f}, and i.f still overlaps i by the prefix rule.
    record(e, base->append(anyIndex)->join(setOf(e->right, "right")));
}

void ReadsWrites::postorder(const IR::Operation_Unary* e) { record(e, setOf(e->expr, "e")); }

// Bit bounds are dropped, so x[3:0] and x[7:4] count as overlapping.
void ReadsWrites::postorder(const IR::AbstractSlice* e) { record(e, setOf(e->e0, "e")); }

void ReadsWrites::postorder(const IR::Operation_Binary* e) {
    const SetOfLocations* left = setOf(e->left, "left");
    record(e, left->join(setOf(e->right, "right")));
}

// The condition and both branches count, whichever branch is chosen.
void ReadsWrites::postorder(const IR::Operation_Ternary* e) {
    const SetOfLocations* e0 = setOf(e->e0, "e0");
    const SetOfLocations* e1 = setOf(e->e1, "e1");
    const SetOfLocations* e2 = setOf(e->e2, "e2");
    record(e, e0->join(e1)->join(e2));
}

void ReadsWrites::postorder(const IR::MethodCallExpression* e) {
    const SetOfLocations* method = setOf(e->method, "method");
    std::vector<const IR::Expression*> args;
    for (const auto* a : *e->arguments) args.push_back(a->expression);
    record(e, joinAll(method, args));
}

void ReadsWrites::postorder(const IR::ConstructorCallExpression* e) {
    std::vector<const IR::Expression*> args;
    for (const auto* a : *e->arguments) args.push_back(a->expression);
    record(e, joinAll(new SetOfLocations(), args));
}

void ReadsWrites::postorder(const IR::StructExpression* e) {
    std::vector<const IR::Expression*> parts;
    for (const auto* c : e->components) parts.push_back(c->expression);
    record(e, joinAll(new SetOfLocations(), parts));
}

void ReadsWrites::postorder(const IR::ListExpression* e) {
    std::vector<const IR::Expression*> parts(e->components.begin(), e->components.end());
    record(e, joinAll(new SetOfLocations(), parts));
}

// A stack literal reads its elements, as a list does.
void ReadsWrites::postorder(const IR::HeaderStackExpression* e) {
    std::vector<const IR::Expression*> parts(e->components.begin(), e->components.end());
    record(e, joinAll(new SetOfLocations(), parts));
}

const SetOfLocations* ReadsWrites::get(const IR::Expression* expression,
                                       const Visitor_Context* ctxt) {
    expression->apply(*this, ctxt);
    auto it = exprLocations.find(expression);
    INTERNAL_CHECK(it != exprLocations.end() && it->second != nullptr, "Null result");
    LOG3("SetOfLocations(" << expression << ")=" << it->second);
    return it->second;
}

// The answer errs towards true: hs[i].f may alias hs[2].f whatever i holds, but not hs[2].g.
bool ReadsWrites::mayAlias(const IR::Expression* left, const IR::Expression* right,
                           const Visitor_Context* ctxt) {
    const SetOfLocations* llocs = get(left, ctxt);
    INTERNAL_CHECK(llocs != nullptr, "Null llocs");
    const SetOfLocations* rlocs = get(right, ctxt);
    INTERNAL_CHECK(rlocs != nullptr, "Null rlocs");
    LOG3("Checking overlap between " << llocs << " and " << rlocs);
    return llocs->overlaps(rlocs);
}

}  // namespace P4
