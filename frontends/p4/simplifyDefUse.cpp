#include "frontends/p4/simplifyDefUse.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

#include "frontends/p4/methodInstance.h"
#include "frontends/p4/parserCallGraph.h"
#include "frontends/p4/sideEffects.h"
#include "frontends/p4/tableApply.h"
#include "frontends/p4/visitContext.h"
#include "frontends/common/qzm_context.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

// ---------------------------------------------------------------- uses

void HasUses::add(const ProgramPoints *points) {
    // A layer of a set never changes and is shared by the sets built over
    // it: one added before adds nothing, and neither do the layers below
    // it. While a slice is tracked points may be skipped, so nothing is
    // counted as added then.
    for (const auto *layer = points; layer != nullptr; layer = layer->below()) {
        if (!tracking && !addedLayers.insert(layer).second) return;
        for (const auto &point : layer->ownPoints()) addPoint(point);
    }
}

void HasUses::addPoint(const ProgramPoint &point) {
    const IR::Node *last = point.last();
    if (tracking && last != nullptr) {
        if (const auto *assign = last->to<IR::BaseAssignmentStatement>()) {
            if (const auto *slice = assign->left->to<IR::Slice>()) {
                // The slice being written covers this earlier slice write.
                if (trackedSlice->getH() >= slice->getH() &&
                    trackedSlice->getL() <= slice->getL()) {
                    LOG4("Skipping " << IR::dbp(last) << " " << last);
                    return;
                }
            }
        }
    }
    if (last == nullptr) return;
    LOG3("Found use for " << IR::dbp(last));
    usedNodes.insert(last);
}

void HasUses::trackSlice(const IR::Slice *slice) {
    if (tracking) INTERNAL_BUG("Call to SliceTracker, but it's already active");
    trackedSlice = slice;
    tracking = true;
}

namespace {

bool noSideEffects(const IR::Node *declaration) {
    const auto *annotated = declaration ? declaration->to<IR::IAnnotated>() : nullptr;
    if (annotated == nullptr) return false;
    for (const auto *annotation : annotated->getAnnotations())
        if (annotation->name.name == IR::Annotation::noSideEffectsAnnotation) return true;
    return false;
}

/// Whether evaluating a call may do more than write its results: false
/// only for isValid (of a header or a union) and for functions, extern
/// functions and extern methods annotated noSideEffects.
bool mayHaveSideEffect(const IR::MethodCallExpression *call, ReferenceMap *refMap,
                       TypeMap *typeMap) {
    if (const auto *path = call->method->to<IR::PathExpression>()) {
        const auto *decl = refMap->getDeclaration(path->path, false);
        if (decl == nullptr) return true;
        const IR::Node *node = decl->getNode();
        return !((node->is<IR::Function>() || node->is<IR::Method>()) && noSideEffects(node));
    }
    if (const auto *member = call->method->to<IR::Member>()) {
        const IR::Type *base = typeMap->getType(member->expr);
        if (base == nullptr) return true;
        if ((base->is<IR::Type_Header>() || base->is<IR::Type_HeaderUnion>()) &&
            member->member.name == "isValid")
            return false;
        if (const auto *ext = base->to<IR::Type_Extern>())
            for (const auto *method : ext->methods)
                if (method->name.name == member->member.name && noSideEffects(method))
                    return false;
    }
    return true;
}

/// The one call with effects in an expression, if any.
class FindSideEffect : public Inspector {
    ReferenceMap *refMap;
    TypeMap *typeMap;

 public:
    const IR::Node *found = nullptr;
    unsigned count = 0;
    FindSideEffect(ReferenceMap *refMap, TypeMap *typeMap) : refMap(refMap), typeMap(typeMap) {
        setName("SideEffects");
    }
    void postorder(const IR::MethodCallExpression *call) override {
        if (!mayHaveSideEffect(call, refMap, typeMap)) return;
        found = call;
        count++;
    }
    void postorder(const IR::ConstructorCallExpression *call) override {
        found = call;
        count++;
    }
};

}  // namespace

RemoveUnused::RemoveUnused(const HasUses *hasUses, ReferenceMap *refMap, TypeMap *typeMap)
    : hasUses(hasUses), refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(hasUses);
    setName("RemoveUnused");
}

// Expressions hold no statement: the walk stops at each statement it may
// remove.
const IR::Node *RemoveUnused::preorder(IR::BaseAssignmentStatement *statement) {
    prune();
    if (hasUses->isUsed(getOriginal())) return statement;
    LOG3("Removing statement " << getOriginal() << " " << statement);
    FindSideEffect effects(refMap, typeMap);
    statement->right->apply(effects, getContext());
    if (effects.found != nullptr) {
        // Several calls are each a statement of their own only once the
        // side-effect ordering, which may be excluded, has run: the
        // statement stays, and keeps them in order.
        if (effects.count > 1) return statement;
        const auto *call = effects.found->to<IR::MethodCallExpression>();
        if (call == nullptr) INTERNAL_BUG("%1%: expected method call", effects.found);
        // The call stays; the write of its result goes. A temporary made
        // by an earlier pass has no position: the call's is the user's.
        const auto &position = statement->srcInfo.isValid() ? statement->srcInfo : call->srcInfo;
        return new IR::MethodCallStatement(position, call);
    }
    return new IR::EmptyStatement(statement->srcInfo);
}

const IR::Node *RemoveUnused::preorder(IR::MethodCallStatement *statement) {
    prune();
    if (hasUses->isUsed(getOriginal())) return statement;
    if (mayHaveSideEffect(statement->methodCall, refMap, typeMap)) return statement;
    LOG3("Removing statement " << getOriginal());
    return new IR::EmptyStatement(statement->srcInfo);
}

// ---------------------------------------------------------------- header validity

HeaderDefinitions::HeaderDefinitions(ReferenceMap *refMap, TypeMap *typeMap,
                                     AllDefinitions *definitions)
    : refMap(refMap), typeMap(typeMap), definitions(definitions) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    INTERNAL_CHECK_NULL(definitions);
}

const IR::Type *HeaderDefinitions::typeOf(const IR::Expression *expression) const {
    // Nodes made only to name a part of a value carry their type themselves.
    const IR::Type *type = typeMap->getType(expression);
    return type != nullptr ? type : expression->type;
}

LocationSet HeaderDefinitions::getStorageLocation(const IR::Expression *expression) const {
    LocationSet result;
    if (const auto *path = expression->to<IR::PathExpression>()) {
        const auto *decl = refMap->getDeclaration(path->path, true);
        // Constants and instances have no storage and hold no header.
        if (const auto *location = definitions->storageMap.getStorage(decl))
            result.add(location);
    } else if (const auto *member = expression->to<IR::Member>()) {
        cstring name = member->member.name;
        for (const auto *location : getStorageLocation(member->expr)) {
            if (const auto *fields = location->to<StructLocation>()) {
                if (fields->getField(name) != nullptr) fields->addField(name, &result);
            } else if (const auto *array = location->to<ArrayLocation>()) {
                if (name == IR::Type_Array::next || name == IR::Type_Array::last ||
                    name == IR::Type_Array::lastIndex)
                    for (const auto *element : array->getElements()) result.add(element);
            }
        }
    } else if (const auto *index = expression->to<IR::ArrayIndex>()) {
        for (const auto *location : getStorageLocation(index->left)) {
            const auto *array = location->to<ArrayLocation>();
            if (array == nullptr) continue;
            if (const auto *constant = index->right->to<IR::Constant>()) {
                if (constant->value >= 0 && constant->value < array->getSize())
                    array->addElement(static_cast<unsigned>(constant->value), &result);
            } else {
                for (const auto *element : array->getElements()) result.add(element);
            }
        }
    }
    return result;
}

bool HeaderDefinitions::isNonConstIndexing(const IR::Expression *expression) const {
    if (const auto *index = expression->to<IR::ArrayIndex>())
        return !index->right->is<IR::Constant>();
    if (const auto *member = expression->to<IR::Member>()) {
        const IR::Type *base = typeOf(member->expr);
        cstring name = member->member.name;
        return base != nullptr && base->is<IR::Type_Array>() &&
               (name == IR::Type_Array::next || name == IR::Type_Array::last ||
                name == IR::Type_Array::lastIndex);
    }
    return false;
}

HeaderDefinitions::HeaderDefinitions(const HeaderDefinitions &other)
    : IHasDbPrint(other),
      refMap(other.refMap),
      typeMap(other.typeMap),
      definitions(other.definitions),
      count(other.count),
      checkedValid(other.checkedValid),
      provenValid(other.provenValid),
      parent(&other),
      parentVersion(other.version()) {
    other.freeze();
    base = other.base;
}

void HeaderDefinitions::freeze() const {
    if (top.empty()) return;
    auto *layer = new Layer{std::move(top), base};
    top = Map();
    // A layer at least as big as the one below takes it in: the layers stay
    // few, each smaller than the one below.
    while (layer->base != nullptr && layer->entries.size() >= layer->base->entries.size()) {
        for (const auto &entry : layer->base->entries)
            if (layer->entries.count(entry.first) == 0)
                layer->entries.emplace(entry.first, entry.second);
        layer->base = layer->base->base;
    }
    base = layer;
}

const TernaryBool *HeaderDefinitions::lookup(const StorageLocation *location) const {
    auto it = top.find(location);
    if (it != top.end()) return &it->second;
    for (const auto *layer = base; layer != nullptr; layer = layer->base) {
        auto at = layer->entries.find(location);
        if (at != layer->entries.end()) return &at->second;
    }
    return nullptr;
}

void HeaderDefinitions::set(const StorageLocation *location, TernaryBool value) {
    if (lookup(location) == nullptr) count++;
    top[location] = value;
    changed.push_back(location);
}

template <class F>
void HeaderDefinitions::forEachEntry(F f) const {
    std::unordered_set<const StorageLocation *> seen;
    for (const auto &entry : top)
        if (base == nullptr || seen.insert(entry.first).second) f(entry.first, entry.second);
    for (const auto *layer = base; layer != nullptr; layer = layer->base)
        for (const auto &entry : layer->entries)
            if (seen.insert(entry.first).second) f(entry.first, entry.second);
}

void HeaderDefinitions::clearValidity() {
    forEachEntry([&](const StorageLocation *location, TernaryBool) { changed.push_back(location); });
    top.clear();
    base = nullptr;
    count = 0;
    provenValid.clear();
}

absl::InlinedVector<HeaderDefinitions::Version, 16> HeaderDefinitions::versions() const {
    // Deep enough for the copies of one statement's branches.
    constexpr size_t limit = 32;
    absl::InlinedVector<Version, 16> result;
    result.push_back({this, version()});
    while (result.size() < limit && result.back().object->parent != nullptr) {
        const auto *object = result.back().object;
        result.push_back({object->parent, object->parentVersion});
    }
    return result;
}

bool HeaderDefinitions::changedSinceCommon(const HeaderDefinitions *other,
                                           std::vector<const StorageLocation *> *locations,
                                           bool useCovered) const {
    // A copy at some version is its parent at the version it was copied,
    // changed at the locations it lists up to that version.
    auto mine = versions();
    auto theirs = other->versions();
    std::unordered_set<const StorageLocation *> seen;
    auto collect = [&](const HeaderDefinitions *object, size_t from, size_t to) {
        for (size_t i = from; i < to; i++)
            if (seen.insert(object->changed[i]).second) locations->push_back(object->changed[i]);
    };
    auto collectPath = [&](const auto &path, size_t end) {
        for (size_t i = 0; i < end; i++) collect(path[i].object, 0, path[i].version);
    };
    for (size_t i = 0; i < theirs.size(); i++) {
        const auto *object = theirs[i].object;
        size_t at = theirs[i].version;
        for (size_t j = 0; j < mine.size(); j++) {
            if (mine[j].object != object) continue;
            size_t common = std::min(at, mine[j].version);
            collectPath(mine, j);
            collect(object, common, mine[j].version);
            collectPath(theirs, i);
            collect(object, common, at);
            return true;
        }
        if (!useCovered || coveredAt != version()) continue;
        for (const auto &entry : covered) {
            if (entry.object != object || entry.version > at) continue;
            collectPath(theirs, i);
            collect(object, entry.version, at);
            return true;
        }
    }
    return false;
}

TernaryBool HeaderDefinitions::find(const StorageLocation *location) const {
    if (location == nullptr) INTERNAL_BUG("Null storage");
    if (checkedValid.count(location) != 0) return TernaryBool::Yes;
    const TernaryBool *value = lookup(location);
    return value != nullptr ? *value : TernaryBool::Maybe;
}

TernaryBool HeaderDefinitions::given(const StorageLocation *location) const {
    if (location == nullptr) INTERNAL_BUG("Null storage");
    const TernaryBool *value = lookup(location);
    return value != nullptr ? *value : TernaryBool::Maybe;
}

