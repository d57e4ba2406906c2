/*
 * Replaces reads of variables and fields by the values last assigned to them, then removes what
 * nothing needs any more. The walk keeps saved values by name, cloned at branches and merged after
 * them; a write drops what it overlaps. Actions, functions and parser states are walked with a
 * state of their own and leave summaries of the names they read and write, which calls and table
 * applications replay. A control walks its locals first, then its body, rewrites table keys, and
 * runs ElimDead last. These scopes must start with an empty state.
 */
#include "midend/local_copyprop.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include <absl/container/flat_hash_set.h>

#include "frontends/common/constantFolding.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/visitContext.h"
#include "lib/big_int.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "midend/tableImplementation.h"

namespace P4 {

// Gives each flow clone a number for the log; end_apply sets it back to 0.
int DoLocalCopyPropagation::uid_ctr = 0;

namespace {

// expr_name sets the parts of a name apart by dots, as in s.2.f; a bracket is taken as a separator
// as well. endsPart also accepts the terminating zero, so the character just after a match can be
// tested without checking the length.
bool isSeparator(char c) { return c == '.' || c == '['; }
bool endsPart(char c) { return c == 0 || isSeparator(c); }

/// Whether `m` is a stack's next, last or lastIndex: which element it is,
/// and what lastIndex holds, change as elements are extracted or pushed,
/// so it stands for the whole stack.
bool isStackCursor(const IR::Member *m) {
    cstring field = m->member.name;
    if (field != IR::Type_Array::next && field != IR::Type_Array::last &&
        field != IR::Type_Array::lastIndex)
        return false;
    const IR::Type *type = m->expr->type;
    // Without a known type the member is taken for a cursor, which gives up a name rather than tie
    // it to a wrong element. With a known type, a struct field that happens to be called next is
    // an ordinary field.
    return type == nullptr || type->is<IR::Type_Array>() || type->is<IR::Type_Unknown>();
}

/// Calls `fn` on each entry of `names` that is a part of `name`: one that
/// goes on with a separator after it. They sort after `name` among the names
/// it begins, before any whose next character is above both separators; a
/// name that merely starts like it (`h0` for `h`) may sort between `h.f` and
/// `h[1]`, so it is passed over, not taken for the end.
template <class Map, class Fn>
void forEachPart(Map &names, cstring name, Fn fn) {
    std::string_view text = name.string_view();
    for (auto it = names.upper_bound(name); it != names.end(); ++it) {
        std::string_view part = it->first.string_view();
        if (part.size() <= text.size() || part.substr(0, text.size()) != text) break;
        char next = part[text.size()];
        if (isSeparator(next)) fn(*it);
        // In character order the dot comes before digits and capital letters, those before the
        // bracket, and the bracket before the underscore and small letters. For h this visits h.f,
        // passes over h0, visits h[1] and stops at h_x.
        if (next > '.' && next > '[') break;
    }
}

// The index of a constant as an int; out of range it is reported and
// saturated.
int constantIndex(const IR::Constant *c) {
    if (c->fitsInt()) return static_cast<int>(c->value);
    ::P4::error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", c);
    return c->value < 0 ? INT_MIN : INT_MAX;
}

template <class S>
std::string setText(const S &names) {
    std::string text;
    for (cstring name : names) {
        if (!text.empty()) text += ",";
        text += name.string_view();
    }
    return text;
}

bool hasAnnotation(const IR::IAnnotated *annotated, cstring name) {
    if (annotated == nullptr) return false;
    for (const auto *annotation : annotated->getAnnotations())
        if (annotation->name.name == name) return true;
    return false;
}

// The innermost key element, when walking its expression (its match kind is
// not a read of the key); null otherwise.
const IR::KeyElement *keyElementOfExpression(const Visitor_Context *c) {
    for (; c != nullptr; c = c->parent) {
        if (const auto *element = c->node ? c->node->to<IR::KeyElement>() : nullptr)
            return c->child_name != nullptr && std::strcmp(c->child_name, "expression") == 0
                       ? element
                       : nullptr;
    }
    return nullptr;
}

// Whether two positions are the same text: a key's temporary stands where
// the key is written, as does the value it holds.
bool samePlace(const Util::SourceInfo &a, const Util::SourceInfo &b) {
    if (a.isValid() || b.isValid()) return a.sameRange(b);
    // Without a source range, line, column and file decide; a negative line stands for no position
    // and matches nothing, not even another such one.
    return a.getLine() >= 0 && a.getLine() == b.getLine() && a.getColumn() == b.getColumn() &&
           a.getFilename() == b.getFilename();
}

/// Whether an expression may have side effects: any call but a validity
/// test or a method its extern declares free of them. With `callFree`, the
/// expressions found to hold no call at all are noted there and not walked
/// again: propagated values nest the values saved before them.
class HasSideEffects : public Inspector, public ResolutionContext {
    TypeMap *typeMap;
    std::unordered_set<const IR::Expression *> *callFree;
    /// The calls met so far, and before each expression being walked.
    size_t calls = 0;
    // A stack with one entry per expression being walked. For a + h.isValid() the sum enters with
    // 0 and leaves with calls at 1, so it is not noted, while a enters and leaves at 0 and goes
    // into callFree.
    std::vector<size_t> callsBefore;

    bool withoutSideEffect(const IR::MethodCallExpression *call) {
        // Without types, or when the call does not resolve to one of the two kinds below, the
        // answer is no and the call counts as a side effect.
        if (typeMap == nullptr) return false;
        const auto *instance = MethodInstance::resolve(call, this, typeMap, true);
        if (const auto *builtIn = instance ? instance->to<BuiltInMethod>() : nullptr)
            return builtIn->name.name == IR::Type_Header::isValid;
        if (const auto *method = instance ? instance->to<ExternMethod>() : nullptr)
            return hasAnnotation(method->method, IR::Annotation::noSideEffectsAnnotation);
        return false;
    }

 public:
    bool sideEffect = false;
    HasSideEffects(TypeMap *typeMap, const IR::Expression *e, const Visitor_Context *ctxt,
                   std::unordered_set<const IR::Expression *> *callFree)
        : typeMap(typeMap), callFree(callFree) {
        // A subtree met twice must count in both places.
        if (callFree != nullptr) visitSharedOnce = false;
        e->apply(*this, ctxt);
    }
    bool preorder(const IR::Node *) override { return !sideEffect; }
    bool preorder(const IR::AssignmentStatement *) override { return !(sideEffect = true); }
    bool preorder(const IR::Expression *e) override {
        if (sideEffect || (callFree != nullptr && callFree->count(e) != 0)) return false;
        bool call = e->is<IR::Primitive>() || e->is<IR::MethodCallExpression>();
        if (call) {
            ++calls;
            const auto *methodCall = e->to<IR::MethodCallExpression>();
            if (methodCall == nullptr || !withoutSideEffect(methodCall)) {
                sideEffect = true;
                return false;
            }
        }
        // The call itself has been counted by now; taking it off again makes the comparison in
        // postorder fail for the call, as it does for what encloses it.
        callsBefore.push_back(calls - (call ? 1 : 0));
        return true;
    }
    void postorder(const IR::Expression *e) override {
        if (callFree != nullptr && callsBefore.back() == calls) callFree->insert(e);
        callsBefore.pop_back();
    }
};

bool hasSideEffects(TypeMap *typeMap, const IR::Expression *e, const Visitor_Context *ctxt,
                    std::unordered_set<const IR::Expression *> *callFree = nullptr) {
    return HasSideEffects(typeMap, e, ctxt, callFree).sideEffect;
}

/// Whether an expression reads a name, a part of it or a container of it.
/// With `memo`, the answers for the subexpressions that no member or index
/// above them can change (all but paths, members and indexes) are noted
/// there for this name and not found again: saved values nest each other.
class ExprUses : public Inspector {
    // What is left of the target after the part matched so far. For the target m.f.g and a read of
    // m.f it is .f.g after the path and .g after the member. Empty means that the whole target has
    // been matched, null that there is nothing left to narrow. It points into the text of target.
    const char *rest = nullptr;
    cstring target;
    std::unordered_map<const IR::Expression *, bool> *memo;

    bool preorder(const IR::Node *) override { return !found; }
    bool preorder(const IR::Expression *e) override {
        if (found) return false;
        if (memo == nullptr || e->is<IR::Member>() || e->is<IR::ArrayIndex>()) return true;
        auto it = memo->find(e);
        if (it == memo->end()) return true;
        found = it->second;
        rest = nullptr;
        return false;
    }
    bool preorder(const IR::Primitive *p) override {
        if (p->name == target) found = true;
        return !found;
    }
    bool preorder(const IR::PathExpression *p) override {
        if (found) return false;
        std::string_view name = p->path->name.name.string_view();
        std::string_view whole = target.string_view();
        // A match has to end at the border of a part: the path h matches the targets h and h.f but
        // not h0.f. An empty path name matches nothing.
        if (whole.substr(0, name.size()) == name && endsPart(target.c_str()[name.size()]) &&
            !name.empty()) {
            found = true;
            rest = target.c_str() + name.size();
        }
        return false;
    }
    void postorder(const IR::Expression *e) override {
        // The result of an operator is no place that a member above could narrow, so the match
        // stands. The walk enters an expression only while found is false, hence found is now the
        // answer for this expression alone and can be noted.
        rest = nullptr;
        if (memo != nullptr) memo->emplace(e, found);
    }
    void postorder(const IR::PathExpression *) override {}
    void postorder(const IR::Member *m) override {
        // An empty rest means the target itself has been reached, so this reads a part of it:
        // m.s.f uses m.s. A null rest means the answer is settled already.
        if (!found || rest == nullptr || *rest == 0) return;
        const char *r = rest;
        if (*r == '.') ++r;
        std::string_view member = m->member.name.string_view();
        if (std::strncmp(r, member.data(), member.size()) == 0 && endsPart(r[member.size()])) {
            rest = r + member.size();
            return;
        }
        rest = nullptr;
        if (isStackCursor(m)) return;
        // Another member is another place, so the match is taken back: m.g does not use m.f.
        // Members of a header union keep it, because writing one of them affects the others.
        if (m->expr->type == nullptr || !m->expr->type->is<IR::Type_HeaderUnion>()) found = false;
    }
    void postorder(const IR::ArrayIndex *a) override {
        if (!found || rest == nullptr || *rest == 0) return;
        const char *r = rest;
        if (isSeparator(*r)) ++r;
        if (*r >= '0' && *r <= '9') {
            // Takes the element number from the target. For the target s.3.f, s[3] goes on with
            // .f, s[2] is no use of it, and s[i] is taken as one, since i may be 3 at run time.
            long number = 0;
            while (*r >= '0' && *r <= '9') number = number * 10 + (*r++ - '0');
            if (*r == ']') ++r;
            const auto *index = a->right->to<IR::Constant>();
            if (index == nullptr || index->value == number) {
                rest = r;
                return;
            }
        }
        found = false;
        rest = nullptr;
    }