TernaryBool HeaderDefinitions::find(const IR::Expression *expression) const {
    if (expression == nullptr) INTERNAL_BUG("Null expr");
    LocationSet locations = getStorageLocation(expression);
    if (locations.isEmpty()) return TernaryBool::Yes;
    TernaryBool result = TernaryBool::No;
    for (const auto *location : locations) {
        TernaryBool value = find(location);
        if (value == TernaryBool::Yes) return TernaryBool::Yes;
        if (value == TernaryBool::Maybe) result = TernaryBool::Maybe;
    }
    return result;
}

namespace {
bool isHeaderLocation(const StorageLocation *location) {
    return location->is<StructLocation>() &&
           (location->type->is<IR::Type_Header>() || location->type->is<IR::Type_HeaderUnion>());
}
}  // namespace

void HeaderDefinitions::update(const StorageLocation *location, TernaryBool value) {
    if (location == nullptr) INTERNAL_BUG("Null storage");
    if (!isHeaderLocation(location))
        INTERNAL_BUG("location %1% is not a header", location->name());
    set(location, value);
    checkedValid.erase(location);
    provenValid.erase(location);
    // The union's validity is its members'.
    if (location->type->is<IR::Type_HeaderUnion>())
        for (const auto &field : location->checkedTo<StructLocation>()->fields())
            provenValid.erase(field.second);
}

void HeaderDefinitions::setValueToStorage(const StorageLocation *location, TernaryBool value) {
    if (location == nullptr) return;
    if (const auto *fields = location->to<StructLocation>()) {
        if (location->type->is<IR::Type_Header>()) {
            update(location, value);
        } else if (location->type->is<IR::Type_HeaderUnion>()) {
            for (const auto &field : fields->fields()) setValueToStorage(field.second, value);
            update(location, value);
        } else {
            for (const auto &field : fields->fields()) setValueToStorage(field.second, value);
        }
    } else if (const auto *array = location->to<ArrayLocation>()) {
        for (const auto *element : array->getElements()) setValueToStorage(element, value);
    }
}

void HeaderDefinitions::update(const IR::Expression *expression, TernaryBool value) {
    if (expression == nullptr) INTERNAL_BUG("Null expr");
    // An unknown element of a stack may not be marked invalid.
    if (value != TernaryBool::Yes && isNonConstIndexing(expression)) return;
    if (const auto *member = expression->to<IR::Member>()) {
        const IR::Type *base = typeOf(member->expr);
        if (base != nullptr && base->is<IR::Type_HeaderUnion>()) {
            if (isNonConstIndexing(member->expr)) {
                if (value == TernaryBool::Yes) {
                    // Any of the unions may have had another member made
                    // invalid.
                    for (const auto *location : getStorageLocation(member->expr))
                        for (const auto &field : location->checkedTo<StructLocation>()->fields())
                            provenValid.erase(field.second);
                    for (const auto *location : getStorageLocation(expression))
                        update(location, value);
                }
                return;
            }
            // One member valid: the others invalid, the union valid.
            LocationSet unions = getStorageLocation(member->expr);
            for (const auto *location : unions) setValueToStorage(location, TernaryBool::No);
            for (const auto *location : getStorageLocation(expression)) update(location, value);
            for (const auto *location : unions) update(location, value);
            return;
        }
    }
    for (const auto *location : getStorageLocation(expression))
        if (isHeaderLocation(location)) update(location, value);
}

void HeaderDefinitions::addChecked(const IR::Expression *expression) {
    if (expression == nullptr) INTERNAL_BUG("Null expr");
    for (const auto *location : getStorageLocation(expression)) {
        if (!isHeaderLocation(location))
            INTERNAL_BUG("location %1% is not a header", location->name());
        checkedValid.insert(location);
        if (location->type->is<IR::Type_HeaderUnion>())
            for (const auto &field : location->checkedTo<StructLocation>()->fields())
                checkedValid.insert(field.second);
    }
}

void HeaderDefinitions::addProven(const IR::Expression *expression) {
    if (expression == nullptr) INTERNAL_BUG("Null expr");
    if (isNonConstIndexing(expression)) return;
    const IR::Type *type = typeOf(expression);
    if (type == nullptr || !type->is<IR::Type_Header>()) return;
    // A union member counts too: a write to another member makes it invalid,
    // which drops the proof.
    LocationSet locations = getStorageLocation(expression);
    if (locations.size() != 1) return;
    const auto *location = *locations.begin();
    if (isHeaderLocation(location)) provenValid.insert(location);
}

void HeaderDefinitions::keepProven(const ordered_set<const StorageLocation *> &kept) {
    std::vector<const StorageLocation *> dropped;
    for (const auto *location : provenValid)
        if (kept.count(location) == 0) dropped.push_back(location);
    for (const auto *location : dropped) provenValid.erase(location);
}

HeaderDefinitions *HeaderDefinitions::intersect(const HeaderDefinitions *other) const {
    // The locations of this one, each kept where both agree and Maybe
    // elsewhere; a test survives where both sides know the header valid
    // (two paths out of one parser state that tested it, say).
    auto *result = new HeaderDefinitions(*this);
    result->checkedValid.clear();
    for (const auto *side : {this, other})
        for (const auto *location : side->checkedValid)
            if (find(location) == TernaryBool::Yes && other->find(location) == TernaryBool::Yes)
                result->checkedValid.insert(location);
    for (const auto *location : provenValid)
        if (other->provenValid.count(location) == 0) result->provenValid.erase(location);
    auto meet = [&](const StorageLocation *location) {
        const TernaryBool *mine = lookup(location);
        if (mine == nullptr || *mine == TernaryBool::Maybe) return;
        const TernaryBool *theirs = other->lookup(location);
        TernaryBool value = theirs != nullptr ? *theirs : TernaryBool::Maybe;
        if (value != *mine) result->set(location, TernaryBool::Maybe);
    };
    std::vector<const StorageLocation *> locations;
    if (changedSinceCommon(other, &locations, true)) {
        for (const auto *location : locations) meet(location);
    } else {
        forEachEntry([&](const StorageLocation *location, TernaryBool) { meet(location); });
    }
    // Meeting the result again with either side, or with what either side
    // covered, changes nothing.
    auto add = [&](const HeaderDefinitions *object, size_t version) {
        if (result->covered.size() >= 8) return;
        for (const auto &entry : result->covered)
            if (entry.object == object) return;
        result->covered.push_back({object, version});
    };
    add(this, version());
    add(other, other->version());
    for (const auto *side : {this, other})
        if (side->coveredAt == side->version())
            for (const auto &entry : side->covered) add(entry.object, entry.version);
    result->coveredAt = result->version();
    return result;
}

bool HeaderDefinitions::operator==(const HeaderDefinitions &other) const {
    if (count != other.count || !(checkedValid == other.checkedValid) ||
        !(provenValid == other.provenValid))
        return false;
    auto same = [&](const StorageLocation *location) {
        const TernaryBool *mine = lookup(location);
        const TernaryBool *theirs = other.lookup(location);
        if (mine == nullptr || theirs == nullptr) return mine == theirs;
        return *mine == *theirs;
    };
    std::vector<const StorageLocation *> locations;
    if (changedSinceCommon(&other, &locations, false)) {
        for (const auto *location : locations)
            if (!same(location)) return false;
        return true;
    }
    bool equal = true;
    forEachEntry([&](const StorageLocation *location, TernaryBool) {
        if (equal && !same(location)) equal = false;
    });
    return equal;
}

void HeaderDefinitions::dbprint(std::ostream &out) const {
    forEachEntry([&](const StorageLocation *location, TernaryBool value) {
        out << location << " -> " << toString(value) << std::endl;
    });
}

// ---------------------------------------------------------------- reads

FindUninitialized::FindUninitialized(const FindUninitialized *parent, ProgramPoint context)
    : definitions(parent->definitions),
      refMap(parent->refMap),
      typeMap(parent->typeMap),
      hasUses(parent->hasUses),
      currentPoint(context),
      callContext(context),
      caller(parent),
      headerDefs(parent->headerDefs),
      reportInvalidHeaders(parent->reportInvalidHeaders),
      stateWarnings(parent->stateWarnings),
      filledHeaders(parent->filledHeaders) {
    visitSharedOnce = false;
    setCalledBy(parent);
}

FindUninitialized::FindUninitialized(AllDefinitions *definitions, ReferenceMap *refMap,
                                     TypeMap *typeMap, HasUses *hasUses,
                                     HeaderDefinitions *headerDefs)
    : definitions(definitions),
      refMap(refMap),
      typeMap(typeMap),
      hasUses(hasUses),
      headerDefs(headerDefs),
      filledHeaders(new FilledHeaders) {
    INTERNAL_CHECK_NULL(headerDefs);
    INTERNAL_CHECK_NULL(hasUses);
    INTERNAL_CHECK_NULL(definitions);
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    // An expression reached twice is read twice.
    visitSharedOnce = false;
}

namespace {

bool writesOneLocation(const IR::Expression *expression, const TypeMap *typeMap);

/// Finds the fields of its header that the statements right after a
/// setValid() call, in the same block or state, write before anything
/// branches: where such a call is the last to make the header valid, these
/// fields were written since. A block or state searched by an earlier walk
/// (a callee or a state that a nested walk starts at) is not searched again.
class FindFilledHeaders : public Inspector {
    const TypeMap *typeMap;
    std::unordered_map<const IR::Node *, std::set<cstring>> &calls;
    std::unordered_set<const IR::Node *> &searched;

    void search(const IR::IndexedVector<IR::StatOrDecl> &components) {
        for (size_t i = 0; i < components.size(); i++) {
            const auto *statement = components.at(i)->to<IR::MethodCallStatement>();
            const auto *method =
                statement != nullptr ? builtInMethodOf(statement->methodCall, typeMap) : nullptr;
            if (method == nullptr || method->member.name != IR::Type_Header::setValid ||
                !writesOneLocation(method->expr, typeMap))
                continue;
            const IR::Type *type = typeMap->getType(method->expr, true);
            if (const auto *specialized = type->to<IR::Type_SpecializedCanonical>())
                type = specialized->substituted;
            const auto *header = type->to<IR::Type_Header>();
            if (header == nullptr) continue;
            std::set<cstring> written;
            for (size_t j = i + 1; j < components.size(); j++) {
                const auto *next = components.at(j);
                if (next->is<IR::Declaration>() || next->is<IR::EmptyStatement>()) continue;
                // An assignment runs on to the next statement (or ends the
                // path); anything else may branch.
                const auto *assign = next->to<IR::AssignmentStatement>();
                if (assign == nullptr) break;
                const auto *target = assign->left->to<IR::Member>();
                if (target != nullptr && target->expr->equiv(*method->expr) &&
                    header->fields.getDeclaration(target->member.name) != nullptr)
                    written.insert(target->member.name);
            }
            if (!written.empty()) calls[statement] = std::move(written);
        }
    }

 public:
    FindFilledHeaders(const TypeMap *typeMap,
                      std::unordered_map<const IR::Node *, std::set<cstring>> &calls,
                      std::unordered_set<const IR::Node *> &searched)
        : typeMap(typeMap), calls(calls), searched(searched) {}
    bool preorder(const IR::BlockStatement *block) override {
        if (!searched.insert(block).second) return false;
        search(block->components);
        return true;
    }
    bool preorder(const IR::ParserState *state) override {
        if (!searched.insert(state).second) return false;
        search(state->components);
        return true;
    }
    bool preorder(const IR::Expression *) override { return false; }
};

}  // namespace

Visitor::profile_t FindUninitialized::init_apply(const IR::Node *root) {
    unreachable = false;
    // A nested walk applies to a callee or to a state, mostly searched
    // already with what holds it.
    FindFilledHeaders find(typeMap, filledHeaders->calls, filledHeaders->searched);
    root->apply(find);
    return Inspector::init_apply(root);
}

void FindUninitialized::reads(const IR::Expression *expression, const LocationSet *locations) {
    if (unreachable)
        INTERNAL_BUG("reached an unreachable expression %1% in FindUninitialized", expression);
    INTERNAL_CHECK_NULL(expression);
    INTERNAL_CHECK_NULL(locations);
    LOG3(expression << " reads " << locations);
    readSets[expression] = locations;
}

const LocationSet *FindUninitialized::getReads(const IR::Expression *expression,
                                               bool required) const {
    auto it = readSets.find(expression);
    if (it == readSets.end() || it->second == nullptr) {
        if (required) INTERNAL_BUG("no locations known for %1%", IR::dbp(expression));
        return nullptr;
    }
    return it->second;
}

Definitions *FindUninitialized::getCurrentDefinitions() {
    return definitions->getDefinitions(currentPoint, true);
}

void FindUninitialized::registerUses(const IR::Expression *expression, bool reportUninit) {
    LOG3("FU Registering uses for '" << expression << "'");
    if (stateWarnings != nullptr) stateWarnings->reads++;
    // A part of a larger read: the enclosing expression registers it.
    if (const auto *context = getContext()) {
        if (context->node->is<IR::Member>() ||
            (context->node->is<IR::ArrayIndex>() &&
             context->node->to<IR::ArrayIndex>()->left == expression)) {
            LOG3("Expression '" << expression << "' is not fully read. Returning...");
            return;
        }
    }
    const Definitions *defs = getCurrentDefinitions();
    if (defs->isUnreachable()) {
        LOG3("are not reachable. Returning...");
        return;
    }
    const LocationSet *read = getReads(expression, false);
    if (read == nullptr || read->isEmpty()) {
        LOG3("No LocationSet for '" << expression << "'. Returning...");
        return;
    }
    const ProgramPoints *points = defs->getPoints(*read);
    if (reportUninit && !asLeftValue && inReturnGuard == 0 && points->containsBeforeStart() &&
        warning_enabled(ErrorType::WARN_UNINITIALIZED_USE) && mayBeUnset(read, defs) &&
        !setWhereValid(read, defs))
        reportUninitialized(expression, typeMap->getType(expression), read, defs);
    hasUses->add(points);
}

bool FindUninitialized::mayBeUnset(const LocationSet *read, const Definitions *defs) const {
    for (const auto *location : *read)
        if (mayBeUnset(location, defs)) return true;
    return false;
}

bool FindUninitialized::mayBeUnset(const StorageLocation *location,
                                   const Definitions *defs) const {
    if (const auto *withFields = location->to<WithFieldsLocation>()) {
        if (location->type->is<IR::Type_Header>() &&
            headerDefs->given(location) != TernaryBool::Yes)
            return mayBeUnset(withFields->getField(StorageFactory::validFieldName), defs);
        for (const auto &field : withFields->fields())
            if (mayBeUnset(field.second, defs)) return true;
        return false;
    }
    if (const auto *indexed = location->to<IndexedLocation>()) {
        for (const auto *element : indexed->getElements())
            if (mayBeUnset(element, defs)) return true;
        return false;
    }
    // A leaf is answered without building a set for it: a header read whole
    // asks this of each of its fields.
    if (const auto *leaf = location->to<BaseLocation>()) {
        const ProgramPoints *points = defs->getDefinition(leaf);
        if (points != nullptr) return points->containsBeforeStart();
    }
    return defs->getPoints(LocationSet(location))->containsBeforeStart();
}

namespace {

/// A field or header as the program wrote it, where the compiler put a name
/// of its own in it (a temporary holding a run-time index evaluated first);
/// empty otherwise, where it prints as written.
cstring renamedAsWritten(const IR::Expression *expression) {
    bool renamed = false;
    for (const IR::Expression *e = expression; e != nullptr;) {
        if (const auto *member = e->to<IR::Member>()) {
            e = member->expr;
            continue;
        }
        const auto *element = e->to<IR::ArrayIndex>();
        if (element == nullptr) break;
        if (const auto *index = element->right->to<IR::PathExpression>())
            renamed = renamed || Util::writtenText(index->srcInfo) != index->path->name.name;
        e = element->left;
    }
    return renamed ? Util::writtenText(expression->srcInfo) : cstring::empty;
}

/// The value whose field or element `expression` names, through fields and
/// elements.
const IR::Expression *storageRoot(const IR::Expression *expression) {
    while (true) {
        if (const auto *member = expression->to<IR::Member>())
            expression = member->expr;
        else if (const auto *element = expression->to<IR::ArrayIndex>())
            expression = element->left;
        else
            return expression;
    }
}

}  // namespace

template <typename... Args>
void FindUninitialized::warnUninitialized(int kind, const char *format, const Args &...args) {
    if (stateWarnings == nullptr) {
        ::P4::warning(kind, format, args...);
        return;
    }
    // The read being registered is the last one counted.
    stateWarnings->warnings.emplace_back(stateWarnings->reads - 1,
                                         [=]() { ::P4::warning(kind, format, args...); });
}

void FindUninitialized::reportUninitialized(const IR::Expression *expression,
                                            const IR::Type *type, const LocationSet *read,
                                            const Definitions *defs) {
    // Without a position the expression is one the compiler made (the result
    // of an inlined function, say): the user wrote no such name.
    if (!expression->srcInfo.isValid()) return;
    // The copy back of an inlined function's out argument stands at the
    // call, its read too: a parameter left unset is reported at the function.
    if (const auto *context = getContext()) {
        const auto *assign = context->node->to<IR::AssignmentStatement>();
        if (assign != nullptr && assign->right == expression) {
            if (assign->srcInfo.sameRange(expression->srcInfo)) return;
            // So does the copy back of an inlined parser's out parameter:
            // the variable it reads is the compiler's, declared nowhere in
            // the program.
            const auto *path = expression->to<IR::PathExpression>();
            const auto *declaration =
                path != nullptr ? refMap->getDeclaration(path->path, false) : nullptr;
            if (declaration != nullptr && !declaration->getNode()->srcInfo.isValid()) return;
            // And the copy back of an action's out parameter, made a
            // variable of the control: its read stands at the parameter,
            // which is reported as such.
            if (declaration != nullptr &&
                declaration->getNode()->srcInfo.sameRange(expression->srcInfo))
                return;
        }
    }
    auto fieldUnset = [&](const LocationSet *set, cstring field) {
        return mayBeUnset(set->getField(field), defs);
    };
    if (const auto *hu = type ? type->to<IR::Type_HeaderUnion>() : nullptr) {
        // One member written may make the union initialised.
        for (const auto *field : hu->fields)
            if (!fieldUnset(read, field->name.name)) return;
    } else if (const auto *array = type ? type->to<IR::Type_Array>() : nullptr) {
        bool all = true;
        unsigned size = array->getSize();
        for (unsigned i = 0; i < size && all; i++) {
            const auto *element = array->elementType->to<IR::Type_HeaderUnion>();
            if (element == nullptr) {
                all = false;
                break;
            }
            const LocationSet *at = read->getIndex(i);
            bool accepted = false;
            for (const auto *field : element->fields)
                if (!fieldUnset(at, field->name.name)) accepted = true;
            if (!accepted) all = false;
        }
        if (all) return;
    }
    cstring written = renamedAsWritten(expression);
    if (const auto *st = type ? type->to<IR::Type_StructLike>() : nullptr) {
        for (const auto *field : st->fields) {
            if (!fieldUnset(read, field->name.name)) continue;
            if (!written.isNullOrEmpty())
                warnUninitialized(ErrorType::WARN_UNINITIALIZED_USE,
                                  "%1%%2%.%3% may be uninitialized", expression->srcInfo,
                                  written, field->name.toString());
            else
                warnUninitialized(ErrorType::WARN_UNINITIALIZED_USE,
                                  "%1%.%2% may be uninitialized", expression,
                                  field->name.toString());
        }
    } else if (type != nullptr && type->is<IR::Type_Base>()) {
        if (!written.isNullOrEmpty())
            warnUninitialized(ErrorType::WARN_UNINITIALIZED_USE, "%1%%2% may be uninitialized",
                              expression->srcInfo, written);
        else
            warnUninitialized(ErrorType::WARN_UNINITIALIZED_USE, "%1% may be uninitialized",
                              expression);
    } else {
        warnUninitialized(ErrorType::WARN_UNINITIALIZED_USE,
                          "%1% may not be completely initialized", expression);
    }
}

template <class F>
void FindUninitialized::forEachOutParameter(const IR::ParameterList *parameters, F f) const {
    for (const auto *parameter : parameters->parameters) {
        if (parameter->direction != IR::Direction::Out &&
            parameter->direction != IR::Direction::InOut)
            continue;
        if (const StorageLocation *location = definitions->storageMap.getStorage(parameter))
            f(parameter, location);
    }
}

void FindUninitialized::checkOutParameters(const IR::IDeclaration *block,
                                           const IR::ParameterList *parameters,
                                           Definitions *defs) {
    LOG2("Checking output parameters of " << block << "; definitions are " << defs);
    forEachOutParameter(parameters, [&](const IR::Parameter *parameter,
                                        const StorageLocation *location) {
        LOG3("Checking parameter: " << parameter);
        // The value leaves through the parameter: its last writes are used.
        hasUses->add(defs->getPoints(LocationSet(location)));
        const IR::Type *type = typeMap->getType(parameter);
        if (type != nullptr && typeMap->typeIsEmpty(type)) return;
        // An out header may be left invalid: only the other parts count.
        LocationSet withoutHeaders = location->removeHeaders();
        // The parameter is the warning's subject, but the walk is at the end
        // of its block: a "noWarn" of its own is not in the context.
        if (defs->getPoints(withoutHeaders)->containsBeforeStart() &&
            parameter->srcInfo.isValid() &&
            warning_enabled(ErrorType::WARN_UNINITIALIZED_OUT_PARAM) &&
            !silences(parameter, ErrorType::WARN_UNINITIALIZED_OUT_PARAM))
            ::P4::warning(ErrorType::WARN_UNINITIALIZED_OUT_PARAM,
                          "out parameter '%1%' may be uninitialized when '%2%' terminates",
                          parameter, block->getName());
    });
}

void FindUninitialized::afterStatement() { currentPoint = ProgramPoint(callContext, getOriginal()); }

void FindUninitialized::visitLeft(const IR::Node *node, bool left) {
    bool save = asLeftValue;
    asLeftValue = left;
    visit(node);
    asLeftValue = save;
}

// ---------------------------------------------------------------- validity

namespace {

/// The written access `text` (`f(x).a`, `f(x) . a`, `f(x) /* c */ .a`)
/// without its last field `field`: the header it reads, or empty when the
/// text does not end with that field.
cstring accessWithoutField(std::string text, const std::string &field) {
    // Spaces and block comments between the header, the dot and the field.
    auto trimEnd = [&text]() {
        text.erase(Util::Detail::withoutTrailingComments(text, 0, text.size()));
    };
    trimEnd();
    if (text.size() <= field.size() ||
        text.compare(text.size() - field.size(), field.size(), field) != 0)
        return cstring::empty;
    text.erase(text.size() - field.size());
    trimEnd();
    if (text.empty() || text.back() != '.') return cstring::empty;
    text.pop_back();
    trimEnd();
    return text.empty() ? cstring::empty : cstring(text);
}

}  // namespace

void FindUninitialized::outerActionCall(const IR::MethodCallExpression *direct,
                                        const IR::Parameter *parameter, Util::SourceInfo &call,
                                        std::vector<Util::SourceInfo> &passedOn) const {
    // An action that hands its own in or inout parameter on to the action it
    // calls is right for any valid header too: the call of that action,
    // further out, is the one that may pass an invalid one.
    for (const auto *walk = caller; walk != nullptr && parameter != nullptr;
         walk = walk->caller) {
        const auto *outer = walk->callContext.last()
                                ? walk->callContext.last()->to<IR::MethodCallExpression>()
                                : nullptr;
        const auto *action = walk->findContext<IR::P4Action>();
        if (outer == nullptr || !outer->srcInfo.isValid() || action == nullptr) return;
        const auto *argument =
            MethodInstance::resolve(direct, refMap, typeMap)->substitution.lookupByName(
                parameter->name.name);
        if (argument == nullptr) return;
        const auto *path = storageRoot(argument->expression)->to<IR::PathExpression>();
        const auto *declaration = path ? refMap->getDeclaration(path->path, false) : nullptr;
        const auto *passed = declaration ? declaration->getNode()->to<IR::Parameter>() : nullptr;
        if (passed == nullptr ||
            (passed->direction != IR::Direction::In && passed->direction != IR::Direction::InOut) ||
            !Util::writtenWithin(passed->srcInfo, action->parameters->srcInfo) ||
            !MethodInstance::resolve(outer, refMap, typeMap)->is<ActionCall>())
            return;
        passedOn.push_back(call);
        call = outer->srcInfo;
        direct = outer;
        parameter = passed;
    }
}