 public:
    bool found = false;
    ExprUses(const IR::Expression *e, cstring name,
             std::unordered_map<const IR::Expression *, bool> *memo)
        : target(name), memo(memo) {
        // A struct copy makes its members over one shared path (`m._s_x0`
        // and `m._s_y1` over one `m` once flattened): each place must be seen.
        // The memo keeps a shared operation from being walked twice.
        visitSharedOnce = false;
        e->apply(*this);
    }
};

bool exprUses(const IR::Expression *e, cstring name,
              std::unordered_map<const IR::Expression *, bool> *memo = nullptr) {
    return ExprUses(e, name, memo).found;
}

using NamesMemo = std::unordered_map<const IR::Expression *, const std::vector<cstring> *>;

/// The name of a member chain over a path as ExprUses matches it against
/// its target: a member of a header union stands for the whole union, and a
/// stack's next, last or lastIndex for the whole stack. Null
/// for anything else (an index, a call).
cstring accessName(const IR::Expression *e) {
    // Collected from the outside in and joined from the root out. In plain structs m.s.f stays
    // m.s.f; with m.u a header union, m.u.h.f stops at m.u; for a stack s, s.next.f gives s.
    std::vector<const IR::Member *> members;
    while (const auto *member = e->to<IR::Member>()) {
        members.push_back(member);
        e = member->expr;
    }
    const auto *path = e->to<IR::PathExpression>();
    if (path == nullptr) return nullptr;
    std::string name = path->path->name.name.string();
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const auto *type = (*it)->expr->type;
        if (type != nullptr && type->is<IR::Type_HeaderUnion>()) break;
        if (isStackCursor(*it)) break;
        name += ".";
        name += (*it)->member.name.string_view();
    }
    return cstring(name);
}

/// The names of the paths and primitives ExprUses would compare with its
/// target, each once. `memo` keeps the names of each value asked about and
/// of its operands: a propagated value is a copy of the saved value's root
/// over the same operands, so a later value that nests it stops at those
/// operands instead of walking every value saved before it. Subexpressions
/// deeper down are walked, not kept: in a deep expression each would hold
/// the names of all below it, the square of its size.
/// With `Whole`, a member chain that accessName names gives that name
/// instead of its path's: what a write must overlap for ExprUses to find
/// it in the value, finer than the paths alone.
template <bool Whole>
const std::vector<cstring> *readNames(const IR::Expression *e, NamesMemo &memo) {
    // The names under one expression, pruned at the expressions kept.
    struct Names : public Inspector {
        const NamesMemo &memo;
        // Allocated apart from the visitor because the memo keeps the pointer after the walk. The
        // vector holds the names in the order of first reading, and seen drops repeats.
        std::vector<cstring> *names = new std::vector<cstring>;
        absl::flat_hash_set<cstring> seen;
        explicit Names(const NamesMemo &memo) : memo(memo) { setName("NamesRead"); }
        void add(cstring name) {
            if (seen.insert(name).second) names->push_back(name);
        }
        bool kept(const IR::Expression *e) {
            auto it = memo.find(e);
            if (it == memo.end()) return false;
            for (cstring name : *it->second) add(name);
            return true;
        }
        bool preorder(const IR::Expression *e) override {
            if (kept(e)) return false;
            if (const auto *p = e->to<IR::Primitive>()) add(p->name);
            return true;
        }
        bool preorder(const IR::Member *m) override {
            // For m.f + s[i].g, Whole yields m.f, s and i, and the other form m, s and i. A chain
            // with an index in it has no access name, so the walk goes down to its paths.
            if (!Whole) return preorder(static_cast<const IR::Expression *>(m));
            if (kept(m)) return false;
            cstring name = accessName(m);
            if (!name) return true;
            add(name);
            return false;
        }
        bool preorder(const IR::PathExpression *p) override {
            add(p->path->name.name);
            return false;
        }
    };
    // The outermost expressions below the root.
    struct Operands : public Inspector {
        const IR::Expression *root;
        std::vector<const IR::Expression *> found;
        explicit Operands(const IR::Expression *root) : root(root) { setName("Operands"); }
        bool preorder(const IR::Expression *e) override {
            if (e == root) return true;
            found.push_back(e);
            return false;
        }
    };
    auto namesOf = [&memo](const IR::Expression *x) {
        if (auto it = memo.find(x); it != memo.end()) return it->second;
        Names names(memo);
        x->apply(names);
        memo.emplace(x, names.names);
        return static_cast<const std::vector<cstring> *>(names.names);
    };
    if (auto it = memo.find(e); it != memo.end()) return it->second;
    Operands operands(e);
    e->apply(operands);
    // The operands are entered in the memo first, so that the walk of the root finds them there
    // and stops.
    for (const IR::Expression *operand : operands.found) namesOf(operand);
    return namesOf(e);
}

// Names of paths and primitives, without members. mayUse relies on this, as it looks for the name
// itself or a container of it, not for its parts.
const std::vector<cstring> *namesRead(const IR::Expression *e, NamesMemo &memo) {
    return readNames<false>(e, memo);
}

/// False when ExprUses cannot find `name` in a value that reads `reads`:
/// none of them is `name` or a container of it.
bool mayUse(const std::vector<cstring> *reads, cstring name) {
    // Unknown reads could be anything, so the answer is yes. Otherwise a value that reads m may
    // use m.f but not mx.f, because the match must end at a separator.
    if (reads == nullptr) return true;
    std::string_view whole = name.string_view();
    for (cstring read : *reads) {
        std::string_view part = read.string_view();
        if (!part.empty() && whole.substr(0, part.size()) == part &&
            endsPart(name.c_str()[part.size()]))
            return true;
    }
    return false;
}

// A copy of the root of `value` at the place of a use; its operands stay
// shared. A use the compiler made (a function's result, say) has no place:
// the value keeps its own.
const IR::Expression *copySrcInfo(const IR::Expression *value, const Util::SourceInfo &position) {
    auto *copy = cloneOf(value);
    if (position.isValid()) copy->srcInfo = position;
    return copy;
}

// The expression a dead assignment keeps for its side effect.
const IR::Statement *makeSideEffectStatement(const IR::Expression *e) {
    while (const auto *unary = e->to<IR::Operation_Unary>()) e = unary->expr;
    // Unary operations around the call have no effect of their own: of x = -f() the statement f()
    // is left. Null tells the caller that the value is no such call, and the assignment is then
    // kept whole.
    if (const auto *call = e->to<IR::MethodCallExpression>())
        return new IR::MethodCallStatement(call->srcInfo, call);
    return nullptr;
}

}  // namespace

// The name under which a place is tracked: h.f for a field, s.2.f for a field of s[2]. It is null
// for places without a fixed name, such as s[i], and for other expressions; one unnamed part makes
// the whole chain unnamed. The walk then goes on to the operands one by one.
cstring expr_name(const IR::Expression *e) {
    if (const auto *path = e->to<IR::PathExpression>()) return path->path->name.name;
    if (const auto *member = e->to<IR::Member>()) {
        // No fixed path: accessed, it accesses the whole stack.
        if (isStackCursor(member)) return nullptr;
        cstring base = expr_name(member->expr);
        if (!base) return nullptr;
        return cstring(base.string() + "." + member->member.name.string());
    }
    if (const auto *index = e->to<IR::ArrayIndex>()) {
        const auto *constant = index->right->to<IR::Constant>();
        if (constant == nullptr) return nullptr;
        cstring base = expr_name(index->left);
        if (!base) return nullptr;
        return cstring(base.string() + "." + std::to_string(constantIndex(constant)));
    }
    return nullptr;
}

namespace {

// The storage an access is a part of, or null when `e` is no such access.
const IR::Expression *containerOf(const IR::Expression *e) {
    // One step outwards; lvalue_out and the loops over containers repeat it until it gives null.
    // The container of a slice is the value sliced.
    if (const auto *index = e->to<IR::ArrayIndex>()) return index->left;
    if (const auto *item = e->to<IR::HeaderStackItemRef>()) return item->base_;
    if (const auto *slice = e->to<IR::AbstractSlice>()) return slice->e0;
    if (const auto *member = e->to<IR::Member>()) return member->expr;
    return nullptr;
}

}  // namespace

// The root of an access: for m.h[1].f[3:0] it is the path m. Calls and operators have no
// container, so a value such as h.isValid() is its own root, which apply_table depends on.
const IR::Expression *lvalue_out(const IR::Expression *e) {
    while (const auto *container = containerOf(e)) e = container;
    return e;
}

namespace {

/// Finds the variables of a control that hold headers, and those of them
/// whose headers the control may make valid: an extract or setValid, a copy
/// of a whole header or of what holds one, an initializer, or any other call
/// given it. Making a header invalid, asking for its validity and writing
/// its fields do not.
class FindMayBeValid : public Inspector {
    const TypeMap *typeMap;

    // Asks the type map first and falls back on the type the node carries, because a node made
    // during the walk may have no entry in the map.
    const IR::Type *typeOf(const IR::Node *node, const IR::Type *written) const {
        const IR::Type *type = typeMap->getType(node, false);
        return type != nullptr ? type : written;
    }
    // Unknown types count as holding headers.
    bool holdsHeaders(const IR::Type *type) const {
        // A struct without headers counts too; readsNeverValidHeader looks for an actual header
        // before it relies on the result.
        return type == nullptr || !type->is<IR::Type_Base>();
    }
    void mark(const IR::Expression *e) {
        // The whole variable is marked, even when one header of it is given: the result is kept
        // per variable, not per header.
        if (const auto *path = lvalue_out(e)->to<IR::PathExpression>())
            mayBeValid.insert(path->path->name.name);
    }
    void postorder(const IR::Declaration_Variable *decl) override {
        if (!holdsHeaders(typeOf(decl, nullptr))) return;
        holders.insert(decl->name.name);
        if (decl->initializer != nullptr) mayBeValid.insert(decl->name.name);
    }
    void postorder(const IR::BaseAssignmentStatement *statement) override {
        if (holdsHeaders(typeOf(statement->left, statement->left->type))) mark(statement->left);
    }
    void postorder(const IR::MethodCallExpression *call) override {
        if (const auto *member = call->method->to<IR::Member>()) {
            cstring method = member->member.name;
            const IR::Type *type = typeOf(member->expr, member->expr->type);
            bool header = type != nullptr &&
                          (type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>());
            // These two make no header valid. setValid, stack methods and extern methods fall
            // through and mark the object, and a header passed as an argument, as in an extract,
            // is marked below.
            if (header &&
                (method == IR::Type_Header::isValid || method == IR::Type_Header::setInvalid))
                return;
            mark(member->expr);
        }
        for (const auto *argument : *call->arguments)
            if (holdsHeaders(typeOf(argument->expression, argument->expression->type)))
                mark(argument->expression);
    }