void FindUninitialized::checkValidity(const IR::Expression *header,
                                      const IR::Expression *access) {
    LOG3("Checking if [" << header->id << "]: " << header << " is valid");
    TernaryBool valid = headerDefs->find(header);
    if (valid == TernaryBool::Yes || !warning_enabled(ErrorType::WARN_INVALID_HEADER)) return;
    // Inside an inlined function or action the header is the call's
    // argument, fine for any valid header it is given: the call that may pass
    // an invalid one is at fault, each call on its own.
    // A statement that the inliner rebuilt from the caller's, at its
    // position (such as the write of the call's result), is the caller's own.
    const IR::Annotation *inlined = nullptr;
    const IR::Statement *below = nullptr;
    for (const auto *context = getContext(); context != nullptr; context = context->parent) {
        const auto *block = context->node->to<IR::BlockStatement>();
        const IR::Statement *component = below;
        if (const auto *statement = context->node->to<IR::Statement>()) below = statement;
        if (block == nullptr) continue;
        if (component != nullptr && component->srcInfo.sameRange(block->srcInfo)) continue;
        for (const auto *annotation : block->annotations)
            if (annotation->name.name == IR::Annotation::inlinedFromAnnotation &&
                annotation->srcInfo.isValid())
                inlined = annotation;
    }
    Util::SourceInfo call;
    std::vector<Util::SourceInfo> passedOn;
    if (inlined != nullptr && header->srcInfo.isValid() &&
        !Util::writtenWithin(header->srcInfo, inlined->srcInfo))
        call = inlined->srcInfo;
    // So is a parameter of an action called directly, walked at its call (or
    // the control's variable that replaced the parameter).
    const auto *direct = callContext.last() ? callContext.last()->to<IR::MethodCallExpression>()
                                            : nullptr;
    const auto *action = findContext<IR::P4Action>();
    if (!call.isValid() && direct != nullptr && direct->srcInfo.isValid() && action != nullptr) {
        const auto *path = storageRoot(header)->to<IR::PathExpression>();
        const auto *declaration = path ? refMap->getDeclaration(path->path, false) : nullptr;
        const IR::Node *declared = declaration ? declaration->getNode() : nullptr;
        // An out parameter comes in invalid whatever the call passes: the
        // callee's own fault.
        const auto *parameter = declared ? declared->to<IR::Parameter>() : nullptr;
        bool passedIn = parameter != nullptr ? parameter->direction == IR::Direction::In ||
                                                   parameter->direction == IR::Direction::InOut
                                             : declared != nullptr &&
                                                   declared->is<IR::Declaration_Variable>();
        if (passedIn &&
            Util::writtenWithin(declared->srcInfo, action->parameters->srcInfo) &&
            MethodInstance::resolve(direct, refMap, typeMap)->is<ActionCall>()) {
            call = direct->srcInfo;
            outerActionCall(direct, parameter, call, passedOn);
        }
    }
    // The front end's two runs see a callee before and after inlining: each
    // fault is told once, at the call or in the callee's body.
    auto &reporter = BaseCompileContext::get().errorReporter();
    constexpr int kind = ErrorType::WARN_INVALID_HEADER;
    if (call.isValid()) {
        // Warned about in the body already: a fault of the callee's own.
        if (reporter.warnedAt(kind, header->srcInfo)) return;
        if (reporter.alreadyReported(kind, call, header->srcInfo)) return;
        // The calls that only passed the header on are told with this one,
        // also when the front end sees them again after inlining.
        for (const auto &inner : passedOn) reporter.alreadyReported(kind, inner, header->srcInfo);
        // The access in the body is told with this call, not again alone.
        reporter.alreadyReported(kind, header->srcInfo);
        cstring quoted = Util::writtenText(call);
        // Named as the access writes it, at its place: an inliner may have
        // put the caller's parameter in the callee's place.
        cstring written = Util::writtenText(header->srcInfo);
        ::P4::warning(kind,
                      valid == TernaryBool::No
                          ? "%1%%2%accessing a field of an invalid header %3%%4%"
                          : "%1%%2%accessing a field of a potentially invalid header %3%%4%",
                      call, quoted.isNullOrEmpty() ? cstring::empty : quoted + ": ",
                      written.isNullOrEmpty() ? header->toString() : written, header->srcInfo);
        return;
    }
    // An inlined control or parser has the call's argument in place of its
    // header parameter: an access told in the callee's body is the callee's
    // own fault, not one of each call.
    bool substituted = header->srcInfo.isValid() &&
                       !Util::writtenWithin(header->srcInfo, access->srcInfo);
    if (substituted && reporter.warnedAt(kind, access->srcInfo)) return;
    Util::SourceInfo where = header->srcInfo;
    cstring written = renamedAsWritten(header);
    // A temporary holding a call's result is named as the program wrote the
    // call: through the header's place (f(x).h), or, where the temporary is
    // the header and has no place, as the access written without its field
    // (f(x).a).
    const auto *root = storageRoot(header)->to<IR::PathExpression>();
    if (where.isValid() && written.isNullOrEmpty() && root != nullptr &&
        !root->srcInfo.isValid())
        written = Util::writtenText(where);
    const auto *member = access->to<IR::Member>();
    if (!where.isValid() && member != nullptr && access->srcInfo.isValid()) {
        cstring header = accessWithoutField(Util::writtenText(access->srcInfo).string(),
                                            member->member.name.string());
        if (!header.isNullOrEmpty()) {
            where = access->srcInfo;
            written = header;
        }
    }
    if (reporter.alreadyReported(kind, where)) return;
    reporter.noteWarnedPlace(kind, where);
    if (!substituted) reporter.noteWarnedPlace(kind, access->srcInfo);
    ::P4::warning(kind,
                  valid == TernaryBool::No ? "%1%accessing a field of an invalid header %2%"
                                           : "%1%accessing a field of a potentially invalid header %2%",
                  where, written.isNullOrEmpty() ? header->toString() : written);
}

void FindUninitialized::joinHeaders(HeaderDefinitions *merged, const HeaderDefinitions *before) {
    merged->setChecked(before);
    headerDefs = merged;
}

void FindUninitialized::addJump(HeaderDefinitions *&target) {
    target = target != nullptr ? target->intersect(headerDefs) : headerDefs->clone();
}

void FindUninitialized::joinJumps(const HeaderDefinitions *jumped,
                                  const HeaderDefinitions *before) {
    if (jumped == nullptr) return;
    joinHeaders(unreachable ? jumped->clone() : headerDefs->intersect(jumped), before);
}

const IR::PathExpression *FindUninitialized::getExpression(const IR::Declaration *declaration) {
    if (declaration == nullptr) INTERNAL_BUG("Null decl");
    auto it = declarationPaths.find(declaration);
    if (it != declarationPaths.end()) return it->second;
    auto *path = new IR::Path(declaration->name);
    auto *result = new IR::PathExpression(declaration->name.srcInfo, IR::Type_Unknown::get(), path);
    // Names a parameter's storage in validity updates; never enters the program.
    if (refMap->getDeclaration(path, false) == nullptr) {
        refMap->setDeclaration(path, declaration);
        if (const IR::Type *type = typeMap->getType(declaration)) typeMap->setType(result, type);
        declarationPaths[declaration] = result;
    }
    return result;
}

namespace {
/// A part of a value, typed by itself, made only to name its storage.
const IR::Member *partOf(const IR::Expression *base, const IR::StructField *field,
                         const TypeMap *typeMap) {
    const IR::Type *type = typeMap->getType(field);
    if (type == nullptr) type = typeMap->getTypeType(field->type);
    return new IR::Member(type != nullptr ? type : field->type, base, field->name);
}
}  // namespace

void FindUninitialized::processHeadersInAssignment(const IR::Expression *dst,
                                                   const IR::Expression *src,
                                                   const IR::Type *dstType,
                                                   const IR::Type *srcType) {
    if (dst == nullptr || src == nullptr || dstType == nullptr || srcType == nullptr) return;
    // A generic struct or header at its type arguments: its substituted type.
    if (const auto *specialized = dstType->to<IR::Type_SpecializedCanonical>())
        dstType = specialized->substituted;
    if (const auto *specialized = srcType->to<IR::Type_SpecializedCanonical>())
        srcType = specialized->substituted;
    if (dstType->is<IR::Type_Header>()) {
        if (src->is<IR::InvalidHeader>()) {
            headerDefs->update(dst, TernaryBool::No);
        } else if (src->is<IR::StructExpression>() || src->is<IR::MethodCallExpression>() ||
                   src->is<IR::ListExpression>()) {
            // A list stands for the struct expression it initialises.
            headerDefs->update(dst, TernaryBool::Yes);
        } else if (srcType->is<IR::Type_Header>()) {
            headerDefs->update(dst, headerDefs->find(src));
        } else {
            INTERNAL_BUG("%1%: unexpected expression on RHS", src);
        }
    } else if (const auto *strct = dstType->to<IR::Type_Struct>()) {
        if (const auto *se = src->to<IR::StructExpression>()) {
            for (const auto *field : strct->fields) {
                const auto *component = se->components.getDeclaration<IR::NamedExpression>(
                    field->name.name);
                if (component == nullptr) continue;
                const auto *member = partOf(dst, field, typeMap);
                processHeadersInAssignment(member, component->expression, member->type,
                                           typeMap->getType(component->expression));
            }
        } else if (const auto *list = src->to<IR::ListExpression>()) {
            size_t index = 0;
            for (const auto *field : strct->fields) {
                if (index >= list->components.size()) break;
                const auto *component = list->components.at(index++);
                const auto *member = partOf(dst, field, typeMap);
                processHeadersInAssignment(member, component, member->type,
                                           typeMap->getType(component));
            }
        } else if (src->is<IR::MethodCallExpression>()) {
            for (const auto *location : headerDefs->getStorageLocation(dst))
                headerDefs->setValueToStorage(location, TernaryBool::Yes);
        } else if (srcType->is<IR::Type_Struct>()) {
            for (const auto *field : strct->fields) {
                const auto *target = partOf(dst, field, typeMap);
                const auto *source = partOf(src, field, typeMap);
                processHeadersInAssignment(target, source, target->type, source->type);
            }
        } else {
            INTERNAL_BUG("%1%: unexpected expression on RHS", src);
        }
    } else if (const auto *hu = dstType->to<IR::Type_HeaderUnion>()) {
        if (src->is<IR::InvalidHeaderUnion>()) {
            headerDefs->update(dst, TernaryBool::No);
        } else if (src->is<IR::MethodCallExpression>()) {
            for (const auto *location : headerDefs->getStorageLocation(dst))
                headerDefs->setValueToStorage(location, TernaryBool::Yes);
        } else if (srcType->is<IR::Type_HeaderUnion>()) {
            const auto *member = dst->to<IR::Member>();
            bool nonConst = member != nullptr && headerDefs->isNonConstIndexing(member->expr);
            for (const auto *field : hu->fields) {
                const auto *target = partOf(dst, field, typeMap);
                const auto *source = partOf(src, field, typeMap);
                TernaryBool value = headerDefs->find(source);
                if (value == TernaryBool::Yes || !nonConst)
                    for (const auto *location : headerDefs->getStorageLocation(target))
                        headerDefs->update(location, value);
            }
            if (headerDefs->find(src) == TernaryBool::Yes || !nonConst)
                for (const auto *location : headerDefs->getStorageLocation(dst))
                    headerDefs->update(location, TernaryBool::Yes);
        } else {
            INTERNAL_BUG("%1%: unexpected expression on RHS", src);
        }
    } else if (const auto *stack = dstType->to<IR::Type_Array>()) {
        if (!stack->elementType->is<IR::Type_Header>() &&
            !stack->elementType->is<IR::Type_HeaderUnion>())
            return;
        if (src->is<IR::MethodCallExpression>()) {
            for (const auto *location : headerDefs->getStorageLocation(dst))
                headerDefs->setValueToStorage(location, TernaryBool::Yes);
        } else if (const auto *hse = src->to<IR::HeaderStackExpression>()) {
            size_t size = stack->sizeKnown() ? stack->getSize() : 0;
            for (size_t i = 0; i < size && i < hse->components.size(); i++) {
                const auto *index = new IR::Constant(new IR::Type_InfInt(),
                                                     static_cast<unsigned>(i));
                const auto *element = new IR::ArrayIndex(stack->elementType, dst, index);
                const auto *component = hse->components.at(i);
                processHeadersInAssignment(element, component, stack->elementType,
                                           typeMap->getType(component));
            }
        } else if (srcType->is<IR::Type_Array>()) {
            LocationSet targets = headerDefs->getStorageLocation(dst);
            LocationSet sources = headerDefs->getStorageLocation(src);
            if (targets.isEmpty() || sources.isEmpty()) return;
            const auto *to = (*targets.begin())->to<ArrayLocation>();
            const auto *from = (*sources.begin())->to<ArrayLocation>();
            if (to == nullptr || from == nullptr) return;
            for (size_t i = 0; i < to->getSize() && i < from->getSize(); i++) {
                const auto *d = to->getElements().at(i);
                const auto *e = from->getElements().at(i);
                const auto *du = d->to<StructLocation>();
                const auto *eu = e->to<StructLocation>();
                if (du != nullptr && eu != nullptr && du->type->is<IR::Type_HeaderUnion>() &&
                    eu->type->is<IR::Type_HeaderUnion>()) {
                    auto dit = du->fields().begin();
                    auto eit = eu->fields().begin();
                    for (; dit != du->fields().end() && eit != eu->fields().end(); ++dit, ++eit)
                        headerDefs->update(dit->second, headerDefs->find(eit->second));
                }
                headerDefs->update(d, headerDefs->find(e));
            }
        } else {
            INTERNAL_BUG("%1%: unexpected expression on RHS", src);
        }
    }
}

const LocationSet *FindUninitialized::checkHeaderFieldWrite(const IR::Expression *expression,
                                                            const IR::Expression *target) {
    const LocationSet *result;
    if (const auto *member = target->to<IR::Member>()) {
        result = checkHeaderFieldWrite(expression, member->expr)->getField(member->member.name);
    } else if (const auto *index = target->to<IR::ArrayIndex>()) {
        result = checkHeaderFieldWrite(expression, index->left);
        if (const auto *constant = index->right->to<IR::Constant>())
            if (constant->value >= 0 && constant->value <= INT32_MAX)
                result = result->getIndex(static_cast<unsigned>(constant->value));
    } else if (const auto *path = target->to<IR::PathExpression>()) {
        const auto *decl = refMap->getDeclaration(path->path, true);
        const StorageLocation *location = definitions->storageMap.getStorage(decl);
        result = location != nullptr ? LocationSet::of(location) : LocationSet::empty;
    } else if (const auto *slice = target->to<IR::AbstractSlice>()) {
        result = checkHeaderFieldWrite(expression, slice->e0);
    } else {
        INTERNAL_BUG("%1%: unexpected expression on LHS", target);
    }
    const IR::Type *type = typeMap->getType(target);
    if (type != nullptr && type->is<IR::Type_Header>() && target != expression) {
        // Writing a field reads the validity of the header around it.
        result = result->getValidField();
        LOG3("Expression " << expression << " reads valid bit " << result);
        bool save = asLeftValue;
        asLeftValue = true;
        reads(expression, result);
        registerUses(expression);
        asLeftValue = save;
    }
    return result;
}

// ---------------------------------------------------------------- expressions

bool FindUninitialized::preorder(const IR::PathExpression *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    if (asLeftValue) {
        reads(expression, LocationSet::empty);
        return false;
    }
    const auto *decl = refMap->getDeclaration(expression->path, true);
    const StorageLocation *location = definitions->storageMap.getStorage(decl);
    reads(expression, location != nullptr ? LocationSet::of(location) : LocationSet::empty);
    registerUses(expression);
    return false;
}

const IR::Expression *FindUninitialized::stackOfNextOrLast(const IR::Expression *expression) const {
    const auto *member = expression->to<IR::Member>();
    if (member == nullptr ||
        (member->member.name != IR::Type_Array::next && member->member.name != IR::Type_Array::last))
        return nullptr;
    const IR::Type *type = typeMap->getType(member->expr);
    return type != nullptr && type->is<IR::Type_Array>() ? member->expr : nullptr;
}

bool FindUninitialized::preorder(const IR::Member *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    visit(expression->expr, "expr");
    if (expression->expr->is<IR::TypeNameExpression>()) {
        reads(expression, LocationSet::empty);
        return false;
    }
    const IR::Type *memberType = typeMap->getType(expression);
    if (memberType != nullptr && memberType->is<IR::Type_Method>()) return false;
    const IR::Type *baseType = typeMap->getType(expression->expr);
    if (baseType != nullptr && baseType->is<IR::Type_Header>() && reportInvalidHeaders)
        checkValidity(expression->expr, expression);
    const LocationSet *base = getReads(expression->expr, false);
    // A base whose storage is unknown (a call result) reads nothing tracked.
    if (base == nullptr) return false;
    const IR::Type *type = typeMap->getType(expression->expr);
    cstring member = expression->member.name;
    if (type != nullptr && type->is<IR::Type_Array>()) {
        if (member == "next" || member == "last") {
            reads(expression, base);
            registerUses(expression, false);
            if (!asLeftValue && member == "next")
                warn(ErrorType::WARN_UNINITIALIZED, "%1%: reading uninitialized value",
                     expression);
            return false;
        }
        if (member == "lastIndex") {
            reads(expression, base->getArrayLastIndex());
            registerUses(expression, false);
            return false;
        }
        // The size is the type's (left unfolded in a @disable_optimization block).
        if (member == IR::Type_Array::arraySize) {
            reads(expression, LocationSet::empty);
            return false;
        }
    }
    reads(expression, base->getField(member));
    registerUses(expression);
    return false;
}

namespace {

/// A value written out in place, or a field or element of one
/// (((S){st = hdr.st}).st), whose reads are its components'.
bool isLiteralValue(const IR::Expression *expression) {
    expression = storageRoot(expression);
    return expression->is<IR::ListExpression>() || expression->is<IR::StructExpression>() ||
           expression->is<IR::HeaderStackExpression>();
}

}  // namespace

bool FindUninitialized::preorder(const IR::ArrayIndex *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    const LocationSet *read;
    if (const auto *constant = expression->right->to<IR::Constant>()) {
        if (asLeftValue) {
            read = LocationSet::empty;
        } else {
            int index = 0;
            if (constant->value >= INT32_MIN && constant->value <= INT32_MAX)
                index = static_cast<int>(constant->value);
            else
                ::P4::error(ErrorType::ERR_OVERLIMIT, "%1$x: Value too large for int", constant);
            visit(expression->left, "left");
            // A literal (a list, a stack expression) has no storage of its own:
            // its components' reads were registered as they were visited.
            const LocationSet *base = getReads(expression->left, !isLiteralValue(expression->left));
            read = base != nullptr ? base->getIndex(index) : LocationSet::empty;
        }
    } else {
        // An unknown index may reach every element.
        bool save = asLeftValue;
        asLeftValue = false;
        visit(expression->right, "right");
        visit(expression->left, "left");
        asLeftValue = save;
        read = getReads(expression->left, !isLiteralValue(expression->left));
        if (read == nullptr) read = LocationSet::empty;
    }
    reads(expression, read);
    registerUses(expression);
    return false;
}

namespace {

/// Whether a write to `expression` surely lands in one storage location: an
/// element picked by a run-time index, or a stack's `next` or `last`, may be
/// any of several, so such a write covers none of them for sure.
bool writesOneLocation(const IR::Expression *expression, const TypeMap *typeMap) {
    while (true) {
        if (const auto *member = expression->to<IR::Member>()) {
            const auto *baseType = typeMap->getType(member->expr, true);
            if (baseType->is<IR::Type_Array>()) return false;
            expression = member->expr;
        } else if (const auto *index = expression->to<IR::ArrayIndex>()) {
            if (!index->right->is<IR::Constant>()) return false;
            expression = index->left;
        } else {
            return expression->is<IR::PathExpression>();
        }
    }
}

}  // namespace

bool FindUninitialized::preorder(const IR::AbstractSlice *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    bool save = asLeftValue;
    // Only a slice written where it surely lands overwrites the earlier
    // writes of the bits it covers.
    if (asLeftValue && findContext<IR::BaseAssignmentStatement>() != nullptr)
        if (const auto *slice = expression->to<IR::Slice>())
            if (writesOneLocation(slice->e0, typeMap)) hasUses->trackSlice(slice);
    // Writing some bits reads the others.
    asLeftValue = false;
    visit(expression->e0, "e0");
    visit(expression->e1, "e1");
    // A field of a value with no storage (a struct written out in place)
    // reads nothing tracked: its components registered their own reads.
    const LocationSet *base = getReads(expression->e0, false);
    reads(expression, base != nullptr ? base : LocationSet::empty);
    registerUses(expression);
    asLeftValue = save;
    hasUses->stopTracking();
    return false;
}

bool FindUninitialized::preorder(const IR::Literal *expression) {
    reads(expression, LocationSet::empty);
    return false;
}

bool FindUninitialized::preorder(const IR::TypeNameExpression *expression) {
    reads(expression, LocationSet::empty);
    return false;
}

bool FindUninitialized::preorder(const IR::MethodCallExpression *expression) {
    LOG3("FU Visiting [" << expression->id << "]: " << expression);
    visitLeft(expression->method, false);
    if (const auto *method = builtInMethodOf(expression, typeMap)) {
        const IR::Expression *appliedTo = method->expr;
        cstring name = method->member.name;
        if (name == IR::Type_Array::push_front || name == IR::Type_Array::pop_front) {
            reads(expression, getReads(appliedTo, true));
            registerUses(expression, false);
            for (const auto *location : headerDefs->getStorageLocation(appliedTo))
                headerDefs->setValueToStorage(location, TernaryBool::Yes);
            return false;
        }
        if (name == IR::Type_Header::isValid) {
            // A header taken from a literal (`((s){ h = hdr.h }).h`) has no
            // storage: its reads are the literal's components'.
            const LocationSet *header = getReads(appliedTo, false);
            if (header == nullptr) {
                reads(expression, LocationSet::empty);
                return false;
            }
            // A union member is also made invalid by a write to another one.
            reads(expression, header->getField(StorageFactory::validFieldName)
                                  ->join(header->getUnionValidFields()));
            registerUses(expression, true);
            headerDefs->addChecked(appliedTo);
            return false;
        }
        // setValid and setInvalid take no arguments and call nothing.
        headerDefs->update(appliedTo, name == IR::Type_Header::setValid ? TernaryBool::Yes
                                                                        : TernaryBool::No);
        reads(expression, LocationSet::empty);
        return false;
    }
    auto *mi = MethodInstance::resolve(expression, refMap, typeMap, false, nullptr, false);
    INTERNAL_CHECK_NULL(mi);
    // Controls, parsers, externs and functions write their out arguments
    // themselves: a header one of them writes (an extract, a setValid in a
    // function's body, which this walk does not enter) is valid afterwards.
    const bool opaque = (mi->isApply() && !mi->to<ApplyMethod>()->isTableApply()) ||
                        mi->is<ExternMethod>() || mi->is<ExternFunction>() ||
                        mi->is<FunctionCall>();
    const auto *actionCall = mi->to<ActionCall>();
    LOG3("Summarizing call effect on in arguments; definitions are " << std::endl
                                                                        << getCurrentDefinitions());
    for (const auto *parameter : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument *argument = mi->substitution.lookupByName(parameter->name.name);
        if (argument == nullptr) continue;
        if (parameter->direction != IR::Direction::Out) {
            visitLeft(argument->expression, false);
        } else if (const auto *stack = stackOfNextOrLast(argument->expression)) {
            // Which element is written depends on the stack's index, and the
            // others keep what they held: the call reads the stack.
            visitLeft(stack, false);
        } else {
            // The element an out argument names is picked at the call, though
            // the copy back that reads it comes after the callee.
            for (const IR::Expression *part = argument->expression; part != nullptr;) {
                if (const auto *member = part->to<IR::Member>()) {
                    part = member->expr;
                } else if (const auto *slice = part->to<IR::AbstractSlice>()) {
                    part = slice->e0;
                } else if (const auto *index = part->to<IR::ArrayIndex>()) {
                    if (!index->right->is<IR::Constant>()) visitLeft(index->right, false);
                    part = index->left;
                } else {
                    part = nullptr;
                }
            }
        }
        if (opaque || actionCall == nullptr) continue;
        const auto *actionParameter =
            actionCall->action->parameters->parameters.getDeclaration<IR::Parameter>(
                parameter->name.name);
        if (actionParameter == nullptr) continue;
        if (parameter->direction == IR::Direction::Out) {
            headerDefs->setValueToStorage(definitions->storageMap.getStorage(actionParameter),
                                          TernaryBool::No);
        } else {
            processHeadersInAssignment(getExpression(actionParameter), argument->expression,
                                       typeMap->getType(actionParameter),
                                       typeMap->getType(argument->expression));
        }
    }
    if (actionCall != nullptr) {
        // Action data comes from the control plane.
        for (const auto *parameter : actionCall->action->parameters->parameters)
            if (parameter->direction == IR::Direction::None &&
                mi->substitution.lookupByName(parameter->name.name) == nullptr)
                headerDefs->setValueToStorage(definitions->storageMap.getStorage(parameter),
                                              TernaryBool::Yes);
    }

    if (mi->is<ExternMethod>()) LOG4("##call to extern " << expression);
    std::vector<const IR::Node *> callees = calleesOf(mi);
    actionHeaderDefs.clear();
    bool endsUnreachable = false;
    if (!callees.empty()) {
        // The callees read the definitions recorded under this call.
        ProgramPoint context(callContext, expression);
        FindUninitialized nested(this, context);
        for (const auto *callee : callees) callee->apply(nested);
        headerDefs = nested.headerDefs;
        endsUnreachable = actionCall != nullptr && nested.unreachable;
        if (mi->isApply() && mi->to<ApplyMethod>()->isTableApply())
            actionHeaderDefs = nested.actionHeaderDefs;
    }

    // An action's out and inout arguments are copied back when its body
    // ends. A copy into a slice, or into an element a run-time index picks,
    // reads the rest of what it lands in, as an assignment does: what the
    // body wrote there is what it reads.
    const ProgramPoint beforeCall = currentPoint;
    if (actionCall != nullptr && !callees.empty()) {
        ProgramPoint bodyEnd(ProgramPoint(callContext, expression), actionCall->action->body);
        if (definitions->hasDefinitionsAt(bodyEnd)) currentPoint = bodyEnd;
    }
    for (const auto *parameter : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument *argument = mi->substitution.lookupByName(parameter->name.name);
        if (argument == nullptr) continue;
        if (parameter->direction != IR::Direction::Out &&
            parameter->direction != IR::Direction::InOut)
            continue;
        visitLeft(argument->expression, true);
        // As in an assignment, writing a header's field uses its validity:
        // the statement that made the header valid is not dead. A `_`
        // argument writes nothing.
        if (!argument->expression->is<IR::DefaultExpression>())
            checkHeaderFieldWrite(argument->expression, argument->expression);
        if (!opaque) {
            if (actionCall == nullptr) continue;
            const auto *actionParameter =
                actionCall->action->parameters->parameters.getDeclaration<IR::Parameter>(
                    parameter->name.name);
            if (actionParameter != nullptr)
                processHeadersInAssignment(argument->expression, getExpression(actionParameter),
                                           typeMap->getType(argument->expression),
                                           typeMap->getType(actionParameter));
            continue;
        }
        const IR::Type *type = typeMap->getType(argument->expression);
        if (type != nullptr && type->is<IR::Type_Header>()) {
            headerDefs->update(argument->expression, TernaryBool::Yes);
        } else {
            for (const auto *location : headerDefs->getStorageLocation(argument->expression))
                headerDefs->setValueToStorage(location, TernaryBool::Yes);
        }
    }
    currentPoint = beforeCall;
    reads(expression, LocationSet::empty);
    callEndsUnreachable = endsUnreachable;
    return false;
}