 public:
    std::set<cstring> holders, mayBeValid;
    explicit FindMayBeValid(const TypeMap *typeMap) : typeMap(typeMap) {}
};

}  // namespace

// Whether no synchronous annotation ties callee to caller. The answer is false for a method that
// is not in the list and for one whose annotation names the caller, and true for a method without
// that annotation. With several methods of one name the last one decides.
bool isAsync(IR::Vector<IR::Method> methods, cstring callee, cstring caller) {
    std::string_view name = callee.string_view();
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    const IR::Method *found = nullptr;
    for (const auto *method : methods)
        if (method->name.name == name) found = method;
    if (found == nullptr) return false;
    const IR::Annotation *sync = nullptr;
    for (const auto *annotation : found->getAnnotations())
        if (annotation->name.name == IR::Annotation::synchronousAnnotation) sync = annotation;
    if (sync == nullptr) return true;
    for (const auto *e : sync->getExpr())
        if (const auto *path = e->to<IR::PathExpression>())
            if (path->path->name.name == caller) return false;
    return true;
}

// m.h overlaps m.h, m and m.h.f, but not m.h2: the longer name must go on with a separator where
// the shorter one ends.
bool DoLocalCopyPropagation::name_overlap(cstring a, cstring b) {
    if (a == b) return true;
    std::string_view x = a.string_view(), y = b.string_view();
    if (x.size() > y.size() && x.substr(0, y.size()) == y && isSeparator(x[y.size()]))
        return true;
    return y.size() > x.size() && y.substr(0, x.size()) == x && isSeparator(y[x.size()]);
}

// The summaries and memos are held by shared pointers, so the clones made at branches go on
// filling the same ones. The saved values, in contrast, are copied with the clone.
DoLocalCopyPropagation::DoLocalCopyPropagation(TypeMap *typeMap, CopyPropPolicy policy,
                                               bool removeUnusedTables)
    : typeMap(typeMap),
      tableSummaries(std::make_shared<std::map<cstring, TableInfo>>()),
      actionSummaries(std::make_shared<std::map<cstring, FuncInfo>>()),
      methodSummaries(std::make_shared<std::map<cstring, FuncInfo>>()),
      stateSummaries(std::make_shared<std::map<cstring, FuncInfo>>()),
      namesMemo(std::make_shared<NamesMemo>()),
      accessesMemo(std::make_shared<NamesMemo>()),
      callFree(std::make_shared<std::unordered_set<const IR::Expression *>>()),
      usesMemo(std::make_shared<UsesMemo>()),
      policy(std::move(policy)),
      removeUnusedTables(removeUnusedTables) {
    setName("DoLocalCopyPropagation");
}

// -- flow state -----------------------------------------------------------------

DoLocalCopyPropagation *DoLocalCopyPropagation::clone() const {
    auto *result = new DoLocalCopyPropagation(*this);
    result->uid = ++uid_ctr;
    LOG8("flow_clone(" << uid << ") = " << result->uid);
    return result;
}

void DoLocalCopyPropagation::flow_merge(Visitor &v) {
    auto &other = dynamic_cast<DoLocalCopyPropagation &>(v);
    LOG8("flow_merge " << other.uid << " into " << uid);
    if (inBody != other.inBody) INTERNAL_BUG("inconsitent DoLocalCopyPropagation state on merge");
    // The point after the merge is unreachable only if both ways to it are.
    unreachable = unreachable && other.unreachable;
    // What the two share is the same on both sides: only what differs is
    // looked at.
    std::vector<cstring> forgotten;
    tracked.mergeFrom(other.tracked, [&](cstring name, const VarInfo &mine,
                                         const VarInfo *theirs) {
        VarInfo var = mine;
        // Values are compared by node, not by content: two branches that each assign 1 to x saved
        // two constants, and x has no value afterwards. A name that the other side does not track
        // loses its value as well.
        if (theirs == nullptr || mine.value != theirs->value) {
            if (mine.value != nullptr)
                LOG4("    dropping " << name << " = " << mine.value << " in flow_merge");
            var.value = nullptr;
            forgotten.push_back(name);
        }
        // A read on one of the ways is enough to keep the assignments.
        if (theirs != nullptr && theirs->isUsed) var.isUsed = true;
        return var;
    });
    // valued has to follow tracked: without this a name would stay indexed under a value that it
    // no longer holds.
    for (cstring name : forgotten) valued.erase(name);
    rewriteKeys = rewriteKeys || other.rewriteKeys;
}

void DoLocalCopyPropagation::flow_copy(ControlFlowVisitor &v) {
    auto &other = dynamic_cast<DoLocalCopyPropagation &>(v);
    LOG8("flow_copy " << other.uid << " into " << uid);
    // The state can be taken over only from another point of the same scope, so the scope is
    // checked and not copied.
    if (inBody != other.inBody || currentTable != other.currentTable ||
        currentSummary != other.currentSummary)
        INTERNAL_BUG("inconsistent DoLocalCopyPropagation state on copy");
    unreachable = other.unreachable;
    tracked = other.tracked;
    valued = other.valued;
    rewriteKeys = other.rewriteKeys;
}

bool DoLocalCopyPropagation::operator==(const ControlFlowVisitor &v) const {
    const auto &other = dynamic_cast<const DoLocalCopyPropagation &>(v);
    if (inBody != other.inBody)
        INTERNAL_BUG("inconsistent DoLocalCopyPropagation state on ==");
    if (unreachable != other.unreachable || rewriteKeys != other.rewriteKeys) return false;
    if (tracked.size() != other.tracked.size()) return false;
    bool same = true;
    tracked.forEachDifference(other.tracked,
                              [&same](cstring, const VarInfo *a, const VarInfo *b) {
                                  if (a == nullptr || b == nullptr || a->isLocal != b->isLocal ||
                                      a->isUsed != b->isUsed || a->value != b->value)
                                      same = false;
                              });
    return same;
}

// -- names ----------------------------------------------------------------------

std::vector<cstring> DoLocalCopyPropagation::overlapping(cstring name) const {
    std::vector<cstring> result;
    std::string_view text = name.string_view();
    // Containers come first, from the outside in, then the name, then its parts: for m.s.f the
    // loop tries m and m.s. A separator right after another one gives no new container.
    for (size_t i = 1; i < text.size(); ++i) {
        if (!isSeparator(text[i]) || isSeparator(text[i - 1])) continue;
        cstring whole(text.substr(0, i));
        if (tracked.contains(whole)) result.push_back(whole);
    }
    if (tracked.contains(name)) result.push_back(name);
    forEachPart(tracked, name, [&result](const auto &entry) { result.push_back(entry.first); });
    return result;
}

void DoLocalCopyPropagation::forOverlapAvail(cstring name,
                                             const std::function<void(cstring, VarInfo *)> &fn) {
    // overlapping returns a list of its own, so updating entries of tracked does not disturb the
    // loop.
    for (cstring entry : overlapping(name))
        updateVar(entry, [&](VarInfo &var) { fn(entry, &var); });
}

// Reading a place also uses what encloses it and what lies in it. ElimDead depends on the first: a
// read of m.f marks m, whose entry decides about assignments to the fields of m.
void DoLocalCopyPropagation::markUsed(cstring name) {
    forOverlapAvail(name, [name](cstring, VarInfo *var) {
        LOG4("  using part of " << name);
        var->isUsed = true;
    });
}

void DoLocalCopyPropagation::saveValue(cstring name, const IR::Expression *value) {
    const VarInfo *old = tracked.find(name);
    // An entry already there keeps its flags, so saving a value does not make a local non-local or
    // a used variable unused. The value goes into tracked, where reads find it, and into valued,
    // where dropValuesUsing finds it by the names it reads.
    VarInfo var = old ? *old : VarInfo();
    var.value = value;
    var.reads = namesRead(value, *namesMemo);
    tracked.set(name, var);
    valued.assign(name, SavedValue{value, var.reads, readNames<true>(value, *accessesMemo)});
}

bool DoLocalCopyPropagation::valueReads(const IR::Expression *value,
                                        const std::vector<cstring> *reads, cstring name) {
    // The cheap test on names comes first, and the expression is walked only if it passes. The
    // memo is chosen by name because the answers of ExprUses hold for one target.
    return mayUse(reads, name) && exprUses(value, name, &(*usesMemo)[name]);
}

void DoLocalCopyPropagation::SavedValues::unindex(cstring name, const SavedValue &saved) {
    if (saved.accesses == nullptr) {
        readsUnknown.erase(name);
        return;
    }
    // Undoes what assign entered for this value. The reader sets are copied, changed and put back,
    // and one that becomes empty is removed, so byRead does not collect names that no value reads.
    for (cstring read : *saved.accesses) {
        const NameSet *readers = byRead.find(read);
        if (readers == nullptr) continue;
        NameSet rest = *readers;
        rest.erase(name);
        if (rest.empty())
            byRead.erase(read);
        else
            byRead.set(read, rest);
    }
}

void DoLocalCopyPropagation::SavedValues::assign(cstring name, SavedValue saved) {
    // Keeps byName and the index byRead in step. After x = a + b both a and b list x; a later x =
    // c first takes x out of both and then enters it under c. Without that step a write to a would
    // still turn up x.
    if (const SavedValue *old = byName.find(name)) unindex(name, *old);
    byName.set(name, saved);
    if (saved.accesses == nullptr) {
        readsUnknown.set(name, true);
        return;
    }
    for (cstring read : *saved.accesses) {
        const NameSet *readers = byRead.find(read);
        NameSet more = readers ? *readers : NameSet();
        more.set(name, true);
        byRead.set(read, more);
    }
}

void DoLocalCopyPropagation::SavedValues::erase(cstring name) {
    const SavedValue *old = byName.find(name);
    if (old == nullptr) return;
    // The old record tells which reader sets hold the name, so it is needed before byName lets go
    // of it.
    unindex(name, *old);
    byName.erase(name);
}

void DoLocalCopyPropagation::SavedValues::clear() {
    byName.clear();
    byRead.clear();
    readsUnknown.clear();
}

const DoLocalCopyPropagation::SavedValue *DoLocalCopyPropagation::SavedValues::find(
    cstring name) const {
    return byName.find(name);
}