namespace {


}  // namespace

bool FindUninitialized::preorder(const IR::P4Table *table) {
    LOG3("FU Visiting " << table->name.name);
    // The side-effect ordering applies a table named in a key before the
    // table whose key it is; left in the key (that pass excluded), it has
    // no place among the program's points.
    if (const auto *key = table->getKey()) {
        bool refused = false;
        for (const auto *element : key->keyElements) {
            for (const auto *call : tableApplications(element->expression, refMap, typeMap)) {
                error(ErrorType::ERR_UNSUPPORTED,
                      "%1%: a table applied in the key of another table is applied before it "
                      "only by SideEffectOrdering, which cannot be excluded here",
                      call);
                refused = true;
            }
        }
        if (refused) return false;
    }
    ProgramPoint point(callContext, table);
    currentPoint = point;
    const HeaderDefinitions *before = headerDefs->clone();
    if (const auto *key = table->getKey())
        for (const auto *element : key->keyElements) visitLeft(element->expression, false);
    const HeaderDefinitions *afterKey = headerDefs->clone();
    // A table without a usable action list runs no action.
    HeaderDefinitions *merged = nullptr;
    decltype(actionHeaderDefs) perAction;
    if (const auto *actions = table->getActionList()) {
        for (const auto *element : actions->actionList) {
            const auto *call = element->expression->to<IR::MethodCallExpression>();
            if (call == nullptr) INTERNAL_BUG("%1%: unexpected entry in action list", element);
            headerDefs = afterKey->clone();
            callEndsUnreachable = false;
            visitLeft(call, false);
            currentPoint = point;
            if (const auto *path = call->method->to<IR::PathExpression>())
                perAction.emplace_back(refMap->getDeclaration(path->path), headerDefs->clone());
            // An action that exits on every path leaves the control: nothing
            // after the table sees its validity.
            if (callEndsUnreachable) continue;
            merged = merged == nullptr ? headerDefs : merged->intersect(headerDefs);
        }
    }
    joinHeaders(merged != nullptr ? merged : afterKey->clone(), before);
    actionHeaderDefs = std::move(perAction);
    LOG3("FU Returning from " << table->name.name);
    return false;
}

bool FindUninitialized::preorder(const IR::P4Action *action) {
    // Actions are analysed at their calls only.
    if (findContext<IR::P4Program>() != nullptr) INTERNAL_BUG("Unexpected action");
    LOG3("FU Visiting action " << action);
    unreachable = false;
    currentPoint = ProgramPoint(callContext, action);
    const HeaderDefinitions *before = headerDefs->clone();
    HeaderDefinitions *saveReturns = returnHeaders;
    bool saveCollect = collectReturns;
    returnHeaders = nullptr;
    collectReturns = true;
    visit(action->body, "body");
    // The caller goes on from every return as from the end of the body.
    joinJumps(returnHeaders, before);
    bool endsUnreachable = unreachable && returnHeaders == nullptr;
    returnHeaders = saveReturns;
    collectReturns = saveCollect;
    checkOutParameters(action, action->parameters, getCurrentDefinitions());
    unreachable = endsUnreachable;
    LOG3("FU Returning from " << action);
    return false;
}

void FindUninitialized::postorder(const IR::Operation_Unary *expression) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected operation on LHS", expression);
    reads(expression, LocationSet::empty);
}

void FindUninitialized::postorder(const IR::Operation_Binary *expression) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected operation on LHS", expression);
    reads(expression, LocationSet::empty);
}

const IR::Expression *FindUninitialized::verifiedCondition(
    const IR::MethodCallExpression *call) const {
    const auto *path = call->method->to<IR::PathExpression>();
    if (path == nullptr || path->path->name.name != IR::ParserState::verify) return nullptr;
    auto *mi = MethodInstance::resolve(call, refMap, typeMap, false, nullptr, false);
    const auto *function = mi != nullptr ? mi->to<ExternFunction>() : nullptr;
    if (function == nullptr || call->arguments->empty()) return nullptr;
    return call->arguments->at(0)->expression;
}

bool FindUninitialized::fieldsCameWithValidity(const StructLocation *header, cstring field,
                                               const Definitions *defs) const {
    const auto *valid = header->getField(StorageFactory::validFieldName);
    const auto *validBit = valid != nullptr ? valid->to<BaseLocation>() : nullptr;
    const ProgramPoints *writers = validBit != nullptr ? defs->getDefinition(validBit) : nullptr;
    if (writers == nullptr || writers->isEmpty()) return false;
    // On a path where a field stays unset, the last write of the validity
    // bit wrote no field: the start of the scope (where such a header is
    // invalid: the fields of one passed in are given there), a setInvalid,
    // or something that makes the header valid with its fields unset. Where
    // the header is surely valid, only the last of these can be that write.
    for (const auto &writer : *writers) {
        const IR::Node *last = writer.last();
        if (last == nullptr) return false;
        if (last->is<IR::P4Control>() || last->is<IR::P4Parser>() ||
            last->is<IR::ParserState>() || last->is<IR::P4Action>() ||
            last->is<IR::Function>() || last->is<IR::Declaration_Variable>())
            continue;
        if (const auto *statement = last->to<IR::MethodCallStatement>()) {
            const auto *method = builtInMethodOf(statement->methodCall, typeMap);
            if (method != nullptr && method->member.name == IR::Type_Header::setInvalid &&
                writesOneLocation(method->expr, typeMap))
                continue;
            // A setValid() followed by a write of the field read.
            auto filled = filledHeaders->calls.find(statement);
            if (filled != filledHeaders->calls.end() && filled->second.count(field) != 0)
                continue;
        }
        // Otherwise the write must have set every field as well (an extract,
        // a copy of a whole header). A union member's fields also hold the
        // union's validity bit, no field of its own.
        for (const auto *member : header->type->checkedTo<IR::Type_Header>()->fields) {
            const auto *part = header->getField(member->name.name);
            const auto *leaf = part != nullptr ? part->to<BaseLocation>() : nullptr;
            const ProgramPoints *points = leaf != nullptr ? defs->getDefinition(leaf) : nullptr;
            if (points == nullptr || !points->contains(writer)) return false;
        }
    }
    return true;
}

bool FindUninitialized::setWhereValid(const LocationSet *read, const Definitions *defs) const {
    for (const auto *location : *read) {
        if (!mayBeUnset(location, defs)) continue;
        bool covered = false;
        for (const auto *proven : headerDefs->proven()) {
            const auto *header = proven->to<StructLocation>();
            if (header == nullptr || !header->type->is<IR::Type_Header>()) continue;
            cstring name;
            for (const auto &field : header->fields())
                if (field.second == location) name = field.first;
            if (name.isNull()) continue;
            covered = fieldsCameWithValidity(header, name, defs);
            break;
        }
        if (!covered) return false;
    }
    return true;
}

// ---------------------------------------------------------------- statements

bool FindUninitialized::preorder(const IR::BaseAssignmentStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        // A compound assignment reads its target first.
        if (statement->is<IR::OpAssignmentStatement>()) visitLeft(statement->left, false);
        visitLeft(statement->left, true);
        checkHeaderFieldWrite(statement->left, statement->left);
        visitLeft(statement->right, false);
        processHeadersInAssignment(statement->left, statement->right,
                                   typeMap->getType(statement->left),
                                   typeMap->getType(statement->right));
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

namespace {
void testedValid(const IR::Expression *condition, bool value, const TypeMap *typeMap,
                 std::vector<const IR::Expression *> &headers);
}  // namespace

bool FindUninitialized::preorder(const IR::MethodCallStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        callEndsUnreachable = false;
        visit(statement->methodCall, "methodCall");
        // After a call of an action that exits on every path nothing runs.
        if (callEndsUnreachable) unreachable = true;
        // A parser goes on past a verify only where its condition held.
        if (const auto *condition = verifiedCondition(statement->methodCall)) {
            std::vector<const IR::Expression *> headers;
            testedValid(condition, true, typeMap, headers);
            for (const auto *header : headers) {
                headerDefs->addChecked(header);
                headerDefs->addProven(header);
            }
        }
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::BlockStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) visit(&statement->components, "components");
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ReturnStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        if (statement->expression != nullptr) visit(statement->expression);
        if (collectReturns) addJump(returnHeaders);
    }
    unreachable = true;
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ExitStatement *) {
    unreachable = true;
    LOG3("Unreachable");
    afterStatement();
    return false;
}

// What follows a jump out of a loop's body is not reached from it.
bool FindUninitialized::preorder(const IR::BreakStatement *) {
    if (!unreachable) addJump(breakHeaders);
    unreachable = true;
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ContinueStatement *) {
    if (!unreachable) addJump(continueHeaders);
    unreachable = true;
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::EmptyStatement *) {
    afterStatement();
    return false;
}

// As the write-set walk does: a declaration among statements reads its
// initializer and has a point of its own.
bool FindUninitialized::preorder(const IR::Declaration_Variable *decl) {
    if (!declaredAmongStatements(getContext())) return true;
    LOG3("FU Visiting " << decl);
    if (!unreachable && decl->initializer != nullptr) {
        visitLeft(decl->initializer, false);
        processHeadersInAssignment(getExpression(decl), decl->initializer,
                                   typeMap->getType(decl), typeMap->getType(decl->initializer));
    }
    afterStatement();
    return false;
}

namespace {

/// The headers `condition` tests valid when it has the value `value`, as far
/// as its form tells: `h.isValid()`, its negation, and conjunctions (when
/// true) or disjunctions (when false) of such tests.
void testedValid(const IR::Expression *condition, bool value, const TypeMap *typeMap,
                 std::vector<const IR::Expression *> &headers) {
    if (const auto *call = condition->to<IR::MethodCallExpression>()) {
        const auto *method = builtInMethodOf(call, typeMap);
        if (value && method != nullptr && method->member.name == IR::Type_Header::isValid)
            headers.push_back(method->expr);
    } else if (const auto *negation = condition->to<IR::LNot>()) {
        testedValid(negation->expr, !value, typeMap, headers);
    } else if (const auto *both = condition->to<IR::LAnd>(); both != nullptr && value) {
        testedValid(both->left, true, typeMap, headers);
        testedValid(both->right, true, typeMap, headers);
    } else if (const auto *either = condition->to<IR::LOr>(); either != nullptr && !value) {
        testedValid(either->left, false, typeMap, headers);
        testedValid(either->right, false, typeMap, headers);
    }
}

/// The guard that the removal of returns wraps around what may run after a
/// return, all made by the compiler: `if (!flag) { ... }` with no else, or
/// `if (flag) {} else { ... }` once simplified. The guarded branch, or null.
const IR::Statement *returnGuarded(const IR::IfStatement *statement, const TypeMap *typeMap) {
    if (statement->srcInfo.isValid()) return nullptr;
    const IR::Expression *flag = statement->condition;
    const IR::Statement *guarded = nullptr;
    if (const auto *negation = flag->to<IR::LNot>()) {
        if (negation->srcInfo.isValid() || statement->ifFalse != nullptr) return nullptr;
        flag = negation->expr;
        guarded = statement->ifTrue;
    } else {
        const auto *empty = statement->ifTrue->to<IR::BlockStatement>();
        if (!statement->ifTrue->is<IR::EmptyStatement>() &&
            (empty == nullptr || !empty->components.empty()))
            return nullptr;
        guarded = statement->ifFalse;
    }
    const auto *path = flag->to<IR::PathExpression>();
    if (path == nullptr || path->srcInfo.isValid()) return nullptr;
    const auto *type = typeMap->getType(path);
    return type != nullptr && type->is<IR::Type_Boolean>() ? guarded : nullptr;
}

}  // namespace

void FindUninitialized::addProvenTests(const IR::Expression *condition, bool value) {
    std::vector<const IR::Expression *> headers;
    testedValid(condition, value, typeMap, headers);
    for (const auto *header : headers) headerDefs->addProven(header);
}

void FindUninitialized::visitWhere(const IR::Expression *condition, bool value,
                                   const IR::Expression *expression, const char *name) {
    auto saved = headerDefs->proven();
    addProvenTests(condition, value);
    visit(expression, name);
    headerDefs->keepProven(saved);
}

// The operand evaluated only where the condition has some value sees the
// headers that value proves valid.
bool FindUninitialized::preorder(const IR::Mux *expression) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected operation on LHS", expression);
    visit(expression->e0, "e0");
    visitWhere(expression->e0, true, expression->e1, "e1");
    visitWhere(expression->e0, false, expression->e2, "e2");
    reads(expression, LocationSet::empty);
    return false;
}

bool FindUninitialized::visitShortCircuit(const IR::Operation_Binary *expression,
                                          bool rightWhen) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected operation on LHS", expression);
    visit(expression->left, "left");
    visitWhere(expression->left, rightWhen, expression->right, "right");
    reads(expression, LocationSet::empty);
    return false;
}

bool FindUninitialized::preorder(const IR::IfStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        const HeaderDefinitions *before = headerDefs->clone();
        visitLeft(statement->condition, false);
        HeaderDefinitions *afterCondition = headerDefs->clone();
        currentPoint = ProgramPoint(callContext, statement->condition);
        ProgramPoint saveCurrent = currentPoint;
        bool saveUnreachable = unreachable;
        // The uses analysis has no paths: the guarded code would seem to
        // run after the return whose flag it tests, with the values that
        // path left unset. The analysis before the removal saw the returns
        // themselves and warned about the reads in there that need it.
        const IR::Statement *guarded = returnGuarded(statement, typeMap);
        addProvenTests(statement->condition, true);
        // A branch that a flag set before decides starts from fewer
        // definitions, recorded for it.
        auto startBranch = [&](const IR::Statement *branch) {
            currentPoint = saveCurrent;
            if (branch == nullptr) return;
            ProgramPoint start = branchStart(callContext, statement, branch);
            if (definitions->hasDefinitionsAt(start)) currentPoint = start;
        };
        startBranch(statement->ifTrue);
        if (guarded == statement->ifTrue) inReturnGuard++;
        visit(statement->ifTrue, "ifTrue");
        if (guarded == statement->ifTrue) inReturnGuard--;
        bool unreachableAfterTrue = unreachable;
        unreachable = saveUnreachable;
        HeaderDefinitions *afterTrue = headerDefs;
        headerDefs = afterCondition;
        addProvenTests(statement->condition, false);
        if (statement->ifFalse != nullptr) {
            startBranch(statement->ifFalse);
            if (guarded == statement->ifFalse) inReturnGuard++;
            visit(statement->ifFalse, "ifFalse");
            if (guarded == statement->ifFalse) inReturnGuard--;
        }
        // A branch that ends in a jump brings no validity to the join.
        HeaderDefinitions *merged;
        if (unreachableAfterTrue)
            merged = headerDefs;
        else if (unreachable)
            merged = afterTrue;
        else if (statement->ifFalse != nullptr)
            merged = headerDefs->intersect(afterTrue);
        else
            merged = afterTrue->intersect(headerDefs);
        bool unreachableAfterFalse = unreachable;
        unreachable = unreachableAfterTrue && unreachable;
        joinHeaders(merged, before);
        // Past an if one of whose branches jumps, the condition has the value
        // that leads into the other: `if (!h.isValid()) { return; }` leaves h
        // tested valid.
        if (unreachableAfterTrue != unreachableAfterFalse) {
            std::vector<const IR::Expression *> headers;
            testedValid(statement->condition, unreachableAfterFalse, typeMap, headers);
            for (const auto *header : headers) headerDefs->addChecked(header);
        }
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::SwitchStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        const HeaderDefinitions *before = headerDefs->clone();
        visitLeft(statement->expression, false);
        const HeaderDefinitions *afterExpression = headerDefs->clone();
        auto perAction = TableApplySolver::isActionRun(statement->expression, refMap, typeMap)
                             ? actionHeaderDefs
                             : decltype(actionHeaderDefs)();
        // The case of some actions of the table starts after one of those
        // actions only, the default case after one of the actions no label
        // names; a label of no action of the list starts after any.
        ActionRunCases<HeaderDefinitions> cases(statement, perAction, refMap);
        auto startOf = [&](const std::vector<const IR::Expression *> &labels) {
            auto states = cases.states(labels);
            if (!states) return afterExpression->clone();
            HeaderDefinitions *defs = nullptr;
            for (const HeaderDefinitions *after : *states)
                defs = defs ? defs->intersect(after) : after->clone();
            if (defs == nullptr) return afterExpression->clone();
            defs->setChecked(afterExpression);
            return defs;
        };
        currentPoint = ProgramPoint(callContext, statement->expression);
        ProgramPoint saveCurrent = currentPoint;
        bool saveUnreachable = unreachable;
        bool allUnreachable = true;
        HeaderDefinitions *merged = nullptr;
        std::vector<const IR::Expression *> labels;
        for (const auto *switchCase : statement->cases) {
            labels.push_back(switchCase->label);
            if (switchCase->statement == nullptr) {
                // A last label without a statement runs nothing: past the switch is reached,
                // with the validity its labels start from.
                if (switchCase == statement->cases.back()) {
                    allUnreachable = false;
                    HeaderDefinitions *start = startOf(labels);
                    merged = merged == nullptr ? start : merged->intersect(start);
                }
                continue;
            }
            LOG3("Visiting " << switchCase);
            // The definitions a case starts from are recorded at the case.
            ProgramPoint casePoint(callContext, switchCase);
            currentPoint = definitions->hasDefinitionsAt(casePoint) ? casePoint : saveCurrent;
            unreachable = saveUnreachable;
            // A case that only actions which exit lead to does not run: the
            // write-set walk recorded nothing in it.
            bool dead = currentPoint == casePoint && getCurrentDefinitions()->isUnreachable();
            headerDefs = startOf(labels);
            labels.clear();
            if (!switchCase->label->is<IR::DefaultExpression>())
                visitLeft(switchCase->label, false);
            if (dead) unreachable = true;
            visit(switchCase->statement, "statement");
            // A case that ends in a jump brings no validity to the join.
            if (!unreachable)
                merged = merged == nullptr ? headerDefs : merged->intersect(headerDefs);
            allUnreachable = allUnreachable && unreachable;
        }
        // Without a default label a value may match no case, unless the labels name every
        // action the table may run.
        bool someCaseRuns = someSwitchCaseRuns(statement, refMap, typeMap);
        unreachable = allUnreachable && someCaseRuns;
        if (merged == nullptr)
            merged = afterExpression->clone();
        else if (!someCaseRuns)
            merged = merged->intersect(afterExpression);
        joinHeaders(merged, before);
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ForStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        visit(&statement->init, "init");
        const HeaderDefinitions *before = headerDefs->clone();
        HeaderDefinitions *saveBreaks = breakHeaders, *saveContinues = continueHeaders;
        breakHeaders = continueHeaders = nullptr;
        currentPoint = ProgramPoint(callContext, statement);
        visitLeft(statement->condition, false);
        visit(statement->body, "body");
        // A continue reaches the updates, whatever ends the body.
        joinJumps(continueHeaders, before);
        unreachable = false;
        // Their reads see the writes made before a continue too.
        ProgramPoint updates(callContext, &statement->updates);
        if (definitions->hasDefinitionsAt(updates)) currentPoint = updates;
        visit(&statement->updates, "updates");
        joinJumps(breakHeaders, before);
        breakHeaders = saveBreaks;
        continueHeaders = saveContinues;
        // The body may run zero times.
        unreachable = false;
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

bool FindUninitialized::preorder(const IR::ForInStatement *statement) {
    LOG3("FU Visiting " << statement);
    if (!unreachable) {
        visitLeft(statement->collection, false);
        visitLeft(statement->decl, true);
        visitLeft(statement->ref, true);
        for (const auto *location : headerDefs->getStorageLocation(statement->ref))
            headerDefs->setValueToStorage(location, TernaryBool::Yes);
        const HeaderDefinitions *before = headerDefs->clone();
        HeaderDefinitions *saveBreaks = breakHeaders, *saveContinues = continueHeaders;
        breakHeaders = continueHeaders = nullptr;
        currentPoint = ProgramPoint(callContext, statement->ref);
        visit(statement->body, "body");
        joinJumps(continueHeaders, before);
        unreachable = false;
        joinJumps(breakHeaders, before);
        breakHeaders = saveBreaks;
        continueHeaders = saveContinues;
    } else {
        LOG3("Unreachable");
    }
    afterStatement();
    return false;
}

// ---------------------------------------------------------------- units

void FindUninitialized::setParameters(const IR::ParameterList *parameters) {
    // Headers passed in arrive valid; headers to be produced start invalid.
    for (const auto *parameter : parameters->parameters) {
        if (parameter == nullptr) INTERNAL_BUG("Null decl");
        const StorageLocation *location = definitions->storageMap.getStorage(parameter);
        if (location == nullptr) continue;
        headerDefs->setValueToStorage(location, parameter->direction == IR::Direction::Out
                                                    ? TernaryBool::No
                                                    : TernaryBool::Yes);
    }
}

void FindUninitialized::visitVirtualMethods(
    const IR::IndexedVector<IR::Declaration> &declarations) {
    ProgramPoint saveContext = callContext;
    for (const auto *decl : declarations) {
        const auto *instance = decl->to<IR::Declaration_Instance>();
        if (instance == nullptr || instance->initializer == nullptr) continue;
        inVirtualImpl = true;
        visit(instance->initializer);
        inVirtualImpl = false;
    }
    // The body goes on from where the last implementation ended, as the
    // write-set walk does.
    callContext = saveContext;
}

bool FindUninitialized::preorder(const IR::P4Control *control) {
    LOG3("FU Visiting control " << control->name.name << "[" << control->id << "]");
    if (!callContext.isBeforeStart())
        INTERNAL_BUG("non-empty context in FindUnitialized::P4Control");
    currentPoint = ProgramPoint(control);
    headerDefs->clearValidity();
    setParameters(control->getApplyParameters());
    visitVirtualMethods(control->controlLocals);
    unreachable = false;
    visit(control->body, "body");
    checkOutParameters(control, control->getApplyParameters(), getCurrentDefinitions());
    LOG3("FU Returning from " << control->name.name << "[" << control->id << "]");
    return false;
}

HeaderDefinitions *FindUninitialized::validityOnTransition(const IR::ParserState *state,
                                                           const IR::ParserState *next,
                                                           HeaderDefinitions *defs) const {
    // A select on isValid() (as the compiler makes of an if statement or a
    // conditional expression in a state) tells the header's validity in
    // each case: a header is tested valid in the state a true value leads to, and
    // a header that is no member of a union is invalid where false leads.
    const auto *select = state->selectExpression ? state->selectExpression->to<IR::SelectExpression>()
                                                 : nullptr;
    if (select == nullptr) return defs;
    const auto &components = select->select->components;
    std::vector<const IR::Expression *> tested(components.size(), nullptr);
    // `!h.isValid()`, as an if on a negated test becomes.
    std::vector<bool> negated(components.size(), false);
    bool any = false;
    for (size_t i = 0; i < components.size(); i++) {
        const IR::Expression *component = components.at(i);
        if (const auto *negation = component->to<IR::LNot>()) {
            component = negation->expr;
            negated[i] = true;
        }
        const auto *call = component->to<IR::MethodCallExpression>();
        const auto *method = call ? builtInMethodOf(call, typeMap) : nullptr;
        if (method == nullptr || method->member.name != IR::Type_Header::isValid) continue;
        tested[i] = method->expr;
        any = true;
    }
    if (!any) return defs;
    // What a case matches of the i-th key; `default` matches all of them.
    auto keyOf = [&](const IR::SelectCase *selectCase, size_t i) -> const IR::Expression * {
        const IR::Expression *keyset = selectCase->keyset;
        if (const auto *list = keyset->to<IR::ListExpression>())
            return i < list->components.size() ? list->components.at(i) : nullptr;
        if (components.size() == 1 || keyset->is<IR::DefaultExpression>()) return keyset;
        return nullptr;
    };
    // A case that matches any value of the i-th key is reached only where no
    // case before it matched: one that matches a single value of that key
    // and any of the others leaves it the other value.
    auto leftOver = [&](const IR::SelectCase *selectCase, size_t i, bool &value) {
        bool taken[2] = {false, false};
        for (const auto *before : select->selectCases) {
            if (before == selectCase) break;
            const IR::Expression *key = keyOf(before, i);
            const auto *literal = key != nullptr ? key->to<IR::BoolLiteral>() : nullptr;
            if (literal == nullptr) continue;
            bool alone = true;
            for (size_t j = 0; j < components.size(); j++) {
                const IR::Expression *other = keyOf(before, j);
                if (j != i && (other == nullptr || !other->is<IR::DefaultExpression>()))
                    alone = false;
            }
            if (alone) taken[literal->value ? 1 : 0] = true;
        }
        if (taken[0] == taken[1]) return false;
        value = taken[0];
        return true;
    };
    // A header the state made valid never takes a case where it is invalid:
    // marking it invalid there would only make it seem possibly invalid where
    // the cases meet again. (The key's own test is left out.) A header passed
    // in is only assumed valid: the program may test it and find it invalid.
    auto givenValid = [&](const IR::Expression *header) {
        LocationSet locations = defs->getStorageLocation(header);
        if (locations.isEmpty()) return false;
        for (const auto *location : locations) {
            if (defs->given(location) != TernaryBool::Yes) return false;
            if (parserEntry != nullptr && parserEntry->given(location) == TernaryBool::Yes &&
                parserChanges.count(location) == 0)
                return false;
        }
        return true;
    };
    HeaderDefinitions *result = nullptr;
    for (const auto *selectCase : select->selectCases) {
        const auto *target = refMap->getDeclaration(selectCase->state->path);
        if (target == nullptr || target->getNode() != next) continue;
        auto *refined = defs->clone();
        for (size_t i = 0; i < components.size(); i++) {
            if (tested[i] == nullptr) continue;
            const IR::Expression *key = keyOf(selectCase, i);
            bool value = false;
            if (const auto *literal = key ? key->to<IR::BoolLiteral>() : nullptr)
                value = literal->value;
            else if (key == nullptr || !key->is<IR::DefaultExpression>() ||
                     !leftOver(selectCase, i, value))
                continue;
            const auto *member = tested[i]->to<IR::Member>();
            const IR::Type *base = member ? typeMap->getType(member->expr, true) : nullptr;
            if (value != negated[i]) {
                // As after a test in a control: valid, its fields set where
                // only writes of them can have made it valid.
                refined->addChecked(tested[i]);
                refined->addProven(tested[i]);
            } else if ((base == nullptr || !base->is<IR::Type_HeaderUnion>()) &&
                       !givenValid(tested[i])) {
                refined->update(tested[i], TernaryBool::No);
            }
        }
        result = result == nullptr ? refined : result->intersect(refined);
    }
    return result != nullptr ? result : defs;
}

bool FindUninitialized::preorder(const IR::P4Parser *parser) {
    LOG3("FU Visiting parser " << parser->name.name << "[" << parser->id << "]");
    currentPoint = ProgramPoint(parser);
    headerDefs->clearValidity();
    setParameters(parser->getApplyParameters());
    visitVirtualMethods(parser->parserLocals);
    const auto *start = parser->getDeclByName(IR::ParserState::start);
    const auto *accept = parser->getDeclByName(IR::ParserState::accept);
    const auto *reject = parser->getDeclByName(IR::ParserState::reject);
    INTERNAL_CHECK_NULL(accept);
    INTERNAL_CHECK_NULL(reject);
    unreachable = false;

    // Header validity at the entry of every state, to a fixpoint over the
    // transitions; the warnings wait for the final walk.
    ParserCallGraph transitions("transitions");
    ComputeParserCG computeTransitions(&transitions);
    computeTransitions.setCalledBy(this);
    parser->apply(computeTransitions, getContext());
    hvec_map<const IR::ParserState *, HeaderDefinitions *> entry;
    const auto *startState = start != nullptr ? start->to<IR::ParserState>() : nullptr;
    ParserStateQueue worklist(transitions, startState);
    if (startState != nullptr) {
        entry[startState] = headerDefs;
        worklist.push(startState);
    }
    parserEntry = headerDefs->clone();
    parserChanges.clear();
    // Every header, union, stack or struct the states use whole (or change
    // the validity of), with all it holds; reading a field of one or testing
    // it changes nothing.
    std::unordered_set<const IR::Expression *> accessed;
    forAllMatching<IR::Member>(&parser->states, [&](const IR::Member *member) {
        if (member->member != IR::Type_Header::setValid &&
            member->member != IR::Type_Header::setInvalid)
            accessed.insert(member->expr);
    });
    forAllMatching<IR::ArrayIndex>(&parser->states,
                                   [&](const IR::ArrayIndex *index) { accessed.insert(index->left); });
    std::function<void(const StorageLocation *)> addChange = [&](const StorageLocation *location) {
        if (!parserChanges.insert(location).second) return;
        if (const auto *fields = location->to<WithFieldsLocation>())
            for (const auto &field : fields->fields()) addChange(field.second);
        else if (const auto *indexed = location->to<IndexedLocation>())
            for (const auto *element : indexed->getElements()) addChange(element);
    };
    forAllMatching<IR::Expression>(&parser->states, [&](const IR::Expression *expression) {
        if (accessed.count(expression) != 0 ||
            (!expression->is<IR::PathExpression>() && !expression->is<IR::Member>() &&
             !expression->is<IR::ArrayIndex>()))
            return;
        const IR::Type *type = typeMap->getType(expression, false);
        if (type == nullptr || !(type->is<IR::Type_Header>() || type->is<IR::Type_HeaderUnion>() ||
                                 type->is<IR::Type_Array>() || type->is<IR::Type_Struct>()))
            return;
        for (const auto *location : headerDefs->getStorageLocation(expression))
            addChange(location);
    });
    bool saveReport = reportInvalidHeaders;
    reportInvalidHeaders = false;
    hvec_map<const IR::ParserState *, StateWarnings> warnings;
    while (!worklist.empty()) {
        const IR::ParserState *state = worklist.pop();
        LOG3("Traversing " << state);
        headerDefs = entry[state]->clone();
        FindUninitialized nested(this, ProgramPoint());
        nested.stateWarnings = &warnings[state];
        nested.stateWarnings->reads = 0;
        state->apply(nested);
        headerDefs = nested.headerDefs;
        const auto *successors = transitions.calleesOf(state);
        if (successors == nullptr) continue;
        for (const auto *next : *successors) {
            HeaderDefinitions *leaving = validityOnTransition(state, next, headerDefs);
            auto it = entry.find(next);
            if (it != entry.end()) {
                HeaderDefinitions *joined = it->second->intersect(leaving);
                if (*joined == *it->second) continue;
                it->second = joined;
            } else {
                entry[next] = leaving->clone();
            }
            worklist.push(next);
        }
    }
    parserEntry = nullptr;
    reportInvalidHeaders = saveReport;
    // The states' warnings in the order a breadth-first walk from start
    // reaches the states, each state's in the order of its reads.
    std::vector<const IR::ParserState *> reached;
    std::unordered_set<const IR::ParserState *> seen;
    if (startState != nullptr) {
        reached.push_back(startState);
        seen.insert(startState);
    }
    for (size_t i = 0; i < reached.size(); i++) {
        auto &told = warnings[reached[i]].warnings;
        std::stable_sort(told.begin(), told.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &warning : told) warning.second();
        if (const auto *successors = transitions.calleesOf(reached[i]))
            for (const auto *next : *successors)
                if (seen.insert(next).second) reached.push_back(next);
    }
    for (const auto *state : parser->states) {
        // No transition from start reaches such a state: the definitions
        // were computed for the states reached, and it reads nothing.
        auto it = entry.find(state);
        if (it == entry.end()) continue;
        headerDefs = it->second;
        visit(state);
    }
    headerDefs = entry.count(accept->to<IR::ParserState>())
                     ? entry[accept->to<IR::ParserState>()]
                     : headerDefs;
    Definitions *atAccept = definitions->getDefinitions(ProgramPoint(accept->getNode()), true);
    Definitions *atReject = definitions->getDefinitions(ProgramPoint(reject->getNode()), true);
    unreachable = false;
    // Neither accept nor reject gets a record when no transition from start
    // leads to them (a loop that only the end of the packet leaves, once a
    // constant select in an inlined sub-parser is folded): the parser ends
    // on no path but a failing call, and those ends are handled below.
    Definitions *atEnd = atAccept->joinDefinitions(atReject);
    if (atEnd->size() != 0) checkOutParameters(parser, parser->getApplyParameters(), atEnd);
    // A parser that fails leaves its parameters as they were written before
    // the failure: those writes are used too, and warn of nothing.
    if (Definitions *failing = definitions->getFailureDefinitions(parser))
        forEachOutParameter(parser->getApplyParameters(),
                            [&](const IR::Parameter *, const StorageLocation *location) {
                                hasUses->add(failing->getPoints(LocationSet(location)));
                            });
    LOG3("FU Returning from " << parser->name.name << "[" << parser->id << "]");
    return false;
}

bool FindUninitialized::preorder(const IR::ParserState *state) {
    LOG3("FU Visiting state " << state->name.name);
    callContext = ProgramPoint(state);
    currentPoint = callContext;
    visit(&state->components, "components");
    if (state->selectExpression != nullptr) visitLeft(state->selectExpression, false);
    callContext = ProgramPoint();
    return false;
}

bool FindUninitialized::preorder(const IR::Function *function) {
    HeaderDefinitions *saved = nullptr;
    if (inVirtualImpl) {
        LOG3("Virtual method");
        callContext = ProgramPoint();
        unreachable = false;
        saved = headerDefs->clone();
    }
    LOG3("FU Visiting function " << function << " called by " << &callContext);
    ProgramPoint point(callContext, function);
    currentPoint = point;
    setParameters(function->type->parameters);
    const HeaderDefinitions *before = headerDefs->clone();
    HeaderDefinitions *saveReturns = returnHeaders;
    bool saveCollect = collectReturns;
    returnHeaders = nullptr;
    collectReturns = true;
    visit(function->body, "body");
    // The caller goes on from every return as from the end of the body.
    joinJumps(returnHeaders, before);
    returnHeaders = saveReturns;
    collectReturns = saveCollect;
    // Every path that returns leaves the definitions after the body unreachable.
    if (!function->type->returnType->is<IR::Type_Void>() &&
        !getCurrentDefinitions()->isUnreachable())
        ::P4::error(ErrorType::ERR_INSUFFICIENT,
                    "Function '%1%' does not return a value on all paths", function);
    currentPoint = ProgramPoint(point, nullptr);
    LOG3("Context after function " << &currentPoint);
    checkOutParameters(function, function->type->parameters, getCurrentDefinitions());
    // Validity changes inside an abstract method stay there.
    if (saved != nullptr) headerDefs = saved;
    return false;
}

// ---------------------------------------------------------------- driver

DoSimplifyDefUse::DoSimplifyDefUse(ReferenceMap *refMap, TypeMap *typeMap)
    : refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    setName("DoSimplifyDefUse");
}