// Collects candidates: entries that overlap name, and those whose value reads name, a container or
// a part of it. With x = m.f, y = m.g and z = m saved, a write to m.f yields x and z. Values with
// unknown reads are always included, and dropValuesUsing tests each candidate.
std::vector<cstring> DoLocalCopyPropagation::SavedValues::affectedBy(cstring name) const {
    std::vector<cstring> result;
    for (const auto &entry : readsUnknown) result.push_back(entry.first);
    // `name` and the containers of it: variables that overlap it, and the
    // names through which a value may read it. A text never interned names
    // nothing here.
    std::string_view text = name.string_view();
    auto prefix = [&](cstring part) {
        if (!part) return;
        if (byName.contains(part)) result.push_back(part);
        if (const NameSet *readers = byRead.find(part))
            for (const auto &entry : *readers) result.push_back(entry.first);
    };
    for (size_t i = 1; i < text.size(); ++i)
        if (isSeparator(text[i])) prefix(cstring::get_cached(text.substr(0, i)));
    prefix(name);
    forEachPart(byName, name, [&result](const auto &entry) { result.push_back(entry.first); });
    // Values that read a part of `name`.
    forEachPart(byRead, name, [&result](const auto &entry) {
        for (const auto &reader : entry.second) result.push_back(reader.first);
    });
    // An entry can be reached in several ways. The caller erases it at the first visit and
    // dereferences what find returns, so a duplicate would meet a null pointer.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

void DoLocalCopyPropagation::dropValuesUsing(cstring name) {
    LOG6("dropValuesUsing(" << name << ")");
    // A saved value is still the variable's while the variable holds one:
    // only saveValue gives it one, and it saves the same here.
    auto holds = [this](cstring entry, const SavedValue &saved) {
        const VarInfo *found = tracked.find(entry);
        return found != nullptr && found->value == saved.value;
    };
    for (cstring entry : valued.affectedBy(name)) {
        const SavedValue saved = *valued.find(entry);
        if (LOGGING(7) && holds(entry, saved))
            LOG7("  checking " << entry << " = " << saved.value);
        bool overlaps = name_overlap(entry, name);
        // A write to m.f drops m and m.f.g because they overlap it, and x = m.f because its value
        // would now mean something else. A candidate that neither overlaps nor reads the name
        // keeps its value.
        if (!overlaps && !valueReads(saved.value, saved.reads, name)) continue;
        if (holds(entry, saved)) {
            if (overlaps)
                LOG4("   dropping " << entry << " as " << name << " is being assigned to");
            else
                LOG4("   dropping " << entry << " as it uses " << name);
            updateVar(entry, [](VarInfo &var) { var.value = nullptr; });
        }
        valued.erase(entry);
    }
}

void DoLocalCopyPropagation::dropNonLocal(bool record) {
    // Names are collected first because the loop below changes tracked. With record, the unknown
    // code counts as reading and writing these names, in the current summary too; the loop prepass
    // passes false, since the main walk comes to the same call later.
    std::vector<cstring> nonLocal;
    for (const auto &[name, var] : tracked)
        if (!var.isLocal) nonLocal.push_back(name);
    for (cstring name : nonLocal) {
        LOG7("    may access non-local " << name);
        forgetValue(name);
        if (!record) continue;
        updateVar(name, [](VarInfo &var) { var.isUsed = true; });
        if (currentSummary != nullptr) {
            currentSummary->reads.insert(name);
            currentSummary->writes.insert(name);
        }
    }
}

// Handles one access to a named place; null leaves the access as it is. A read that gets a value
// is not marked as used, and this is what later lets ElimDead remove the assignment. A read
// without a value, or with one the policy turns down, marks the name and what overlaps it, and
// goes into the summary of the scope.
const IR::Expression *DoLocalCopyPropagation::copyprop_name(cstring name,
                                                            const Util::SourceInfo &position) {
    bool write = isWrite(false);
    LOG6("  copyprop_name(" << name << ")" << (write ? " (write)" : ""));
    if (const auto *element =
            currentTable != nullptr ? keyElementOfExpression(getChildContext()) : nullptr) {
        currentTable->reads.insert(name);
        if (element->matchType->path->name.name == "selector")
            currentTable->selectorReads.insert(name);
        if (element->matchType->path->name.name == "lpm")
            currentTable->lpmReads.emplace(name, element->expression->srcInfo);
        // With a key m.f & 0xff the expression has no name of its own, so m.f counts as masked;
        // with a plain key m.f the two names agree.
        if (expr_name(element->expression) != name) currentTable->maskedReads.insert(name);
    }
    // Tables are walked outside a body, so their keys are recorded and not replaced here;
    // RewriteTableKeys does that later.
    if (!inBody) return nullptr;
    if (write) {
        // The write ends the saved values that overlap or read the name. The new value of an
        // assignment is saved in postorder, after this.
        dropValuesUsing(name);
        // Whether this write put the name into the summary is remembered, so that the removal of x
        // = x can take it out again without losing an earlier write.
        if (currentSummary != nullptr)
            currentSummary->lastWriteWasNew = currentSummary->writes.insert(name).second;
        // A place that is read as well as written, or written inside a call, counts as used, so
        // its declaration and its earlier assignments stay.
        if (isRead(false) || inContextBelowStatement<IR::MethodCallExpression>(getContext())) {
            forOverlapAvail(name, [name](cstring, VarInfo *var) {
                LOG4("  using " << name << " in read-write");
                var->isUsed = true;
            });
            if (currentSummary != nullptr) currentSummary->reads.insert(name);
        }
        return nullptr;
    }
    if (const VarInfo *var = tracked.find(name)) {
        if (var->value != nullptr) {
            if (policy(getChildContext(), var->value, this)) {
                LOG3("  propagating value for " << name << ": " << var->value);
                return copySrcInfo(var->value, position);
            }
            LOG3("  policy rejects propagation of " << name << ": " << var->value);
        } else {
            LOG4("  using " << name << " with no propagated value");
        }
        updateVar(name, [](VarInfo &var) { var.isUsed = true; });
    }
    markUsed(name);
    if (currentSummary != nullptr) currentSummary->reads.insert(name);
    return nullptr;
}

bool DoLocalCopyPropagation::isUnionMember(const IR::Expression *header) const {
    const auto *member = header->to<IR::Member>();
    if (member == nullptr) return false;
    const IR::Type *type = typeMap->getType(member->expr, false);
    if (type == nullptr) type = member->expr->type;
    return type != nullptr && type->is<IR::Type_HeaderUnion>();
}

cstring DoLocalCopyPropagation::unionOfMember(const IR::Expression *header) const {
    if (!isUnionMember(header)) return cstring();
    return expr_name(header->to<IR::Member>()->expr);
}

// Whether `e` is made of literals and operators that fold without a
// diagnostic on a checked program.
static bool foldsQuietly(const IR::Expression *e) {
    // Works as a list of what is allowed: the rule for plain nodes refuses, and the rules for
    // literals and operators below overrule it. A kind of node not covered here therefore makes
    // the answer no.
    struct Check : public Inspector {
        bool quiet = true;
        bool preorder(const IR::Node *) override {
            quiet = false;
            return false;
        }
        bool preorder(const IR::Constant *) override { return true; }
        bool preorder(const IR::Slice *) override { return quiet; }
        bool preorder(const IR::Concat *) override { return quiet; }
        bool preorder(const IR::Add *) override { return quiet; }
        bool preorder(const IR::Sub *) override { return quiet; }
        bool preorder(const IR::Mul *) override { return quiet; }
        bool preorder(const IR::BAnd *) override { return quiet; }
        bool preorder(const IR::BOr *) override { return quiet; }
        bool preorder(const IR::BXor *) override { return quiet; }
        bool preorder(const IR::Cmpl *) override { return quiet; }
        bool preorder(const IR::Neg *) override { return quiet; }
        bool preorder(const IR::AddSat *) override { return quiet; }
        bool preorder(const IR::SubSat *) override { return quiet; }
        // A checked program shifts by no negative amount.
        bool preorder(const IR::Shl *) override { return quiet; }
        bool preorder(const IR::Shr *) override { return quiet; }
        // Division and modulo fold quietly only by a positive constant, of
        // unsigned values.
        bool preorder(const IR::Div *e) override { return quiet = quiet && dividesQuietly(e); }
        bool preorder(const IR::Mod *e) override { return quiet = quiet && dividesQuietly(e); }
        bool preorder(const IR::BoolLiteral *) override { return true; }
        bool preorder(const IR::LNot *) override { return quiet; }
        bool preorder(const IR::LAnd *) override { return quiet; }
        bool preorder(const IR::LOr *) override { return quiet; }
        bool preorder(const IR::Operation_Relation *) override { return quiet; }
        bool preorder(const IR::Mux *) override { return quiet; }
        static bool dividesQuietly(const IR::Operation_Binary *e) {
            const auto *divisor = e->right->to<IR::Constant>();
            const auto *type = e->type->to<IR::Type_Bits>();
            return divisor != nullptr && divisor->value > 0 && type != nullptr &&
                   !type->isSigned;
        }
        bool preorder(const IR::Cast *cast) override {
            if (!cast->destType->is<IR::Type_Bits>()) quiet = false;
            return quiet;
        }
        // Types can hang below the expressions and are skipped; the rule for plain nodes would
        // refuse them.
        bool preorder(const IR::Type *) override { return false; }
    } check;
    e->apply(check);
    return check.quiet;
}

// A run-time index whose operands hold values that put it out of the stack's
// range is a legal access (a write does nothing, a read is unspecified);
// folded to a constant it would be a compile-time error, so the operands stay.
bool DoLocalCopyPropagation::outOfRangeIndex(const IR::ArrayIndex *index) const {
    const auto *original = getOriginal<IR::ArrayIndex>();
    // For a stack of 4 and i known to be 7, s[i] has become s[7] by now and the answer is true. An
    // index that was a constant in the program, or that the walk did not change, is not this case.
    if (original->right->is<IR::Constant>() || index->right == original->right) return false;
    const auto *type = typeMap->getType(original->left, false);
    const auto *stack = type == nullptr ? nullptr : type->to<IR::Type_Array>();
    if (stack == nullptr || !stack->sizeKnown() || !foldsQuietly(index->right)) return false;
    // The folding is a trial whose result is looked at and not put into the program, which is why
    // expressions that could report something were turned away before it.
    DoConstantFolding folder(static_cast<const DeclarationLookup *>(nullptr), nullptr, false,
                             nullptr);
    const auto *constant = index->right->apply(folder)->to<IR::Constant>();
    if (constant == nullptr) return false;
    return constant->value < 0 || constant->value >= stack->size->to<IR::Constant>()->value;
}

void DoLocalCopyPropagation::visit_local_decl(const IR::Declaration_Variable *decl) {
    LOG4("Visiting " << decl);
    cstring name = decl->name.name;
    // Names have to be unique within the scope, as tracked has one entry per name and no nesting.
    if (tracked.contains(name)) INTERNAL_BUG("duplicate var declaration for %s", name);
    VarInfo var;
    var.isLocal = true;
    // An initializer with side effects cannot be moved to the reads, so the variable counts as
    // used and its declaration stays.
    var.isUsed = decl->initializer != nullptr &&
                 hasSideEffects(typeMap, decl->initializer, getChildContext(), callFree.get());
    tracked.set(name, var);
    if (decl->initializer == nullptr || var.isUsed) return;
    LOG3("  saving init value for " << name << ": " << decl->initializer);
    saveValue(name, decl->initializer);
}

bool DoLocalCopyPropagation::isHeaderUnionIsValid(const IR::Expression *e) {
    const auto *call = e->to<IR::MethodCallExpression>();
    if (call == nullptr || !call->arguments->empty()) return false;
    const auto *member = call->method->to<IR::Member>();
    if (member == nullptr || member->member.name != IR::Type_Header::isValid) return false;
    return member->expr->type != nullptr && member->expr->type->is<IR::Type_HeaderUnion>();
}

// True for s[i].f and for a plus-slice whose e1 is no constant, false for s[2].f.
bool DoLocalCopyPropagation::hasRunTimeIndex(const IR::Expression *e) {
    struct Find : public Inspector {
        bool found = false;
        void postorder(const IR::ArrayIndex *index) override {
            if (!index->right->is<IR::Constant>()) found = true;
        }
        void postorder(const IR::PlusSlice *slice) override {
            if (!slice->e1->is<IR::Constant>()) found = true;
        }
    } find;
    e->apply(find);
    return find.found;
}

void DoLocalCopyPropagation::checkFresh() const {
    if (inBody || !tracked.empty()) INTERNAL_BUG("corrupt internal data struct");
}

// -- walking ----------------------------------------------------------------------

const IR::Node *DoLocalCopyPropagation::postorder(IR::Declaration_Variable *decl) {
    // Outside a body the declaration is passed over. visitAgain keeps it open for a second walk,
    // which the postorder of a parser makes with inBody set; a control calls visit_local_decl
    // itself.
    if (!inBody)
        visitAgain();
    else
        visit_local_decl(decl);
    return decl;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::Expression *e) {
    // One node can stand at several places of the tree, and what it becomes depends on the values
    // at each, so the result of the first visit must not be reused.
    visitAgain();
    return e;
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::PathExpression *path) {
    if (const auto *value = copyprop_name(path->path->name.name, path->srcInfo)) return value;
    return path;
}

// A named member or element is one access as a whole; without a name its
// operands are accessed one by one.
const IR::Node *DoLocalCopyPropagation::wholeAccess(IR::Expression *e) {
    visitAgain();
    cstring name = expr_name(e);
    if (!name) return e;
    // Stops at the whole access. Going on to the base would turn an access to m.f into one to m,
    // and a write would then drop the values of the other fields of m.
    prune();
    // A member of a union written whole (extracted, assigned) makes the
    // others invalid: what they held is gone too.
    if (inBody && isWrite(false))
        if (cstring union_ = unionOfMember(e)) dropValuesUsing(union_);
    if (const auto *value = copyprop_name(name, e->srcInfo)) return value;
    return e;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::Member *member) { return wholeAccess(member); }

const IR::Node *DoLocalCopyPropagation::preorder(IR::ArrayIndex *index) {
    return wholeAccess(index);
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::ArrayIndex *index) {
    if (!outOfRangeIndex(index)) return index;
    const auto *original = getOriginal<IR::ArrayIndex>()->right;
    LOG3("  keeping the index " << original << ": " << index->right << " is out of range");
    // Puts the index back as the program wrote it. Its operands were propagated without being
    // marked as used, so they are marked now; otherwise ElimDead could remove the assignments they
    // need.
    index->right = original;
    // What the index reads is read here after all.
    for (cstring name : *readNames<true>(original, *accessesMemo)) {
        markUsed(name);
        if (currentSummary != nullptr) currentSummary->reads.insert(name);
    }
    return index;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::Statement *statement) {
    visitAgain();
    return statement;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::BaseAssignmentStatement *statement) {
    visitAgain();
    if (!inBody) return statement;
    // The right side reads the state before the assignment, so it goes first: in x = x + 1 the x
    // on the right gets its old value before the write on the left drops it.
    visit(statement->right, "right", 1);
    visit(statement->left, "left", 0);
    // prune keeps the children from being visited again but also leaves out postorder, which is
    // therefore called by hand.
    prune();
    return statement->apply_visitor_postorder(*this);
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::AssignmentStatement *statement) {
    // A copy into a union member makes its siblings invalid, also one from
    // the member itself: that assignment is no no-op.
    if (statement->left->equiv(*statement->right) && !isUnionMember(statement->left)) {
        LOG3("  removing noop assignment " << statement);
        // The write noted for this statement goes with it, unless an earlier write to the same
        // name was already in the summary.
        if (currentSummary != nullptr && currentSummary->lastWriteWasNew) {
            if (cstring name = expr_name(statement->left)) currentSummary->writes.erase(name);
            currentSummary->lastWriteWasNew = false;
        }
        return nullptr;
    }
    if (!inBody) return statement;
    cstring name = expr_name(statement->left);
    // A target such as s[i].f or x[3:0] has no name to save under. Its walk has already dropped
    // the values that depended on the variable.
    if (!name) {
        LOG3("dest of assignment is " << statement->left << " so skipping");
        return statement;
    }
    // A saved value may be copied to several reads or to none, so a call in it would run the wrong
    // number of times.
    if (hasSideEffects(typeMap, statement->right, getChildContext(), callFree.get())) {
        LOG3("Can't copyprop " << statement->right << " due to side effects");
        return statement;
    }
    if (statement->right->is<IR::ListExpression>()) return statement;
    // The value is about to be saved: its names are wanted anyway.
    if (valueReads(statement->right, namesRead(statement->right, *namesMemo), name))
        return statement;
    // Reached only when the value does not read the target: after x = x + 1 the saved text would
    // mean the new x. Values propagated into the right side are part of what is saved, so a chain
    // of copies leads straight to its first source.
    LOG3("  saving value for " << name << ": " << statement->right);
    saveValue(name, statement->right);
    return statement;
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::IfStatement *statement) {
    // The branches may have been emptied by removals. With only the else part left, the condition
    // is negated and that part takes its place.
    if (statement->ifTrue != nullptr) return statement;
    if (statement->ifFalse != nullptr) {
        statement->ifTrue = statement->ifFalse;
        statement->ifFalse = nullptr;
        statement->condition = new IR::LNot(statement->condition->srcInfo,
                                            statement->condition->type, statement->condition);
        return statement;
    }
    if (!hasSideEffects(typeMap, statement->condition, getChildContext(), callFree.get()))
        return nullptr;
    // The condition has a side effect and must still be evaluated, so the statement stays with an
    // empty branch.
    statement->ifTrue = new IR::EmptyStatement();
    return statement;
}

// A variable declared in a block (left there, MoveDeclarations excluded) is
// out of scope after it: no value saved for a variable outside may read it.
const IR::Node *DoLocalCopyPropagation::postorder(IR::BlockStatement *block) {
    if (!inBody) return block;
    for (const auto *component : block->components)
        if (const auto *decl = component->to<IR::Declaration_Variable>())
            dropValuesUsing(decl->name.name);
    return block;
}

// -- calls, tables and loops ---------------------------------------------------------

void DoLocalCopyPropagation::apply_function(FuncInfo *f) {
    // ElimDead removes an action whose count is still 0.
    ++f->applyCount;
    LOG7("apply_function reads=(" << setText(f->reads) << ") writes=(" << setText(f->writes)
                                  << ")");
    // The writes of the callee end the values saved here, and its reads keep the assignments
    // before the call. It was walked without the values of its callers, so nothing is propagated
    // into it.
    for (cstring name : f->writes) dropValuesUsing(name);
    for (cstring name : f->reads) markUsed(name);
    // The summary being built takes in the names of the callee, so that whoever calls this scope
    // sees them too.
    if (currentSummary != nullptr && currentSummary != f) {
        currentSummary->writes.insert(f->writes.begin(), f->writes.end());
        currentSummary->reads.insert(f->reads.begin(), f->reads.end());
    }
}

bool DoLocalCopyPropagation::writtenByActions(const TableInfo &t,
                                              const IR::Expression *value) const {
    for (cstring action : t.actions) {
        auto it = actionSummaries->find(action);
        if (it == actionSummaries->end()) continue;
        for (cstring name : it->second.writes) {
            std::unordered_map<const IR::Expression *, bool> memo;
            if (exprUses(value, name, &memo)) return true;
        }
    }
    return false;
}

bool DoLocalCopyPropagation::readsNeverValidHeader(const IR::Expression *value) const {
    if (neverValid == nullptr) return false;
    const auto *root = lvalue_out(value)->to<IR::PathExpression>();
    if (root == nullptr || neverValid->count(root->path->name.name) == 0) return false;
    // The variable alone does not decide: a plain field may lie next to the header in the struct
    // that holds both. So the chain has to pass through something of header type.
    for (const IR::Expression *e = value; e != nullptr; e = containerOf(e)) {
        const IR::Type *type = typeMap->getType(e, false);
        if (type == nullptr) type = e->type;
        if (type != nullptr && type->is<IR::Type_Header>()) return true;
    }
    return false;
}

// Decides for one application which key reads can take the saved value instead. A value that
// passes the tests goes into keyRewrites and its variable stays unmarked; each refusal marks the
// variable as used, so that its assignment survives for the key. Keys are handled before the
// actions, whose writes come after the match.
void DoLocalCopyPropagation::apply_table(TableInfo *t) {
    ++t->applyCount;
    std::set<cstring> namesSeen;
    for (cstring key : t->reads) {
        forOverlapAvail(key, [&](cstring name, VarInfo *var) {
            namesSeen.insert(name);
            // A key can be a field access, perhaps sliced, or a call such as h.isValid(). For an
            // operator or a constant the root is neither, and the key goes on reading the
            // variable.
            const IR::Expression *root = var->value ? lvalue_out(var->value) : nullptr;
            if (root == nullptr ||
                !(root->is<IR::PathExpression>() || root->is<IR::MethodCallExpression>())) {
                if (var->value == nullptr)
                    LOG3("  no value used for some applies for key " << name);
                LOG4("  table using " << key << " with "
                                      << (var->value ? "value too complex for key"
                                                     : "no propagated value"));
                t->keyRewrites.erase(key);
                var->isUsed = true;
                return;
            }
            if (root->is<IR::MethodCallExpression>() &&
                hasSideEffects(typeMap, root, getChildContext())) {
                LOG3("  cannot propagate expression with side effect into table key "
                     << name << ": " << var->value);
                var->isUsed = true;
                return;
            }
            // A slice is a field's part: a selector takes only whole fields,
            // the target no slice under a key's mask, and an lpm key on a
            // slice fewer prefix lengths.
            auto lpm = t->lpmReads.find(key);
            // A slice that the program wrote in the key itself has the same position as the value
            // its temporary holds, and may go back there.
            bool lpmSlice = lpm != t->lpmReads.end() && !samePlace(lpm->second, var->value->srcInfo);
            if ((t->selectorReads.count(key) != 0 || t->maskedReads.count(key) != 0 || lpmSlice) &&
                var->value->is<IR::Slice>()) {
                LOG3("  cannot propagate a slice into key " << name << ": " << var->value);
                var->isUsed = true;
                return;
            }
            // Nor a validity: a selector leaves the fields of an invalid
            // header out of its input, the validity bit among them.
            if (t->selectorReads.count(key) != 0 && var->value->is<IR::MethodCallExpression>()) {
                LOG3("  cannot propagate a call into selector key " << name << ": " << var->value);
                var->isUsed = true;
                return;
            }
            // Nor anything into a selector key of a selector other tables
            // share: it hashes one list of fields, the one all their keys
            // name as written.
            if (t->selectorReads.count(key) != 0 && t->sharedSelector) {
                LOG3("  cannot propagate into key " << name << " of a shared selector: "
                                                    << var->value);
                var->isUsed = true;
                return;
            }
            if (t->directMeter && writtenByActions(*t, var->value)) {
                LOG3("  cannot propagate a field the table's actions write into key "
                     << name << ": " << var->value);
                var->isUsed = true;
                return;
            }
            if (readsNeverValidHeader(var->value)) {
                LOG3("  cannot propagate a header nothing makes valid into table key "
                     << name << ": " << var->value);
                var->isUsed = true;
                return;
            }
            if (isHeaderUnionIsValid(root)) {
                LOG3("  cannot propagate isValid() for header union into table key "
                     << name << ": " << var->value);
                var->isUsed = true;
                return;
            }
            // The key simplification made a temporary of such a read: a key
            // names one field, and the element (or the bits of a plus-slice)
            // is chosen only at run time.
            if (hasRunTimeIndex(var->value)) {
                LOG3("  cannot propagate a run-time index into table key "
                     << name << ": " << var->value);
                var->isUsed = true;
                return;
            }
            // One key serves all applications of the table. The first application records the
            // value; a later one has to bring an equal value, or the rewriting is given up. If the
            // first one recorded nothing, the later ones fail here too.
            if (t->applyCount > 1) {
                auto it = t->keyRewrites.find(name);
                if (it == t->keyRewrites.end() || !it->second->equiv(*var->value)) {
                    LOG3("  different values used in different applies for key " << key);
                    t->keyRewrites.erase(name);
                    var->isUsed = true;
                    return;
                }
            }
            if (policy(getChildContext(), var->value, this)) {
                LOG3("  will propagate value into table key " << name << ": " << var->value);
                t->keyRewrites.emplace(name, var->value);
                rewriteKeys = true;
            } else {
                LOG3("  policy prevents propagation of value into table key "
                     << name << ": " << var->value);
                var->isUsed = true;
            }
        });
    }
    // Drops a rewrite recorded by an earlier application when this one did not meet the name, as
    // nothing confirms the value at this point.
    for (auto it = t->keyRewrites.begin(); it != t->keyRewrites.end();) {
        if (namesSeen.count(it->first) == 0)
            it = t->keyRewrites.erase(it);
        else
            ++it;
    }
    for (cstring action : t->actions) apply_function(&(*actionSummaries)[action]);
}

// Sorts a call by its effect, for the main walk and for LoopPrepass alike; each passes itself as
// lookup. The tests run from the known to the unknown: tables, methods with a summary, other
// externs, header and stack methods, actions, extern functions. What is left is Unknown and clears
// the nonlocal values.
DoLocalCopyPropagation::CallTarget DoLocalCopyPropagation::classify(
    const IR::MethodCallExpression *call, const char *prefix, const DeclarationLookup *lookup) {
    CallTarget target;
    const auto *instance = MethodInstance::resolve(call, lookup, typeMap, true);
    const auto *member = call->method->to<IR::Member>();
    // A receiver without a fixed name, as in s[i].setValid(), leaves obj null and skips the tests
    // on objects; the call then ends as Unknown.
    target.obj = member ? expr_name(member->expr) : cstring();
    if (target.obj) {
        cstring obj = target.obj;
        target.method = member->member.name;
        if (auto it = tableSummaries->find(obj); it != tableSummaries->end()) {
            LOG3(prefix << "table apply method call " << call->method);
            target.kind = CallTarget::Table;
            target.table = &it->second;
            return target;
        }
        if (const auto *externMethod = instance ? instance->to<ExternMethod>() : nullptr) {
            // The same form that functionKey gives to a function inside an instance.
            cstring key = cstring(obj.string() + "." + target.method.string());
            if (auto it = methodSummaries->find(key); it != methodSummaries->end()) {
                LOG3(prefix << "concrete method call " << key);
                target.kind = CallTarget::Summaries;
                target.summaries.push_back(&it->second);
                return target;
            }
            cstring externName = externMethod->originalExternType->name.name;
            target.kind = CallTarget::Summaries;
            // Neither a summary nor a write to the packet object is noted; the arguments are
            // accesses of their own, which the walk handles by itself.
            if (externName == "packet_in" || externName == "packet_out") {
                LOG3(prefix << externName << "." << target.method << " call");
                return target;
            }
            LOG3(prefix << "extern method call " << key);
            target.changesObject =
                !hasAnnotation(externMethod->method, IR::Annotation::noSideEffectsAnnotation);
            // An extern method may call back methods that the instance implements; the effects of
            // those with a summary count as effects of this call.
            for (const auto *decl : externMethod->mayCall()) {
                LOG4("  might call " << obj << "." << decl->getName().name);
                auto it = methodSummaries->find(
                    cstring(obj.string() + "." + decl->getName().name.string()));
                if (it != methodSummaries->end()) target.summaries.push_back(&it->second);
            }
            return target;
        }
        const IR::Type *type = member->expr->type;
        if (type != nullptr && (type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>())) {
            if (target.method == IR::Type_Header::isValid) {
                target.kind = CallTarget::IsValid;
            } else if (target.method == IR::Type_Header::setValid ||
                       target.method == IR::Type_Header::setInvalid) {
                // Making a member of a union valid makes the others invalid.
                if (cstring union_ = unionOfMember(member->expr)) target.obj = union_;
                LOG3(prefix << "header method call " << call->method << " writes to "
                            << target.obj);
                target.kind = CallTarget::SetValidity;
            } else {
                INTERNAL_BUG("Unexpected header method %s", target.method);
            }
            return target;
        }
        if (type != nullptr && type->is<IR::Type_Array>()) {
            if (target.method != IR::Type_Array::push_front &&
                target.method != IR::Type_Array::pop_front)
                INTERNAL_BUG("Unexpected stack method %s", target.method);
            LOG3(prefix << "header method call " << call->method << " writes to " << obj);
            target.kind = CallTarget::PushPop;
            return target;
        }
    }
    if (const auto *path = call->method->to<IR::PathExpression>()) {
        if (auto it = actionSummaries->find(path->path->name.name); it != actionSummaries->end()) {
            LOG3(prefix << "action method call " << call->method);
            target.kind = CallTarget::Summaries;
            target.summaries.push_back(&it->second);
            return target;
        }
        // Such a function has no summary and no object; it reaches the variables through its
        // arguments, which are walked as accesses.
        if (instance != nullptr && instance->is<ExternFunction>()) {
            LOG3((*prefix ? "self." : "") << "extern function call " << call->method);
            target.kind = CallTarget::Summaries;
            return target;
        }
    }
    LOG3(prefix << "unknown method call " << call->method << " clears all nonlocal saved values");
    target.kind = CallTarget::Unknown;
    return target;
}

// Runs after the receiver and the arguments have been walked, so their own reads and writes are in
// the state already; what is added here is the effect of the call itself.
const IR::Node *DoLocalCopyPropagation::postorder(IR::MethodCallExpression *call) {
    if (!inBody) return call;
    CallTarget target = classify(call, "", this);
    cstring obj = target.obj;
    switch (target.kind) {
        case CallTarget::Table:
            apply_table(target.table);
            break;
        case CallTarget::Summaries:
            for (auto *summary : target.summaries) apply_function(summary);
            if (target.changesObject) {
                // The call may change the state of the object, so values read from it earlier no
                // longer hold.
                dropValuesUsing(obj);
                if (currentSummary != nullptr) currentSummary->writes.insert(obj);
            }
            break;
        case CallTarget::IsValid:
            // A validity test reads the header as a whole: assignments to its fields count as used
            // too, while no saved value is dropped.
            forOverlapAvail(obj, [obj](cstring, VarInfo *var) {
                LOG4("  using " << obj << " (isValid)");
                var->isUsed = true;
            });
            if (currentSummary != nullptr) currentSummary->reads.insert(obj);
            break;
        case CallTarget::SetValidity:
            // Changing the validity ends the values saved for the fields. It is a write and no
            // read, so nothing is marked as used.
            dropValuesUsing(obj);
            if (currentSummary != nullptr) currentSummary->writes.insert(obj);
            break;
        case CallTarget::PushPop:
            // The elements change places, so values saved under s.0 or s.1 belong to other
            // elements now. The old contents live on at new indexes, hence the stack counts as
            // read as well.
            dropValuesUsing(obj);
            forOverlapAvail(obj, [obj](cstring, VarInfo *var) {
                LOG4("  using " << obj << " (push/pop)");
                var->isUsed = true;
            });
            if (currentSummary != nullptr) {
                currentSummary->reads.insert(obj);
                currentSummary->writes.insert(obj);
            }
            break;
        case CallTarget::Unknown:
            dropNonLocal(true);
            break;
    }
    return call;
}

/// Forgets, before a loop is walked once, every value the loop may change.
class DoLocalCopyPropagation::LoopPrepass : public Inspector,
                                            public P4WriteContext,
                                            public ResolutionContext {
    DoLocalCopyPropagation &owner;

    // Only the writes are replayed, without counting an application or marking reads; the main
    // walk meets the same call afterwards and does both.
    void applyWrites(FuncInfo *f) {
        LOG7("loop prepass apply_function writes=(" << setText(f->writes) << ")");
        for (cstring name : f->writes) owner.dropValuesUsing(name);
    }
    // A named storage written anywhere in the loop, also through a call's
    // argument, drops the values that use it; an element with a computed
    // index is a write of its array, as in the main walk.
    bool writtenName(const IR::Expression *e) {
        if (!isWrite(false)) return true;
        cstring name = expr_name(e);
        if (!name) return true;
        owner.dropValuesUsing(name);
        return false;
    }
    bool preorder(const IR::PathExpression *e) override { return writtenName(e); }
    bool preorder(const IR::Member *e) override { return writtenName(e); }
    bool preorder(const IR::ArrayIndex *e) override { return writtenName(e); }
    void postorder(const IR::BaseAssignmentStatement *statement) override {
        const IR::Expression *target = statement->left;
        cstring name = expr_name(target);
        // Climbs to the nearest container with a name: for s[i].f it tries s[i], then s, and drops
        // what depends on the whole stack.
        while (!name) {
            target = containerOf(target);
            if (target == nullptr) return;
            name = expr_name(target);
        }
        owner.dropValuesUsing(name);
    }
    void postorder(const IR::MethodCallExpression *call) override {
        CallTarget target = owner.classify(call, "loop prepass ", this);
        switch (target.kind) {
            case CallTarget::Table:
                for (cstring action : target.table->actions)
                    applyWrites(&(*owner.actionSummaries)[action]);
                break;
            case CallTarget::Summaries:
                for (auto *summary : target.summaries) applyWrites(summary);
                if (target.changesObject) owner.dropValuesUsing(target.obj);
                break;
            case CallTarget::SetValidity:
            case CallTarget::PushPop:
                owner.dropValuesUsing(target.obj);
                break;
            case CallTarget::IsValid:
                break;
            case CallTarget::Unknown:
                owner.dropNonLocal(false);
                break;
        }
    }

 public:
    explicit LoopPrepass(DoLocalCopyPropagation &owner) : owner(owner) {}
};

const IR::Node *DoLocalCopyPropagation::preorder(IR::ForStatement *loop) {
    visitAgain();
    if (!inBody) return loop;
    setChildName("init");
    // The init part runs once, so it is walked before the prepass, which may drop its values. In
    // for (i = 0; i < 3; i = i + 1) it saves 0 for i, and the prepass drops that because the
    // updates write i; otherwise the condition would become 0 < 3 for good.
    loop->init.visit_children(*this, "init");
    LoopPrepass prepass(*this);
    loop->apply(prepass, getContext());
    // Gives this loop its own places to gather the states of continue and break, apart from those
    // of a loop around it.
    ControlFlowVisitor::SaveGlobal save(*this, "-CONTINUE-"_cs, "-BREAK-"_cs);
    visit(loop->condition, "condition");
    // The condition may be false at once: the state after the loop is also
    // the one before its body.
    auto *skipped = flow_clone();
    visit(loop->body, "body");
    // A continue goes on with the updates, so its states join before them; those of a break join
    // after them.
    flow_merge_global_from("-CONTINUE-"_cs);
    setChildName("updates");
    loop->updates.visit_children(*this, "updates");
    flow_merge_global_from("-BREAK-"_cs);
    flow_merge(*skipped);
    prune();
    return loop;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::ForInStatement *loop) {
    visitAgain();
    if (!inBody) return loop;
    visit(loop->decl, "decl", 0);
    // The collection is evaluated once, before the first round, so it may still use values that
    // the loop changes later.
    visit(loop->collection, "collection", 2);
    LoopPrepass prepass(*this);
    loop->apply(prepass, getContext());
    ControlFlowVisitor::SaveGlobal save(*this, "-CONTINUE-"_cs, "-BREAK-"_cs);
    // An empty collection runs no iteration.
    auto *skipped = flow_clone();
    visit(loop->ref, "ref", 1);
    visit(loop->body, "body", 3);
    flow_merge_global_from("-CONTINUE-"_cs);
    flow_merge_global_from("-BREAK-"_cs);
    flow_merge(*skipped);
    prune();
    return loop;
}

// -- dead code and keys -----------------------------------------------------------------

/// Removes the local variables no read observes, with their assignments,
/// and what that leaves empty.
class DoLocalCopyPropagation::ElimDead : public Transform {
    DoLocalCopyPropagation &owner;

    // Null for a name that is not tracked, not local or in use; anything else means that the
    // declaration can go.
    const VarInfo *deadLocal(cstring name) const {
        const VarInfo *var = owner.tracked.find(name);
        if (var == nullptr || !var->isLocal || var->isUsed) return nullptr;
        return var;
    }

    const IR::Node *preorder(IR::Declaration_Variable *decl) override {
        if (deadLocal(decl->name.name) == nullptr) return decl;
        LOG3("  removing dead local " << decl->name.name);
        return nullptr;
    }
    const IR::Node *preorder(IR::P4Action *action) override {
        auto it = owner.actionSummaries->find(action->name.name);
        // An action without a summary stays. The count is 0 when neither a call nor the
        // application of a table that lists the action has reached it.
        if (it == owner.actionSummaries->end() || it->second.applyCount != 0) return action;
        LOG3("  removing dead local action " << action);
        return nullptr;
    }
    const IR::Node *preorder(IR::P4Table *table) override {
        auto it = owner.tableSummaries->find(table->name.name);
        if (it == owner.tableSummaries->end() || it->second.applyCount != 0) return table;
        LOG3("  removing dead local table " << table);
        return nullptr;
    }
    const IR::Node *postorder(IR::BaseAssignmentStatement *statement) override {
        // The entry of the root variable decides for its fields too, as markUsed on m.f marks m.
        // Without a path at the root, or without an entry, the assignment stays.
        const auto *root = lvalue_out(statement->left)->to<IR::PathExpression>();
        if (root == nullptr) return statement;
        const VarInfo *var = owner.tracked.find(root->path->name.name);
        if (var == nullptr) return statement;
        if (!var->isLocal) {
            LOG6("  not removing assignment to non-local " << root);
            return statement;
        }
        if (var->isUsed) {
            LOG6("  not removing live assignment to " << root);
            return statement;
        }
        LOG3("  removing dead assignment to " << root);
        // The target is dead, but a call in the value must still run; makeSideEffectStatement cuts
        // the assignment down to that call.
        if (!hasSideEffects(owner.typeMap, statement->right, getChildContext(),
                            owner.callFree.get())) return nullptr;
        if (const auto *kept = makeSideEffectStatement(statement->right)) return kept;
        // A side effect that no call carries (an assignment inside the
        // value): the assignment stays as it is.
        return statement;
    }
    const IR::Node *postorder(IR::IfStatement *statement) override {
        // The same reshaping as in the main walk, needed again because removing dead assignments
        // can empty a branch.
        if (statement->ifTrue != nullptr) return statement;
        if (statement->ifFalse != nullptr) {
            statement->ifTrue = statement->ifFalse;
            statement->ifFalse = nullptr;
            statement->condition = new IR::LNot(statement->condition->srcInfo,
                                                statement->condition->type, statement->condition);
            return statement;
        }
        if (!hasSideEffects(owner.typeMap, statement->condition, getChildContext(),
                            owner.callFree.get()))
            return nullptr;
        statement->ifTrue = new IR::EmptyStatement(statement->srcInfo);
        return statement;
    }
    const IR::Node *postorder(IR::BlockStatement *block) override {
        // An empty block is dropped from a list of statements. As a branch or a loop body it
        // stays, since its parent needs a statement there.
        if (!block->components.empty()) return block;
        const IR::Node *parent = getContext() ? getContext()->node : nullptr;
        if (parent != nullptr &&
            (parent->is<IR::BlockStatement>() || parent->is<IR::IndexedVector<IR::StatOrDecl>>()))
            return nullptr;
        return block;
    }

 public:
    explicit ElimDead(DoLocalCopyPropagation &owner) : owner(owner) {}
};

/// Makes table keys read the values recorded at the tables' applications.
class DoLocalCopyPropagation::RewriteTableKeys : public Transform {
    DoLocalCopyPropagation &owner;
    // Set only between preorder and postorder of a table, which also tells the expressions whether
    // they stand in one.
    const TableInfo *currentTable = nullptr;

    const IR::Node *preorder(IR::P4Table *table) override {
        if (currentTable != nullptr) INTERNAL_BUG("corrupt internal state");
        currentTable = &(*owner.tableSummaries)[table->name.name];
        LOG3("RewriteTableKeys for table " << table->name.name);
        return table;
    }
    const IR::Node *postorder(IR::P4Table *table) override {
        if (currentTable != &(*owner.tableSummaries)[table->name.name])
            INTERNAL_BUG("corrupt internal state");
        currentTable = nullptr;
        return table;
    }
    const IR::Node *preorder(IR::Expression *e) override {
        visitAgain();
        if (currentTable == nullptr || keyElementOfExpression(getChildContext()) == nullptr)
            return e;
        cstring name = expr_name(e);
        if (!name) return e;
        auto it = currentTable->keyRewrites.find(name);
        if (it == currentTable->keyRewrites.end()) return e;
        LOG4("  rewriting key " << name << " : " << it->second);
        // The recorded value goes in as it is; walking into it could replace names in it once
        // more.
        prune();
        return it->second;
    }

 public:
    explicit RewriteTableKeys(DoLocalCopyPropagation &owner) : owner(owner) {}
};

// -- scopes ---------------------------------------------------------------------------------

namespace {

template <class T>
const T *applyTo(const T &node, Visitor &v, const Visitor_Context *ctxt) {
    const IR::Node *result = node.apply(v, ctxt);
    if (result == nullptr) return nullptr;
    return result->template checkedTo<T>();
}

const IR::BlockStatement *asBlock(const IR::Node *node, const IR::BlockStatement *was) {
    // A body has to remain a block: a removed one becomes an empty block, and a single statement
    // is wrapped in one.
    if (node == nullptr) return new IR::BlockStatement(was->srcInfo);
    if (const auto *block = node->to<IR::BlockStatement>()) return block;
    auto *result = new IR::BlockStatement(was->srcInfo);
    result->components.push_back(node->checkedTo<IR::StatOrDecl>());
    return result;
}

}  // namespace

// Does the whole control by hand, as the order matters. The locals come first, so that actions and
// tables have their summaries by the time the body calls them; then the state is set up for the
// body, and keys, unused tables and dead code follow. prune at the end keeps the default walk from
// repeating it.
const IR::Node *DoLocalCopyPropagation::preorder(IR::P4Control *control) {
    visitOnce();
    checkFresh();
    LOG2("DoLocalCopyPropagation working on control " << control->name.name);
    visit(control->type, "type");
    visit(control->constructorParams, "constructorParams");
    setChildName("controlLocals");
    control->controlLocals.visit_children(*this, "controlLocals");
    checkFresh();
    inBody = true;
    rewriteKeys = false;
    for (const auto *local : control->controlLocals) {
        const auto *decl = local->to<IR::Declaration_Variable>();
        if (decl == nullptr) continue;
        // The walk above passed over the variables, so they are entered here, before the body
        // reads them.
        visit_local_decl(decl);
        // An initial value left in the declaration (MoveInitializers
        // excluded) reads what it names there, which stays declared.
        if (decl->initializer != nullptr)
            for (cstring name : *readNames<true>(decl->initializer, *accessesMemo)) markUsed(name);
    }
    // Looks at the locals as well as at the body, since an action can make a header valid too.
    // What holds headers and is not marked goes into neverValid, which readsNeverValidHeader asks.
    FindMayBeValid findMayBeValid(typeMap);
    control->controlLocals.apply(findMayBeValid, getChildContext());
    control->body->apply(findMayBeValid, getChildContext());
    auto never = std::make_shared<std::set<cstring>>();
    for (cstring name : findMayBeValid.holders)
        if (findMayBeValid.mayBeValid.count(name) == 0) never->insert(name);
    neverValid = std::move(never);
    LOG4(control);
    visit(control->body, "body");
    if (rewriteKeys) {
        // Has to happen before ElimDead: apply_table left the variables behind these keys
        // unmarked, so their declarations may be about to go.
        RewriteTableKeys rewrite(*this);
        control->controlLocals = *applyTo(control->controlLocals, rewrite, getChildContext());
    }
    // Applying what was not applied raises its count from 0 to 1, which keeps ElimDead from
    // removing it.
    if (!removeUnusedTables) {
        for (const auto *local : control->controlLocals) {
            if (const auto *action = local->to<IR::P4Action>()) {
                auto &summary = (*actionSummaries)[action->name.name];
                if (summary.applyCount == 0) apply_function(&summary);
            } else if (const auto *table = local->to<IR::P4Table>()) {
                auto &summary = (*tableSummaries)[table->name.name];
                if (summary.applyCount == 0) apply_table(&summary);
            }
        }
    }
    // The arguments a table's properties bind to its actions (in its action
    // list, its default action) name variables that stay declared.
    for (const auto *local : control->controlLocals) {
        const auto *table = local->to<IR::P4Table>();
        if (table == nullptr) continue;
        forAllMatching<IR::MethodCallExpression>(
            table->properties, [this](const IR::MethodCallExpression *call) {
                for (const auto *argument : *call->arguments)
                    forAllMatching<IR::PathExpression>(
                        argument, [this](const IR::PathExpression *path) {
                            if (tracked.find(path->path->name.name) != nullptr)
                                markUsed(path->path->name.name);
                        });
            });
    }
    LOG5("DoLocalCopyPropagation before ElimDead " << control->name.name);
    LOG5(control);
    ElimDead elimLocals(*this);
    control->controlLocals = *applyTo(control->controlLocals, elimLocals, getChildContext());
    // A second visitor for the second tree. Both judge by the state at the end of the body, so
    // that state may be cleared only afterwards.
    ElimDead elimBody(*this);
    control->body = asBlock(control->body->apply(elimBody, getChildContext()), control->body);
    LOG3("DoLocalCopyPropagation finished control " << control->name.name);
    LOG4(control);
    inBody = false;
    neverValid = nullptr;
    forgetAll();
    prune();
    return control;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::P4Action *action) {
    visitOnce();
    checkFresh();
    // Opens the scope that postorder closes: an empty state and a summary that the accesses in
    // between fill. A summary still open here would mean one such scope inside another.
    if (currentSummary != nullptr) INTERNAL_BUG("corrupt internal data struct");
    inBody = true;
    currentSummary = &(*actionSummaries)[action->name.name];
    LOG2("DoLocalCopyPropagation working on action " << action->name.name);
    LOG4(action);
    return action;
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::P4Action *action) {
    if (currentSummary != &(*actionSummaries)[action->name.name])
        INTERNAL_BUG("corrupt internal data struct");
    LOG5("DoLocalCopyPropagation before ElimDead " << action->name.name);
    LOG5(action);
    // tracked still holds the locals of the action, so dead ones go now; assignments to names from
    // outside stay because those are not local.
    ElimDead elim(*this);
    action->body = asBlock(action->body->apply(elim, getChildContext()), action->body);
    LOG3("DoLocalCopyPropagation finished action " << action->name.name);
    LOG4("reads=(" << setText(currentSummary->reads) << ") writes=("
                   << setText(currentSummary->writes) << ")");
    LOG4(action);
    inBody = false;
    forgetAll();
    currentSummary = nullptr;
    return action;
}

// Functions inside an instance are keyed as instance.function, the form that classify looks up;
// others go by their name alone.
cstring DoLocalCopyPropagation::functionKey(const IR::Function *function) const {
    if (const auto *instance = findOrigCtxt<IR::Declaration_Instance>())
        return cstring(instance->name.name.string() + "." + function->name.name.string());
    return function->name.name;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::Function *function) {
    visitOnce();
    checkFresh();
    if (currentSummary != nullptr) INTERNAL_BUG("corrupt internal data struct");
    inBody = true;
    cstring key = functionKey(function);
    currentSummary = &(*methodSummaries)[key];
    LOG2("DoLocalCopyPropagation working on function " << key);
    LOG4(function);
    return function;
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::Function *function) {
    cstring key = functionKey(function);
    if (currentSummary != &(*methodSummaries)[key]) INTERNAL_BUG("corrupt internal data struct");
    LOG5("DoLocalCopyPropagation before ElimDead " << key);
    LOG5(function);
    ElimDead elim(*this);
    function->body = asBlock(function->body->apply(elim, getChildContext()), function->body);
    LOG3("DoLocalCopyPropagation finished function " << key);
    LOG4("reads=(" << setText(currentSummary->reads) << ") writes=("
                   << setText(currentSummary->writes) << ")");
    LOG4(function);
    inBody = false;
    forgetAll();
    currentSummary = nullptr;
    return function;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::P4Table *table) {
    visitOnce();
    if (currentTable != nullptr) INTERNAL_BUG("corrupt internal data struct");
    currentTable = &(*tableSummaries)[table->name.name];
    // The walk of the keys fills these again through copyprop_name. inBody stays false, so nothing
    // in a table is replaced during it.
    currentTable->reads.clear();
    currentTable->selectorReads.clear();
    currentTable->maskedReads.clear();
    currentTable->lpmReads.clear();
    const auto *properties = table->properties;
    // Either property is enough; apply_table then refuses key values that the actions of the table
    // write.
    currentTable->directMeter = properties->getDeclByName("pna_direct_meter"_cs) != nullptr ||
                                properties->getDeclByName("meters"_cs) != nullptr;
    currentTable->sharedSelector = implementationMayBeShared(table, findContext<IR::P4Control>());
    // A table without a usable action list counts as having no actions.
    if (const auto *actions = table->getActionList())
        for (const auto *element : actions->actionList)
            currentTable->actions.insert(element->getName().name);
    return table;
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::P4Table *table) {
    if (currentTable != &(*tableSummaries)[table->name.name])
        INTERNAL_BUG("corrupt internal data struct");
    LOG4("table " << table->name.name << " reads=(" << setText(currentTable->reads) << ") actions=("
                  << setText(currentTable->actions) << ")");
    currentTable = nullptr;
    return table;
}

// Runs after the states have been walked, each from an empty state, so no value passes from one
// state to another. The locals of the parser are entered now, with inBody set, and the summaries
// of its states are replayed whatever the transitions, which marks the locals that a state reads;
// ElimDead then removes the rest.
const IR::Node *DoLocalCopyPropagation::postorder(IR::P4Parser *parser) {
    checkFresh();
    LOG2("DoLocalCopyPropagation working on parser " << parser->name.name);
    inBody = true;
    setChildName("parserLocals");
    parser->parserLocals.visit_children(*this, "parserLocals");
    for (const auto *state : parser->states) apply_function(&(*stateSummaries)[state->name.name]);
    ElimDead elim(*this);
    const IR::Node *result = parser->apply(elim, getContext());
    inBody = false;
    forgetAll();
    return result;
}

const IR::Node *DoLocalCopyPropagation::preorder(IR::ParserState *state) {
    visitOnce();
    checkFresh();
    // The locals of the parser are not tracked yet, so inside a state they count as names from
    // outside, and assignments to them stay until the whole parser is done.
    inBody = true;
    currentSummary = &(*stateSummaries)[state->name.name];
    LOG2("DoLocalCopyPropagation working on parser state " << state->name.name);
    LOG4(state);
    return state;
}

const IR::Node *DoLocalCopyPropagation::postorder(IR::ParserState *state) {
    if (!inBody || currentSummary != &(*stateSummaries)[state->name.name])
        INTERNAL_BUG("corrupt internal data struct");
    LOG5("DoLocalCopyPropagation before ElimDead " << state->name.name);
    LOG5(state);
    ElimDead elim(*this);
    state->components = *applyTo(state->components, elim, getChildContext());
    LOG3("DoLocalCopyPropagation finished parser state " << state->name.name);
    LOG4(state);
    inBody = false;
    currentSummary = nullptr;
    forgetAll();
    return state;
}

void DoLocalCopyPropagation::end_apply(const IR::Node *root) {
    uid = uid_ctr = 0;
    forgetAll();
    // The memos go by node and the summaries by name of the program just walked, and neither would
    // hold for the next one.
    namesMemo->clear();
    accessesMemo->clear();
    callFree->clear();
    usesMemo->clear();
    tableSummaries->clear();
    actionSummaries->clear();
    methodSummaries->clear();
    stateSummaries->clear();
    rewriteKeys = removeUnusedTables = inBody = false;
    currentTable = nullptr;
    currentSummary = nullptr;
    Transform::end_apply(root);
}

LocalCopyPropagation::LocalCopyPropagation(TypeMap *typeMap, TypeChecking *typeChecking,
                                           CopyPropPolicy policy, bool removeUnusedTables) {
    // Propagation reads the type map, so a type check comes first; the caller can bring its own.
    if (typeChecking == nullptr) typeChecking = new TypeChecking(nullptr, typeMap, true);
    addPasses({typeChecking,
               new DoLocalCopyPropagation(typeMap, std::move(policy), removeUnusedTables)});
}

}  // namespace P4