Visitor::profile_t DoSimplifyDefUse::init_apply(const IR::Node *root) {
    storage = std::make_unique<StorageCache>();
    exitingControls = std::make_shared<ComputeWriteSet::ExitingControls>();
    return Transform::init_apply(root);
}

void DoSimplifyDefUse::end_apply() {
    storage.reset();
    exitingControls.reset();
}

const IR::Node *DoSimplifyDefUse::preorder(IR::P4Control *control) {
    prune();
    return process(control);
}

const IR::Node *DoSimplifyDefUse::preorder(IR::P4Parser *parser) {
    prune();
    return process(parser);
}

const IR::Node *DoSimplifyDefUse::preorder(IR::Function *function) {
    prune();
    // Analysed with the control or parser that declares the instance.
    if (findContext<IR::Declaration_Instance>() != nullptr) return function;
    return process(function);
}

const IR::Node *DoSimplifyDefUse::process(const IR::Node *node) {
    LOG5("ProcessDefUse of:" << std::endl << node);
    HasUses hasUses;
    const Visitor_Context *context = getContext();
    unsigned errors = 0;
    {
        ProgramPoint::Sharing sharing;
        // Each walk's tables go as soon as the next step no longer needs
        // them, and the definitions before the removal copies the code.
        AllDefinitions definitions(refMap, typeMap, storage.get());
        {
            ComputeWriteSet writes(&definitions, refMap, typeMap, exitingControls);
            node->apply(writes, context);
        }
        errors = ::P4::errorCount();
        FindUninitialized find(&definitions, refMap, typeMap, &hasUses,
                               new HeaderDefinitions(refMap, typeMap, &definitions));
        node->apply(find, context);
    }
    // A function that may not return stops the run before anything is removed.
    if (::P4::errorCount() > errors) return node;
    RemoveUnused remove(&hasUses, refMap, typeMap);
    return node->apply(remove, context);
}

}  // namespace P4

namespace P4 {

const IR::Node *SimplifyDefUse::Cloner::postorder(IR::EmptyStatement *statement) {
    return new IR::BlockStatement(statement->srcInfo);
}

const IR::Node *SimplifyDefUse::Cloner::postorder(IR::BlockStatement *block) {
    if (!block->components.empty()) return block;
    IR::Vector<IR::Annotation> annotations;
    annotations.push_back(new IR::Annotation(Util::SourceInfo(), IR::ID(IR::Annotation::hiddenAnnotation), IR::Vector<IR::Expression>(), false));
    auto *result = new IR::BlockStatement(block->srcInfo, annotations);
    LOG2("Cloning " << getOriginal()->id << " into " << result->id);
    return result;
}

SimplifyDefUse::SimplifyDefUse(TypeMap *typeMap, TypeChecking *typeChecking) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    refMap.setIsV1(QZMContext::inputIsP4_14());
    passes.push_back(new Cloner());
    if (typeChecking == nullptr) typeChecking = new TypeChecking(&refMap, typeMap, false);
    passes.push_back(new PassRepeated({typeChecking, new DoSimplifyDefUse(&refMap, typeMap)}));
    passes.push_back(new RemoveHidden());
    setName("SimplifyDefUse");
}

}  // namespace P4
