/*
 * Computes, for the points of a P4 program, which points may have written what a storage location
 * holds there. Declarations become trees of locations whose leaves have the writers. A visitor
 * carries one snapshot, from leaves to writers, through the statements and files it under program
 * points, stacks of call sites ending in a node. Snapshots and writer sets are layered over the
 * ones they were copied from, so whatever has been built upon must stay unchanged. Branches are
 * joined, loops and parser states repeated until nothing changes, and jumps leave their snapshot
 * for the construct they end.
 */
#include "frontends/p4/def_use.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "frontends/common/constantAsInt.h"
#include "frontends/p4/methodInstance.h"
#include "frontends/p4/parserCallGraph.h"
#include "frontends/p4/tableApply.h"
#include "frontends/p4/visitContext.h"
#include "frontends/p4/typeChecking/typeChecker.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

// A P4 identifier cannot contain a dollar sign, so these two names cannot clash with a field that
// the program declares.
const cstring StorageFactory::validFieldName = cstring("$valid");
const cstring StorageFactory::lastIndexFieldName = cstring("$last_index");
// join() recognizes this object by its address. An empty set built elsewhere, for instance by
// finish(), is a different object, so test for emptiness with isEmpty() and not by comparing
// pointers.
const LocationSet *LocationSet::empty = new LocationSet();
// Stands as the writer of storage that has no value yet: enterScope and variable declarations give
// it to uninitialized leaves, so a read that finds it among the writers may see an unset value.
const ProgramPoint ProgramPoint::beforeStart;

namespace {

// Newline, flush, then the log's indentation: the end of line of every
// debug text here.
void endLine(std::ostream &out) {
    out << std::endl;
    Log::Detail::OutputLogPrefix::indent(out);
}

// A strict order with null before any text, by content and not by address, so the order of fields
// is the same from run to run. Two nulls are equal: neither is less than the other.
bool nameLess(cstring a, cstring b) {
    if (a.isNull()) return !b.isNull();
    if (b.isNull()) return false;
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

// For base "s.h" and index 2 the result is "s.h[2]".
cstring indexedName(cstring base, size_t index) {
    return cstring(base + ("[" + std::to_string(index) + "]"));
}

cstring fieldName(cstring base, cstring field) { return cstring(base + "." + field); }

void printOrNull(std::ostream &out, const IHasDbPrint *object) {
    if (object)
        object->dbprint(out);
    else
        out << "<null>";
}

using FieldEntry = std::pair<cstring, const StorageLocation *>;

// Gives the first slot whose name is not less than the wanted one, which is where the name is or
// where it would have to be inserted. The caller must still compare the name, and the vector must
// be sorted by nameLess. Being a template, it returns a writable iterator for a mutable vector and
// a constant one otherwise.
template <class Vector>
auto findFieldSlot(Vector &fields, cstring name) {
    return std::lower_bound(fields.begin(), fields.end(), name,
                            [](const FieldEntry &e, cstring n) { return nameLess(e.first, n); });
}

}  // namespace

// ---------------------------------------------------------------- locations

StorageLocation::StorageLocation(const IR::Type *type, cstring name) : part(name), type(type) {
    // The base constructor runs before the bodies of the derived ones, so those can query the type
    // without testing it for null.
    INTERNAL_CHECK_NULL(type);
}

// Names are put together on demand from the chain of enclosing locations. A null part marks an
// element of a tuple or stack: below a root "h/c.h", field "opts" and its element 1 give
// "h/c.h.opts[1]". A root has no enclosing location and its part is the full name.
cstring StorageLocation::name() const {
    if (whole == nullptr) return part;
    return part.isNull() ? indexedName(whole->name(), index) : fieldName(whole->name(), part);
}

// Collects the leaves that lie outside headers, header unions included: the walk goes through
// structs, tuples and stacks and stops where a header begins.
LocationSet StorageLocation::removeHeaders() const {
    LocationSet result;
    removeHeaders(&result);
    return result;
}

// One set is handed down the whole walk, so a bit that is reached along two ways, as a union's bit
// is from its members, ends up in it once.
LocationSet StorageLocation::getValidBits() const {
    LocationSet result;
    addValidBits(&result);
    return result;
}

LocationSet StorageLocation::getLastIndexField() const {
    LocationSet result;
    addLastIndexField(&result);
    return result;
}

// A base location is a leaf, the unit that has writers. Tuples and structs qualify just when they
// have no fields, and they return early because their types are not in the list checked at the
// end. That list has to admit the types for which StorageFactory::createPart builds a leaf.
BaseLocation::BaseLocation(const IR::Type *type, cstring name) : StorageLocation(type, name) {
    if (const auto *tuple = type->to<IR::Type_Tuple>()) {
        INTERNAL_CHECK(tuple->components.empty(), "%1%: tuples with fields are not base locations",
                       type);
        return;
    }
    if (const auto *structLike = type->to<IR::Type_StructLike>()) {
        INTERNAL_CHECK(structLike->fields.empty(),
                       "%1%: structs with fields are not base locations", type);
        return;
    }
    INTERNAL_CHECK(type->is<IR::Type_Bits>() || type->is<IR::Type_Enum>() ||
                       type->is<IR::Type_Boolean>() || type->is<IR::Type_Var>() ||
                       type->is<IR::Type_Error>() || type->is<IR::Type_Varbits>() ||
                       type->is<IR::Type_Newtype>() || type->is<IR::Type_SerEnum>() ||
                       type->is<IR::Type_List>(),
                   "%1%: unexpected type", type);
}

// The walk does not enter headers, so a leaf it arrives at belongs to the result.
void BaseLocation::removeHeaders(LocationSet *result) const { result->add(this); }

void BaseLocation::dbprint(std::ostream &out) const {
    cstring typeText = type ? IR::dbp(type) : cstring();
    cstring text = name();
    out << (typeText.isNull() ? "<null>" : typeText.c_str()) << " "
        << (text.isNull() ? "<null>" : text.c_str());
}

// Of two fields with the same name the first one given wins: the stable sort keeps their order and
// unique keeps the first of a run. Fields b=1, a=2, b=3 become a=2, b=1. Entries added earlier by
// replaceField are dropped, as the whole map is replaced.
void WithFieldsLocation::setFields(FieldMap fields) {
    // Sorted once: inserting each field at its place moved half the fields
    // per field, which a header of many fields made quadratic.
    for (const auto &field : fields) INTERNAL_CHECK_NULL(field.second);
    auto less = [](const FieldEntry &a, const FieldEntry &b) { return nameLess(a.first, b.first); };
    std::stable_sort(fields.begin(), fields.end(), less);
    // unique compares neighbours, so it finds duplicates just because the sort has put equal names
    // side by side.
    auto same = [](const FieldEntry &a, const FieldEntry &b) { return a.first == b.first; };
    fields.erase(std::unique(fields.begin(), fields.end(), same), fields.end());
    fieldLocations = std::move(fields);
}

// Overwrites the entry of that name or inserts it at its sorted place, so that the binary search
// of findFieldSlot keeps working.
void WithFieldsLocation::replaceField(cstring name, const StorageLocation *field) {
    auto pos = findFieldSlot(fieldLocations, name);
    if (pos != fieldLocations.end() && pos->first == name)
        pos->second = field;
    else
        fieldLocations.insert(pos, {name, field});
}

const StorageLocation *WithFieldsLocation::getField(cstring name) const {
    auto pos = findFieldSlot(fieldLocations, name);
    if (pos != fieldLocations.end() && pos->first == name) return pos->second;
    return nullptr;
}

// Asking for a field that does not exist is an internal error here, whereas getField answers null.
void WithFieldsLocation::addField(cstring name, LocationSet *result) const {
    const StorageLocation *f = getField(name);
    INTERNAL_CHECK_NULL(f);
    result->add(f);
}

void WithFieldsLocation::removeHeaders(LocationSet *result) const {
    // Headers and header unions are struct-like as well, but just plain structs are entered; this
    // test is what leaves header fields out.
    if (!type->is<IR::Type_Struct>()) return;
    for (const auto &field : fieldLocations) field.second->removeHeaders(result);
}

void WithFieldsLocation::dbprint(std::ostream &out) const {
    for (const auto &field : fieldLocations) {
        printOrNull(out, field.second);
        out << " ";
    }
}

StructLocation::StructLocation(const IR::Type *type, cstring name)
    : WithFieldsLocation(type, name) {
    // Accepts structs, headers and header unions alike. Code that treats them differently has to
    // look at the type, as addValidBits does.
    INTERNAL_CHECK(type->is<IR::Type_StructLike>(), "%1%: unexpected type", type);
}

// A header gives its own bit, any other struct-like type the bits of what it contains. For a union
// u with members a and b the result is a's bit, u's bit and b's bit: u's is added through both
// members and kept once.
void StructLocation::addValidBits(LocationSet *result) const {
    if (type->is<IR::Type_Header>()) {
        addField(StorageFactory::validFieldName, result);
        // A union member also carries the union's bit: it starts defined too.
        if (const auto *unionBit = getField(fieldName(name(), StorageFactory::validFieldName)))
            result->add(unionBit);
        return;
    }
    // Leaves and nested containers answer for themselves, so headers are found at any depth of
    // structs.
    for (const auto &field : fieldLocations) field.second->addValidBits(result);
}

void StructLocation::addLastIndexField(LocationSet *result) const {
    for (const auto &field : fieldLocations) field.second->addLastIndexField(result);
}

IndexedLocation::IndexedLocation(const IR::Type *type, cstring name)
    : StorageLocation(type, name) {
    const auto *indexed = type->to<IR::Type_Indexed>();
    INTERNAL_CHECK(indexed != nullptr, "%1%: unexpected type", type);
    // The slots start out null and createElement fills them afterwards. The walks over the
    // elements dereference them, except dbprint, so a location is ready for use once its last
    // element is in.
    elements.resize(indexed->getSize(), nullptr);
}

// The index must be below the declared size; createPart counts up to that size when it fills a
// container.
void IndexedLocation::createElement(unsigned index, StorageLocation *element) {
    elements[index] = element;
    INTERNAL_CHECK_NULL(element);
}

// The index may come from a constant in the program, so it is checked here; one past the end stops
// the analysis with an internal error.
void IndexedLocation::addElement(unsigned index, LocationSet *result) const {
    INTERNAL_CHECK(index < elements.size(), "%1%: out of bounds index", index);
    result->add(elements[index]);
}

void IndexedLocation::removeHeaders(LocationSet *result) const {
    for (const auto *element : elements) element->removeHeaders(result);
}

void IndexedLocation::dbprint(std::ostream &out) const {
    for (const auto *element : elements) {
        printOrNull(out, element);
        out << " ";
    }
}

void ArrayLocation::addValidBits(LocationSet *result) const {
    for (const auto *element : elements) element->addValidBits(result);
}

// A stack answers with its own index and does not descend into its elements.
void ArrayLocation::addLastIndexField(LocationSet *result) const { result->add(lastIndexField); }

// ---------------------------------------------------------------- factory

StorageFactory::~StorageFactory() {
    // Locations die with the factory that made them. Location sets and definitions hold plain
    // pointers to them, so these must not be used after the factory is gone.
    for (auto *location : createdLocations) delete location;
}

// A root has no enclosing location, which is what makes name() return the given name unchanged.
StorageLocation *StorageFactory::create(const IR::Type *type, cstring name) const {
    return createPart(type, nullptr, name, 0);
}

// Builds the tree from the top down: a container is made first so that its parts can point to it,
// is then filled, and gets as leafCount the sum over its parts. The result is null for a type that
// has no storage here, and callers have to expect that for a declaration.
StorageLocation *StorageFactory::createPart(const IR::Type *type, const StorageLocation *whole,
                                            cstring field, size_t index) const {
    // A generic struct or header at its type arguments (still Pair<T> in a
    // generic control) has the fields of its substituted type.
    if (const auto *specialized = type->to<IR::Type_SpecializedCanonical>())
        type = specialized->substituted;
    // These become single leaves. A newtype or a serializable enumeration is not opened up into
    // its underlying type.
    if (type->is<IR::Type_Bits>() || type->is<IR::Type_Boolean>() ||
        type->is<IR::Type_Varbits>() || type->is<IR::Type_Enum>() ||
        type->is<IR::Type_SerEnum>() || type->is<IR::Type_Error>() || type->is<IR::Type_Var>() ||
        type->is<IR::Type_Newtype>())
        return constructPart<BaseLocation>(type, whole, field, index);

    if (const auto *list = type->to<IR::Type_BaseList>()) {
        // An empty list is made a leaf: as a container without elements it would have nothing that
        // definitions could be recorded for.
        if (list->getSize() == 0) return constructPart<BaseLocation>(type, whole, field, index);
        auto *result = constructPart<TupleLocation>(type, whole, field, index);
        // Reset before summing, so that the count is exactly that of the elements.
        result->leafCount = 0;
        for (size_t i = 0; i < list->components.size(); i++) {
            auto *element = createPart(list->components.at(i), result, cstring(), i);
            result->createElement(i, element);
            result->leafCount += element->leafCount;
        }
        return result;
    }

    if (const auto *structLike = type->to<IR::Type_StructLike>()) {
        // Applies to structs alone: a header without fields still has a validity bit and so stays
        // a container.
        if (type->is<IR::Type_Struct>() && structLike->fields.empty())
            return constructPart<BaseLocation>(type, whole, field, index);
        auto *result = constructPart<StructLocation>(type, whole, field, index);
        WithFieldsLocation::FieldMap fields;
        // One more than the declared fields leaves room for a header's validity bit.
        fields.reserve(structLike->fields.size() + 1);
        // This bit is made below the union but is not put among the union's own fields. It is
        // reached through the members, which is why LocationSet::getField and addValidBits treat
        // unions apart.
        StorageLocation *unionValid = nullptr;
        if (type->is<IR::Type_HeaderUnion>())
            unionValid = createPart(IR::Type_Boolean::get(), result, validFieldName, 0);
        for (const auto *member : structLike->fields) {
            auto *child = createPart(member->type, result, member->name.name, 0);
            if (unionValid != nullptr) {
                // The members of a union must be headers; checkedTo and the check after it stop on
                // anything else.
                auto *header = child ? child->checkedTo<StructLocation>() : nullptr;
                INTERNAL_CHECK_NULL(header);
                // Each member also carries the union's bit, under a key that
                // cannot clash with its own "$valid".
                header->replaceField(fieldName(header->name(), validFieldName), unionValid);
            }
            fields.emplace_back(member->name.name, child);
        }
        if (type->is<IR::Type_Header>())
            fields.emplace_back(validFieldName,
                                createPart(IR::Type_Boolean::get(), result, validFieldName, 0));
        // Must come before the count, which reads the finished map. If this header is a member of
        // a union, the union's bit is added after this call returns, so replacing the map here
        // does not lose it.
        result->setFields(std::move(fields));
        result->leafCount = 0;
        for (const auto &entry : result->fields()) result->leafCount += entry.second->leafCount;
        return result;
    }

    if (const auto *array = type->to<IR::Type_Array>()) {
        auto *result = constructPart<ArrayLocation>(type, whole, field, index);
        result->leafCount = 0;
        for (size_t i = 0; i < array->getSize(); i++) {
            auto *element = createPart(array->elementType, result, cstring(), i);
            result->createElement(i, element);
            result->leafCount += element->leafCount;
        }
        // Kept beside the elements and not among them, so a walk to the leaves of a stack does not
        // meet it. Code that defines a stack has to define this field separately, as enterScope
        // does.
        result->lastIndexField =
            createPart(IR::Type_Bits::get(32, false), result, lastIndexFieldName, 0);
        return result;
    }
    // Reached for types with no storage to track; StorageMap::add passes the null on without
    // recording it.
    return nullptr;
}

// ---------------------------------------------------------------- storage map

StorageLocation *StorageCache::get(const IR::Type *type, cstring name, size_t nth) {
    // The trees for one type and name are numbered. Missing ones are built up to the wanted
    // number: with one tree present and nth = 2, two more are made and the third is returned.
    // Asking again for the same number gives the same tree, so maps that share a cache share their
    // locations.
    auto &built = trees[{type, name}];
    while (built.size() <= nth) built.push_back(factory.create(type, name));
    return built[nth];
}

StorageMap::StorageMap(ReferenceMap *refMap, TypeMap *typeMap, StorageCache *cache)
    : cache(cache), refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
}

// Makes the storage of a declaration and records it. Null means that the declaration has no type
// or that its type has no storage; in neither case is an entry made, so getStorage also answers
// null afterwards.
StorageLocation *StorageMap::add(const IR::IDeclaration *decl) {
    INTERNAL_CHECK_NULL(decl);
    const IR::Type *type = typeMap->getType(decl->getNode(), true);
    if (type == nullptr) return nullptr;  // errors were reported already
    // Combines the declared and the external name: a variable t known outside as "c.t" gets
    // "t/c.t".
    cstring name = cstring(decl->getName().name + "/" + decl->externalName());
    // The counter starts at zero for a new type and name. Two declarations that agree in both ask
    // for trees 0 and 1 and so do not share storage within this map.
    StorageLocation *result = cache != nullptr ? cache->get(type, name, taken[{type, name}]++)
                                               : factory.create(type, name);
    if (result != nullptr) storage[decl] = result;
    return result;
}

const StorageLocation *StorageMap::getStorage(const IR::IDeclaration *decl) const {
    INTERNAL_CHECK_NULL(decl);
    auto it = storage.find(decl);
    return it == storage.end() ? nullptr : it->second;
}

void StorageMap::dbprint(std::ostream &out) const {
    for (const auto &entry : storage) {
        printOrNull(out, entry.first ? entry.first->getNode() : nullptr);
        out << ": ";
        printOrNull(out, entry.second);
        endLine(out);
    }
}

// ---------------------------------------------------------------- location sets

LocationSet::LocationSet(const StorageLocation *location) {
    INTERNAL_CHECK_NULL(location);
    locations.push_back(location);
}

// The set of a single location is made on first use and kept on the location. Later calls return
// the same pointer, so the set must not be changed, and equal pointers can be used as a quick test
// for equal sets.
const LocationSet *LocationSet::of(const StorageLocation *location) {
    INTERNAL_CHECK_NULL(location);
    if (location->alone == nullptr) location->alone = new LocationSet(location);
    return location->alone;
}

// Turns a locally built set into one that can be handed out. A single location is replaced by its
// shared set; otherwise the contents are moved to a new object, so the local set must not be used
// again. An empty one also becomes a new object.
const LocationSet *LocationSet::finish(LocationSet *built) {
    if (built->locations.size() == 1) return of(built->locations.front());
    return new LocationSet(std::move(*built));
}

// The index is either empty or holds exactly the listed locations. While it is empty the set is
// small and is searched from front to back.
bool LocationSet::contains(const StorageLocation *location) const {
    if (!index.empty()) return index.count(location) != 0;
    return std::find(locations.begin(), locations.end(), location) != locations.end();
}

// Duplicates are dropped and the order of first insertion is kept in the list, which makes
// iteration independent of hashing.
void LocationSet::add(const StorageLocation *location) {
    INTERNAL_CHECK_NULL(location);
    if (contains(location)) return;
    locations.push_back(location);
    if (!index.empty()) {
        index.insert(location);
    } else if (locations.size() > indexFrom) {
        // Crossing the threshold puts all locations so far into the index, the new one included;
        // from then on both are extended together.
        index.insert(locations.begin(), locations.end());
    }
}

// May return one of its operands itself, so a result must not be modified. Otherwise the locations
// of this set come first: {a, b} joined with {b, c} is {a, b, c}.
const LocationSet *LocationSet::join(const LocationSet *other) const {
    INTERNAL_CHECK_NULL(other);
    if (this == LocationSet::empty || other == this) return other;
    if (other == LocationSet::empty) return this;
    auto *result = new LocationSet(*this);
    for (const auto *location : other->locations) result->add(location);
    return result;
}

// Compares the locations as they stand. A header and one of its fields do not overlap unless both
// sets are canonicalized to leaves first.
bool LocationSet::overlaps(const LocationSet *other) const {
    for (const auto *location : locations)
        if (other->contains(location)) return true;
    return false;
}

// The order of insertion counts, since the lists are compared position by position.
bool LocationSet::operator==(const LocationSet &other) const {
    if (locations.size() != other.locations.size()) return false;
    return std::equal(locations.begin(), locations.end(), other.locations.begin());
}

// Selects a field in all locations of the set at once. A stack answers for its elements, because
// which one is meant is not known. Locations that are neither struct-like nor a stack contribute
// nothing.
const LocationSet *LocationSet::getField(cstring field) const {
    LocationSet result;
    // A union has no validity of its own: its members' stand for it, also
    // when the union is an element of a stack indexed at run time.
    auto addField = [&](const StructLocation *strct) {
        if (field == StorageFactory::validFieldName && strct->type->is<IR::Type_HeaderUnion>()) {
            for (const auto &member : strct->fields())
                member.second->checkedTo<StructLocation>()->addField(field, &result);
        } else {
            strct->addField(field, &result);
        }
    };
    for (const auto *location : locations) {
        if (const auto *strct = location->to<StructLocation>()) {
            addField(strct);
        } else if (const auto *array = location->to<ArrayLocation>()) {
            // The position that next and last refer to depends on the run, so they stand for the
            // elements in general. The constants come from the IR class, and any other name is
            // taken as a field of the elements.
            if (field == IR::Type_Array::next || field == IR::Type_Array::last) {
                for (const auto *element : array->getElements()) result.add(element);
            } else {
                for (const auto *element : array->getElements())
                    addField(element->checkedTo<StructLocation>());
            }
        }
    }
    return finish(&result);
}

const LocationSet *LocationSet::getValidField() const {
    return getField(StorageFactory::validFieldName);
}

// Gives the bits of the unions that the headers of this set belong to. createPart stored such a
// bit under the member's full name plus ".$valid"; a header outside a union lacks that key and
// adds nothing.
const LocationSet *LocationSet::getUnionValidFields() const {
    LocationSet result;
    for (const auto *location : locations) {
        const auto *header = location->to<StructLocation>();
        if (header == nullptr || !header->type->is<IR::Type_Header>()) continue;
        if (const auto *bit =
                header->getField(fieldName(header->name(), StorageFactory::validFieldName)))
            result.add(bit);
    }
    return finish(&result);
}

// Requires tuples or stacks: checkedTo stops on other locations, and addElement stops on an index
// past the end.
const LocationSet *LocationSet::getIndex(unsigned index) const {
    LocationSet result;
    for (const auto *location : locations) {
        const auto *indexed = location->checkedTo<IndexedLocation>();
        indexed->addElement(index, &result);
    }
    return finish(&result);
}

// Used for an index that is not a constant: any element may be the one meant.
const LocationSet *LocationSet::allElements() const {
    LocationSet result;
    for (const auto *location : locations) {
        const auto *array = location->checkedTo<ArrayLocation>();
        for (const auto *element : array->getElements()) result.add(element);
    }
    return finish(&result);
}

const LocationSet *LocationSet::getArrayLastIndex() const {
    LocationSet result;
    for (const auto *location : locations)
        if (const auto *array = location->to<ArrayLocation>()) result.add(array->lastIndexField);
    return finish(&result);
}

// Replaces a location by its leaves, depth first. Adding through add() matters, since the bit of a
// union hangs below several members and would otherwise be listed repeatedly.
void LocationSet::addCanonical(const StorageLocation *location) {
    if (location->is<BaseLocation>()) {
        add(location);
    } else if (const auto *withFields = location->to<WithFieldsLocation>()) {
        for (const auto &field : withFields->fields()) addCanonical(field.second);
    } else if (const auto *indexed = location->to<IndexedLocation>()) {
        for (const auto *element : indexed->getElements()) addCanonical(element);
    } else {
        INTERNAL_BUG("unexpected location");
    }
}

const LocationSet *LocationSet::canonicalize() const {
    LocationSet result;
    for (const auto *location : locations) result.addCanonical(location);
    return finish(&result);
}

// Locations are pushed in reverse so that the first one lies on top. For {s, c}, where s has the
// fields a and b, the stack is c, s; opening s gives c, b, a, and the walk yields a, b, c.
LocationSet::canonical_iterator::canonical_iterator(const LocationSet &set) {
    for (auto it = set.locations.rbegin(); it != set.locations.rend(); ++it) stack.push_back(*it);
    unwrap();
}

// Restores the rule that the top of the stack is a leaf or the stack is empty. A container without
// parts is taken off and yields nothing. Unlike addCanonical this does not drop duplicates: a
// union's bit is met once for every member visited.
void LocationSet::canonical_iterator::unwrap() {
    while (!stack.empty()) {
        const StorageLocation *top = stack.back();
        if (top->is<BaseLocation>()) return;
        stack.pop_back();
        if (const auto *withFields = top->to<WithFieldsLocation>()) {
            const auto &fields = withFields->fields();
            for (auto it = fields.rbegin(); it != fields.rend(); ++it) stack.push_back(it->second);
        } else if (const auto *indexed = top->to<IndexedLocation>()) {
            const auto &elements = indexed->getElements();
            for (auto it = elements.rbegin(); it != elements.rend(); ++it) stack.push_back(*it);
        } else {
            INTERNAL_BUG("unexpected location");
        }
    }
}

// Valid while the stack is not empty; unwrap has then left a leaf on top, so the conversion
// succeeds.
const BaseLocation *LocationSet::canonical_iterator::operator*() const {
    return stack.back()->to<BaseLocation>();
}

LocationSet::canonical_iterator &LocationSet::canonical_iterator::operator++() {
    stack.pop_back();
    unwrap();
    return *this;
}

void LocationSet::dbprint(std::ostream &out) const {
    if (locations.empty()) {
        out << "LocationSet::empty";
        return;
    }
    for (const auto *location : locations) {
        location->dbprint(out);
        out << " ";
    }
}

// ---------------------------------------------------------------- hashes

uint64_t DefUse::mix(uint64_t h, uint64_t x) {
    // Folds x into the hash h so that the order of folding counts: a stack a, b is meant to hash
    // apart from b, a. The arithmetic is unsigned, so overflow wraps around.
    constexpr uint64_t M = 0x9fb21c651e98df25ULL;
    // Both rotation counts used lie between 1 and 63, so neither shift reaches the full width of
    // 64, which C++ leaves undefined.
    auto rotl = [](uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
    uint64_t t = (rotl(h, 49) ^ rotl(h, 24) ^ h) * M;
    t = t ^ ((t >> 35) + x);
    t = t * M;
    return t ^ (t >> 28);
}

// ---------------------------------------------------------------- program points

struct ProgramPoint::Sharing::Table {
    // Finds the frame for a parent and a node, so that equal stacks built while the table is in
    // place become the same frame and compare by pointer.
    absl::flat_hash_map<std::pair<const Frame *, const IR::Node *>, const Frame *> frames;
};

namespace {
// Null while no Sharing object exists; frames are then made anew each time. This is one variable
// for the whole process and not one per thread.
ProgramPoint::Sharing::Table *sharedFrames = nullptr;
}  // namespace

// Sharing scopes nest: the table in use before is remembered and returns when this object ends.
// They must therefore end in the reverse order of their creation.
ProgramPoint::Sharing::Sharing() : table(new Table()), previous(sharedFrames) {
    sharedFrames = table;
}

// Just the table goes away. The frames are not deleted with it, so points made inside the scope
// remain usable; they no longer share frames with points made later, and operator== then compares
// the nodes.
ProgramPoint::Sharing::~Sharing() {
    sharedFrames = previous;
    delete table;
}

// Gives the frame for a node on top of a parent stack, reusing one from the sharing table if there
// is one. A frame is not changed once built, so that many points can stand on it. The node may be
// null, which marks the end of a function.
const ProgramPoint::Frame *ProgramPoint::frame(const Frame *parent, const IR::Node *node) {
    const Frame **slot = nullptr;
    if (sharedFrames != nullptr) {
        auto [it, inserted] = sharedFrames->frames.try_emplace({parent, node}, nullptr);
        if (!inserted) return it->second;
        // A pointer into the flat hash map is good until the next insertion may move its entries.
        // Nothing is inserted between here and the store through it below.
        slot = &it->second;
    }
    // The hash of the whole stack, folded the same way from the outermost entry.
    size_t below = parent == nullptr ? 0 : parent->hash;
    // The hash rests on the node's address and so differs from run to run; nothing that has to be
    // repeatable may depend on it.
    auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
    // The outermost entry has depth 1, and operator== uses the depths to walk two stacks in step.
    size_t depth = parent == nullptr ? 1 : parent->depth + 1;
    auto *result = new Frame{parent, node, DefUse::mix(below, address), depth};
    if (slot != nullptr) *slot = result;
    return result;
}

// A point of a single node must have one. The constructor with a context takes null as well, which
// preorder of a function uses for the point after its end.
ProgramPoint::ProgramPoint(const IR::Node *node) {
    INTERNAL_CHECK_NULL(node);
    top = frame(nullptr, node);
}

ProgramPoint::ProgramPoint(const ProgramPoint &context, const IR::Node *node)
    : top(frame(context.top, node)) {}

void ProgramPoint::assign(const ProgramPoint &context, const IR::Node *node) {
    top = frame(context.top, node);
}

// The same frame means the same stack, and a different hash or depth means a different one.
// Otherwise the nodes are compared from the top down to the first frame both share, so that equal
// stacks made without sharing are still equal.
bool ProgramPoint::operator==(const ProgramPoint &other) const {
    if (top == other.top) return true;
    if (hash() != other.hash() || depth() != other.depth()) return false;
    // Equal depths reach the common frame, or the start, together.
    for (const Frame *a = top, *b = other.top; a != b; a = a->parent, b = b->parent)
        if (a->node != b->node) return false;
    return true;
}

void ProgramPoint::dbprint(std::ostream &out) const {
    if (top == nullptr) {
        out << "<BeforeStart>";
        return;
    }
    // Frames lead from the innermost entry outwards; the stack is collected and reversed to print
    // the outermost first.
    std::vector<const IR::Node *> stack;
    for (const Frame *f = top; f != nullptr; f = f->parent) stack.push_back(f->node);
    std::reverse(stack.begin(), stack.end());
    bool first = true;
    for (const auto *node : stack) {
        if (!first) out << "//";
        first = false;
        if (node == nullptr) {
            out << "After end";
        } else {
            cstring text = IR::dbp(node);
            out << (text.isNull() ? "<null>" : text.c_str());
        }
    }
    const IR::Node *lastNode = top->node;
    if (lastNode != nullptr &&
        (lastNode->is<IR::BaseAssignmentStatement>() || lastNode->is<IR::MethodCallStatement>())) {
        out << "[[";
        lastNode->dbprint(out);
        out << "]]";
    }
}

size_t ProgramPoints::Set::count(const ProgramPoint &point) const {
    if (!index.empty()) return index.count(point);
    return std::find(items.begin(), items.end(), point) != items.end() ? 1 : 0;
}

// The point must not be in the set yet: the list is extended without looking, and a second copy
// would spoil the size. Crossing the threshold moves the whole list into the index at once.
void ProgramPoints::Set::insertNew(const ProgramPoint &point) {
    items.push_back(point);
    if (!index.empty()) {
        index.insert(point);
    } else if (items.size() > indexFrom) {
        index.insert(items.begin(), items.end());
    }
}

// A point belongs to the set if any layer has it, from this one down to the bottom.
bool ProgramPoints::contains(const ProgramPoint &point) const {
    for (const auto *layer = this; layer != nullptr; layer = layer->base)
        if (layer->points.count(point)) return true;
    return false;
}

// Puts a new point into the top layer and leaves the bases alone, as other sets may stand on them.
// Since the lower layers are searched first, a point lies in one layer of a chain, and total can
// count without looking at them.
bool ProgramPoints::insert(const ProgramPoint &point) {
    if (contains(point)) return false;
    points.insertNew(point);
    total++;
    return true;
}

// Takes in the next layer while this one is at least as large, which limits the layers a search
// goes through. With sizes 3 over 2 over 10, the 2 are taken in, and the resulting 5 stay above
// the 10. The absorbed layer itself is untouched, and total stays right because the set of points
// does not change.
void ProgramPoints::absorbBases() {
    while (base != nullptr && points.size() >= base->points.size()) {
        for (const auto &point : base->points)
            if (!points.count(point)) points.insertNew(point);
        base = base->base;
    }
}

// Changes this set in place, so it is for sets still under construction. Sets that others already
// point to are combined with merge.
void ProgramPoints::add(const ProgramPoints *from) {
    from->forEach([this](const ProgramPoint &point) { insert(point); });
    absorbBases();
}

// Changes neither operand. The smaller set is searched for points the larger lacks: {a, b, c, d}
// and {c, e} give a layer {e} over the first, of size 5. If nothing is missing the larger set
// itself is returned, so that callers can see by its pointer that nothing was added.
const ProgramPoints *ProgramPoints::merge(const ProgramPoints *with) const {
    if (with == this) return this;
    const ProgramPoints *big = this, *small = with;
    if (with->size() > size()) std::swap(big, small);
    // A layer that big is built over holds only points of big, and so do
    // the layers below it: the walk over small stops there.
    absl::InlinedVector<const ProgramPoints *, 16> bigLayers;
    for (const auto *layer = big; layer != nullptr; layer = layer->base) bigLayers.push_back(layer);
    ProgramPoints *result = nullptr;
    for (const auto *layer = small; layer != nullptr; layer = layer->base) {
        if (std::find(bigLayers.begin(), bigLayers.end(), layer) != bigLayers.end()) break;
        for (const auto &point : layer->points) {
            // The new layer is made when the first missing point turns up. From then on insert()
            // does the test for duplicates itself.
            if (result == nullptr) {
                if (big->contains(point)) continue;
                result = new ProgramPoints();
                result->base = big;
                result->total = big->total;
            }
            result->insert(point);
        }
    }
    if (result == nullptr) return big;
    result->absorbBases();
    return result;
}

// Sets hold no duplicates, so with equal sizes it is enough that one contains the other. forEach
// has no early end; after the first miss the flag skips the remaining searches.
bool ProgramPoints::operator==(const ProgramPoints &other) const {
    if (size() != other.size()) return false;
    bool equal = true;
    forEach([&](const ProgramPoint &point) {
        if (equal && !other.contains(point)) equal = false;
    });
    return equal;
}

void ProgramPoints::dbprint(std::ostream &out) const {
    out << "{";
    forEach([&](const ProgramPoint &point) {
        point.dbprint(out);
        out << " ";
    });
    out << "}";
}

// ---------------------------------------------------------------- definitions

Definitions::Definitions(const Definitions &other)
    : base(other.definitions.empty() ? other.base : &other),
      total(other.total),
      unreachable(other.unreachable),
      parent(&other),
      parentVersion(other.version()) {
    // A copy is an empty layer over its source, or over the source's base when the source has no
    // entries of its own, so that empty layers do not pile up. Marking that base makes set()
    // refuse later changes to it, which would show through in the copy. The parent and its version
    // are kept for coversExcept.
    if (base != nullptr) base->shared = true;
}

// Notes which snapshots this join holds the writers of, so that a later join with something
// derived from them can find a short way. A snapshot is stored with its version, and the entry
// counts just as long as that version is current.
void Definitions::addCovered(const Definitions *first, const Definitions *second) {
    // Few are kept: the sides themselves first, since they are what the
    // next join meets, then what they covered.
    constexpr size_t limit = 8;
    auto add = [&](const Definitions *snapshot, size_t version) {
        if (covered.size() >= limit) return;
        for (const auto &entry : covered)
            if (entry.snapshot == snapshot) return;
        covered.push_back({snapshot, version});
    };
    add(first, first->version());
    add(second, second->version());
    // What a side covered is covered by this join too, provided the side has not changed since its
    // own list was made.
    for (const auto *side : {first, second})
        if (side->coveredAt == side->version())
            for (const auto &entry : side->covered) add(entry.snapshot, entry.version);
    // Set last, after the join has made its changes: the list holds while this snapshot's version
    // still equals this value.
    coveredAt = version();
}

// Lists this snapshot and the ones it was copied from, nearest first. The walk stops at a parent
// that was changed after the copy, since the list of changed leaves would then no longer account
// for the difference. It also stops at the limit, so the result has between one and limit entries.
absl::InlinedVector<const Definitions *, 16> Definitions::copies(int limit) const {
    absl::InlinedVector<const Definitions *, 16> result;
    const Definitions *node = this;
    while (true) {
        result.push_back(node);
        const Definitions *up = node->parent;
        if (up == nullptr || up->version() != node->parentVersion ||
            static_cast<int>(result.size()) >= limit)
            return result;
        node = up;
    }
}

// For copies A and B of S, where A changed x and B changed y, the lists are A, S and B, S. They
// meet at S, so the leaves are x and y, and outside those A holds B's writers. False means that no
// such way was found, which does not prove a difference, and leaves is then unchanged.
bool Definitions::coversExcept(const Definitions *other,
                               std::vector<const BaseLocation *> *leaves) const {
    // Each copy differs from its parent in the leaves it changed, and a
    // join holds every writer of the snapshots it covers. So this snapshot
    // holds every writer of `other` outside the leaves changed on the way
    // from a copy of this one, through a snapshot it covers and that one's
    // copies, to a copy of `other`; a copy both share is the plainest way.
    constexpr int limit = 64;
    auto mine = copies(limit);
    auto theirs = other->copies(limit);
    absl::flat_hash_map<const Definitions *, size_t> theirIndex;
    for (size_t i = 0; i < theirs.size(); i++) theirIndex.emplace(theirs[i], i);
    std::unordered_set<const BaseLocation *> seen;
    // Gathers the changes of the nodes before the meeting point. The node at end is left out,
    // because its own changes are common to both sides. A leaf changed on several stretches is
    // added once.
    auto collect = [&](const auto &nodes, size_t end) {
        for (size_t i = 0; i < end; i++)
            for (const auto *leaf : nodes[i]->changed)
                if (seen.insert(leaf).second) leaves->push_back(leaf);
    };
    for (size_t i = 0; i < mine.size(); i++) {
        const Definitions *copy = mine[i];
        auto shared = theirIndex.find(copy);
        if (shared != theirIndex.end()) {
            collect(mine, i);
            collect(theirs, shared->second);
            return true;
        }
        // A list of covered snapshots made before the latest change of this copy says nothing
        // about its present state, so it is passed over.
        if (copy->coveredAt != copy->version()) continue;
        for (const auto &entry : copy->covered) {
            // Likewise a snapshot changed after the join took it in is no longer known to be
            // covered.
            if (entry.version != entry.snapshot->version()) continue;
            auto path = entry.snapshot->copies(limit);
            for (size_t j = 0; j < path.size(); j++) {
                auto met = theirIndex.find(path[j]);
                if (met == theirIndex.end()) continue;
                collect(mine, i);
                collect(path, j);
                collect(theirs, met->second);
                return true;
            }
        }
    }
    return false;
}

// Changes one leaf in this layer, and null removes its writers. Where a base exists the null is
// stored, because it has to hide the entry below; without a base the entry is simply erased. The
// total goes up for a new leaf, down for a removed one, and stays for a replaced one.
void Definitions::set(const BaseLocation *leaf, const ProgramPoints *points) {
    INTERNAL_CHECK(!shared, "changing definitions that others are built on");
    bool had = getDefinition(leaf) != nullptr;
    changed.push_back(leaf);
    if (points == nullptr && base == nullptr) {
        auto it = definitions.find(leaf);
        if (it != definitions.end()) definitions.erase(it);
    } else {
        definitions[leaf] = points;
    }
    total = total + (points != nullptr ? 1 : 0) - (had ? 1 : 0);
}

// Folds lower layers into this one while it is at least as large. With x:P, y:null over y:Q, z:R,
// just z is taken in, since the null for y counts as an entry. No base remains, so y is dropped
// and x:P, z:R are left.
void Definitions::absorbBases() {
    while (base != nullptr && definitions.size() >= base->definitions.size()) {
        // hvec_map's emplace replaces: the newer writers must stay.
        for (const auto &entry : base->definitions)
            if (definitions.count(entry.first) == 0) definitions.emplace(entry.first, entry.second);
        base = base->base;
    }
    if (base != nullptr) return;
    // Nothing below to hide any more.
    for (auto it = definitions.begin(); it != definitions.end();) {
        if (it->second == nullptr)
            it = definitions.erase(it);
        else
            ++it;
    }
}

// Calls f once for every leaf that has writers, with the entry of the uppermost layer that
// mentions it. A stored null also enters seen, so that it hides older writers below without being
// reported. A snapshot of a single layer needs no such record.
template <class F>
void Definitions::forEach(F f) const {
    std::unordered_set<const BaseLocation *> seen;
    for (const auto *layer = this; layer != nullptr; layer = layer->base)
        for (const auto &entry : layer->definitions)
            if ((layer->base == nullptr && layer == this) || seen.insert(entry.first).second)
                if (entry.second != nullptr) f(entry.first, entry.second);
}

namespace {

/// Calls f(leaf) once for every leaf whose writers may differ between two
/// snapshots: the leaves of their layers above the first layer they share.
template <class Layers, class F>
void forEachDiffering(const Layers &mine, const Layers &theirs, F f) {
    // Below the first shared layer both chains are the same, so differences can come just from the
    // layers above it. For A over S and B over S the entries of B and then A are visited; without
    // a shared layer both chains are visited whole.
    auto common = std::find_first_of(mine.begin(), mine.end(), theirs.begin(), theirs.end());
    auto stop = common == mine.end() ? theirs.end()
                                     : std::find(theirs.begin(), theirs.end(), *common);
    std::unordered_set<const BaseLocation *> seen;
    auto visit = [&](auto begin, auto end) {
        for (auto layer = begin; layer != end; ++layer)
            for (const auto &entry : (*layer)->entries())
                if (seen.insert(entry.first).second) f(entry.first);
    };
    visit(theirs.begin(), stop);
    visit(mine.begin(), common);
}

}  // namespace

void Definitions::setDefinition(const LocationSet &locations, const ProgramPoints *points) {
    INTERNAL_CHECK_NULL(points);
    if (definitions.empty()) {
        // A write of a whole stack or header fills a new layer at once: a
        // map made for it is not rebuilt again and again as it grows.
        size_t expected = 0;
        for (const auto *location : locations) expected += location->leaves();
        if (expected > 16) definitions = Map(expected);
    }
    // The leaves of one write all get the same pointer. getPoints and joinDefinitions rely on this
    // sharing to handle them as a group instead of copying or merging a set per leaf.
    for (const auto *leaf : locations.canonical()) set(leaf, points);
}

void Definitions::setDefinition(const StorageLocation *location, const ProgramPoints *points) {
    INTERNAL_CHECK_NULL(location);
    setDefinition(LocationSet(location), points);
}

// The uppermost layer that mentions the leaf decides, even with a stored null, which means that
// its writers were removed. The result is thus null for a removed leaf as well as for an unknown
// one.
const ProgramPoints *Definitions::getDefinition(const BaseLocation *location) const {
    for (const auto *layer = this; layer != nullptr; layer = layer->base) {
        auto it = layer->definitions.find(location);
        if (it != layer->definitions.end()) return it->second;
    }
    return nullptr;
}

// With leaves a and b written by the shared set P and c by Q, the loop keeps P for a and b and
// makes a copy of P at c to which Q is added. The result may be a set owned by the definitions and
// must not be changed.
const ProgramPoints *Definitions::getPoints(const LocationSet &locations) const {
    // Leaves written together share one set: while every leaf has the same
    // writers, that shared set is the answer, and copying it per read would
    // cost as much as all the writers it holds.
    const ProgramPoints *single = nullptr;
    ProgramPoints *result = nullptr;
    for (const auto *leaf : locations.canonical()) {
        const ProgramPoints *points = getDefinition(leaf);
        // A leaf has to be given writers before it can be read, if just the point before the
        // start. enterScope and the declaration of a variable take care of that.
        INTERNAL_CHECK(points != nullptr, "no definitions found for %1%", leaf);
        if (result == nullptr) {
            if (single == nullptr || single == points) {
                single = points;
                continue;
            }
            // The shared set is copied before anything is added, as other leaves and snapshots
            // still use it.
            result = new ProgramPoints(*single);
        }
        result->add(points);
    }
    if (result != nullptr) return result;
    // A set of locations without leaves was written by nothing: the answer is an empty set and not
    // null.
    return single != nullptr ? single : new ProgramPoints();
}

// Returns a new snapshot in which this point is the one writer of the given leaves, replacing
// those they had. The other leaves are seen through the layer below. The receiver keeps its
// contents and from now on must not be changed.
Definitions *Definitions::writes(ProgramPoint point, const LocationSet &locations) const {
    auto *result = new Definitions(*this);
    const auto *points = new ProgramPoints(point);
    result->setDefinition(locations, points);
    result->absorbBases();
    return result;
}

void Definitions::removeLocation(const StorageLocation *location) {
    INTERNAL_CHECK_NULL(location);
    LocationSet set(location);
    // Leaves without writers are skipped, which avoids storing nulls that hide nothing.
    for (const auto *leaf : set.canonical())
        if (getDefinition(leaf) != nullptr) this->set(leaf, nullptr);
    absorbBases();
}

absl::InlinedVector<const Definitions *, 16> Definitions::layers() const {
    absl::InlinedVector<const Definitions *, 16> result;
    for (const auto *layer = this; layer != nullptr; layer = layer->base) result.push_back(layer);
    return result;
}

// Merges what holds on two paths into a new snapshot. A leaf written by p on one path and by q on
// the other has both as writers; one known on a single path keeps what it has there. Neither
// operand is changed, but the result may be layered over either.
Definitions *Definitions::joinDefinitions(const Definitions *other) const {
    // Joining into a state not reached before (a parser state's first
    // predecessor) takes the other side as it is.
    auto isEmpty = [](const Definitions *d) { return d->total == 0 && d->base == nullptr; };
    // What follows a jump (a branch that ends in return or exit) reaches
    // the join along no path: the other side is all that arrives.
    if (!isEmpty(this) && !isEmpty(other) && unreachable != other->unreachable)
        return new Definitions(unreachable ? *other : *this);
    const Definitions *over = isEmpty(this) ? other : this;
    // The join is layered over a side that holds every writer of the other
    // outside a few leaves, and joins just those. Either side can be it:
    // the else side of ifs nested in else branches holds what the inner
    // joins took in from the start, the then side of ifs nested the other
    // way round; a state that gathers many predecessors (a parser state
    // most others lead to) covers the earlier states of each new one.
    std::vector<const BaseLocation *> leaves;
    // With an empty side, or twice the same one, the copy made below is already the answer and the
    // list of leaves stays empty.
    bool trivial = other == this || isEmpty(this) || isEmpty(other);
    bool found = trivial || coversExcept(other, &leaves);
    constexpr size_t few = 4;
    // The opposite direction is tried when the first gave no way or a long list, and it is taken
    // if it found one at all where the first did not, or a shorter one.
    if (!trivial && (!found || leaves.size() > few)) {
        std::vector<const BaseLocation *> theirLeaves;
        if (other->coversExcept(this, &theirLeaves) &&
            (!found || theirLeaves.size() < leaves.size())) {
            leaves = std::move(theirLeaves);
            over = other;
            found = true;
        }
    }
    // A thin layer over the chosen side; from here on just the leaves that differ from that side
    // have to be stored.
    auto *result = new Definitions(*over);
    // Leaves written together share their sets on both sides (all the
    // fields of a stack one extract fills): such a pair is merged once, and
    // its leaves share the result, which is never changed.
    absl::flat_hash_map<std::pair<const ProgramPoints *, const ProgramPoints *>,
                        const ProgramPoints *>
        merged;
    auto joinLeaf = [&](const BaseLocation *leaf) {
        // Read from the two operands and not from the result, so the outcome does not depend on
        // which side was chosen as the base.
        const ProgramPoints *mine = getDefinition(leaf);
        const ProgramPoints *theirs = other->getDefinition(leaf);
        const ProgramPoints *joined = mine ? mine : theirs;
        if (mine && theirs) {
            auto at = merged.try_emplace({mine, theirs}, nullptr);
            if (at.second) at.first->second = mine->merge(theirs);
            joined = at.first->second;
        }
        // Compared by pointer: merge returns its larger operand when nothing was added, so leaves
        // that gain nothing mostly cost no entry.
        if (joined != over->getDefinition(leaf)) result->set(leaf, joined);
    };
    if (found) {
        for (const auto *leaf : leaves) joinLeaf(leaf);
    } else {
        // Without a known relation between the sides, the layers above the first one they share
        // are compared leaf by leaf.
        forEachDiffering(layers(), other->layers(), joinLeaf);
    }
    // The copy took the flag of the side it was made from, so it is set anew: the join is dead if
    // both paths are. An empty unreachable start therefore stays unreachable until a reachable
    // path is joined.
    result->unreachable = unreachable && other->unreachable;
    result->absorbBases();
    // Must follow the changes above, since it records the version of the finished result.
    result->addCovered(this, other);
    return result;
}

// Removes the point before the start from the writers of leaves that the other snapshot knows to
// be written. With x written by {before start, p} here and by {q} in known, x keeps {p}. A leaf
// whose one writer was the start gets an empty set, not null, so that it can still be read.
Definitions *Definitions::writtenWhere(const Definitions *known) const {
    auto *result = new Definitions(*this);
    forEach([&](const BaseLocation *leaf, const ProgramPoints *points) {
        if (!points->containsBeforeStart()) return;
        const ProgramPoints *writers = known->getDefinition(leaf);
        if (writers == nullptr || writers->containsBeforeStart()) return;
        auto *kept = new ProgramPoints();
        points->forEach([&](const ProgramPoint &point) {
            if (point != ProgramPoint::beforeStart) kept->add(new ProgramPoints(point));
        });
        result->set(leaf, kept);
    });
    return result;
}

// Layers that both snapshots share are not compared. For the other leaves equal pointers settle
// the matter quickly, and the sets are compared just when the pointers differ.
bool Definitions::operator==(const Definitions &other) const {
    if (this == &other) return true;
    if (total != other.total) return false;
    bool equal = true;
    forEachDiffering(layers(), other.layers(), [&](const BaseLocation *leaf) {
        if (!equal) return;
        const ProgramPoints *mine = getDefinition(leaf);
        const ProgramPoints *theirs = other.getDefinition(leaf);
        if (mine == theirs) return;
        if (mine == nullptr || theirs == nullptr || !(*mine == *theirs)) equal = false;
    });
    return equal;
}

void Definitions::dbprint(std::ostream &out) const {
    if (unreachable) {
        out << "  Unreachable";
        endLine(out);
    }
    if (total == 0) out << "  Empty definitions";
    bool first = true;
    forEach([&](const BaseLocation *leaf, const ProgramPoints *points) {
        if (!first) endLine(out);
        first = false;
        out << "  ";
        leaf->dbprint(out);
        out << "=>";
        printOrNull(out, points);
    });
}

// With emptyIfNotFound an unknown point gets an empty snapshot that is also stored, so a second
// request returns the same one. Joining into such a snapshot gives the other side, which is how a
// parser state takes over its first predecessor.
Definitions *AllDefinitions::getDefinitions(ProgramPoint point, bool emptyIfNotFound) {
    auto it = atPoint.find(point);
    if (it != atPoint.end()) return it->second;
    if (!emptyIfNotFound) INTERNAL_BUG("Unknown point %1% for definitions", &point);
    auto *defs = new Definitions();
    setDefinitionsAt(point, defs, false);
    return defs;
}

// Without overwrite a second record for a point is an internal error, which catches a point
// visited twice by mistake. Code that repeats its walk has to ask for overwriting.
void AllDefinitions::setDefinitionsAt(ProgramPoint point, Definitions *defs, bool overwrite) {
    if (!overwrite) {
        auto it = atPoint.find(point);
        if (it != atPoint.end()) {
            LOG2("Overwriting definitions at " << &point << ": " << it->second << " with "
                                               << defs);
            INTERNAL_BUG("Overwriting definitions at %1%", &point);
        }
    }
    atPoint[point] = defs;
}

// The stored pair is the entry of the last walk and the head it ended with. That head may be
// reused if the new entry already contains the old one, that is, if joining the two adds nothing.
// An old entry x:{p} fits the new entry x:{p, q} but not x:{q}, for which the answer is null and
// the walk starts afresh.
Definitions *AllDefinitions::getLoopHead(const ProgramPoint &point,
                                         const Definitions *entry) const {
    auto found = loopHeads.find(point);
    if (found == loopHeads.end()) return nullptr;
    const Definitions *last = found->second.first;
    Definitions *joined = entry->joinDefinitions(last);
    if (joined->size() != entry->size() || !(*joined == *entry)) return nullptr;
    return found->second.second;
}

void AllDefinitions::dbprint(std::ostream &out) const {
    for (const auto &entry : atPoint) {
        entry.first.dbprint(out);
        out << " => ";
        printOrNull(out, entry.second);
        endLine(out);
    }
}

// ---------------------------------------------------------------- write sets

namespace {

/// Every instance and variable declaration of a block, at any depth.
class GetDeclarations : public Inspector {
 public:
    IR::IndexedVector<IR::Declaration> declarations;
    GetDeclarations() { setName("GetDeclarations"); }
    bool preorder(const IR::Declaration_Instance *decl) override {
        declarations.push_back(decl);
        // Returning true lets the visitor go on into the declaration, so nested ones are collected
        // too.
        return true;
    }
    bool preorder(const IR::Declaration_Variable *decl) override {
        declarations.push_back(decl);
        return true;
    }
};

// Declared ahead because the search and this function call one another: a control is searched for
// exits, and a control applied in it leads back here.
bool mayExit(const ApplyMethod *apply, ReferenceMap *refMap, TypeMap *typeMap,
             std::map<const IR::P4Control *, bool> &known);

/// Finds an `exit` in a control: in its body or its actions, or in a
/// control it applies in turn.
class MayExit : public Inspector {
    ReferenceMap *refMap;
    TypeMap *typeMap;
    std::map<const IR::P4Control *, bool> &known;

 public:
    bool found = false;
    MayExit(ReferenceMap *refMap, TypeMap *typeMap, std::map<const IR::P4Control *, bool> &known)
        : refMap(refMap), typeMap(typeMap), known(known) {
        setName("MayExit");
    }
    // Once an exit has been found the remaining nodes are not entered.
    bool preorder(const IR::Node *) override { return !found; }
    bool preorder(const IR::ExitStatement *) override {
        found = true;
        return false;
    }
    void postorder(const IR::MethodCallExpression *expression) override {
        const auto *member = expression->method->to<IR::Member>();
        // The name is tested first, so that just calls of apply have to be resolved.
        if (found || member == nullptr || member->member.name != "apply") return;
        auto *mi = MethodInstance::resolve(expression, refMap, typeMap, false, nullptr, false);
        if (const auto *am = mi != nullptr ? mi->to<ApplyMethod>() : nullptr)
            found = mayExit(am, refMap, typeMap, known);
    }
};

/// The control that `apply` runs: the one its instance names, or null when
/// only the control's type is known (a constructor parameter).
const IR::P4Control *appliedControl(const ApplyMethod *apply, ReferenceMap *refMap) {
    // The applied object is either the control itself or its type. In the second case the control
    // is found through the type name of the instance.
    if (const auto *control = apply->applyObject->to<IR::P4Control>()) return control;
    const auto *instance = apply->object ? apply->object->to<IR::Declaration_Instance>() : nullptr;
    if (instance == nullptr) return nullptr;
    const IR::Type *type = instance->type;
    // Type arguments are stripped first: for an instance of C<bit<8>> the declaration looked up is
    // that of C.
    if (const auto *specialized = type->to<IR::Type_Specialized>()) type = specialized->baseType;
    const auto *name = type->to<IR::Type_Name>();
    const auto *declaration = name ? refMap->getDeclaration(name->path) : nullptr;
    return declaration ? declaration->to<IR::P4Control>() : nullptr;
}

/// Whether `apply`, of a control, may run an `exit`; a control that is not
/// known may run anything. `known` holds the answers so far, so that a
/// chain of controls is searched once.
bool mayExit(const ApplyMethod *apply, ReferenceMap *refMap, TypeMap *typeMap,
             std::map<const IR::P4Control *, bool> &known) {
    // Tables and parsers are not searched here. The actions of a table are walked as callees, and
    // their exits are joined there.
    if (!apply->applyObject->is<IR::Type_Control>() && !apply->applyObject->is<IR::P4Control>())
        return false;
    const IR::P4Control *control = appliedControl(apply, refMap);
    // With an unknown control the cautious answer is that it may exit; the writes before the call
    // are then kept alive.
    if (control == nullptr) return true;
    // Entered as false before the search, so that a control met again during its own search ends
    // the recursion. The iterator stays valid while the search adds other controls, because
    // insertions into std::map do not move entries.
    auto [entry, added] = known.emplace(control, false);
    if (!added) return entry->second;
    MayExit finder(refMap, typeMap, known);
    control->apply(finder);
    entry->second = finder.found;
    return finder.found;
}

}  // namespace

// Starts an analysis of its own. The cache of controls that may exit can be handed in to be shared
// between several analyses; given null, this one makes its own.
ComputeWriteSet::ComputeWriteSet(AllDefinitions *allDefinitions, ReferenceMap *refMap,
                                 TypeMap *typeMap, std::shared_ptr<ExitingControls> exiting)
    : allDefinitions(allDefinitions),
      refMap(refMap),
      typeMap(typeMap),
      exitDefs(new Definitions()),
      exitingControls(exiting ? std::move(exiting) : std::make_shared<ExitingControls>()) {
    INTERNAL_CHECK_NULL(allDefinitions);
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
    setName("ComputeWriteSet");
    // A node may occur in several places, and what it writes and reads depends on the place, so it
    // must be visited at every occurrence.
    visitSharedOnce = false;
}

// Makes the visitor for the body of a callee or of a parser state. It files its results with the
// same owner but under the given context, which keeps two calls of one action apart. It starts
// from the caller's exits so far, while the definitions at returns are not passed on, as a return
// ends just the callee.
ComputeWriteSet::ComputeWriteSet(const ComputeWriteSet *source, ProgramPoint context,
                                 Definitions *definitions)
    : allDefinitions(source->allDefinitions),
      refMap(source->refMap),
      typeMap(source->typeMap),
      reachingDefs(definitions),
      exitDefs(source->exitDefs),
      breakDefs(source->breakDefs),
      continueDefs(source->continueDefs),
      callPrefix(context),
      exitingControls(source->exitingControls) {
    // Inside a loop the callee is walked again in every round, so its points must accept being
    // overwritten.
    revisited = source->revisited || source->continueDefs != nullptr;
    setName("ComputeWriteSet");
    visitSharedOnce = false;
    setCalledBy(source);
}

// Counts the running visitors across objects, so that nested ones neither restart nor stop the
// recording of allocations.
int ComputeWriteSet::nest_count = 0;

Visitor::profile_t ComputeWriteSet::init_apply(const IR::Node *root) {
    auto result = Inspector::init_apply(root);
    LOG1("starting ComputWriteSet");
    if (nest_count++ == 0 && LOGGING(2)) {
        allocRecord.clear();
        allocRecord.start();
        tracing = true;
    }
    return result;
}

void ComputeWriteSet::end_apply() {
    LOG1("finished CWS");
    // The flag tells whether recording was really started, so the end does not depend on the log
    // level still being the same.
    if (--nest_count == 0 && tracing) {
        tracing = false;
        allocRecord.stop();
        LOG2(allocRecord);
    }
}

void ComputeWriteSet::expressionWrites(const IR::Expression *expression, const LocationSet *set) {
    INTERNAL_CHECK_NULL(expression);
    INTERNAL_CHECK_NULL(set);
    // Each expression occurrence is a node of its own, and its parent reads
    // the set right after visiting it: the node is key enough, and a later
    // visit (a parser state walked again) replaces the record.
    writeSets[expression] = set;
    LOG3(expression << " " << IR::dbp(expression) << " writes " << set);
}

const LocationSet *ComputeWriteSet::getWrites(const IR::Expression *expression) const {
    auto it = writeSets.find(expression);
    // An expression has to be visited before its parent asks for what it writes.
    if (it == writeSets.end()) INTERNAL_BUG("No location set known for %1%", expression);
    return it->second;
}

// Tells whether the visited expression is a target of writing. The former value is restored, since
// an index inside a target is read and visited with the opposite setting.
void ComputeWriteSet::visitLeft(const IR::Node *node, bool left) {
    bool save = asLeftValue;
    asLeftValue = left;
    visit(node);
    asLeftValue = save;
}

// The fallback for expressions that write nothing. Their operands are not visited, so a parent
// must not ask for the sets of those.
bool ComputeWriteSet::preorder(const IR::Expression *expression) {
    expressionWrites(expression, LocationSet::empty);
    return false;
}
bool ComputeWriteSet::preorder(const IR::Literal *e) { return preorder(static_cast<const IR::Expression *>(e)); }
bool ComputeWriteSet::preorder(const IR::TypeNameExpression *e) { return preorder(static_cast<const IR::Expression *>(e)); }
bool ComputeWriteSet::preorder(const IR::DefaultExpression *e) { return preorder(static_cast<const IR::Expression *>(e)); }
bool ComputeWriteSet::preorder(const IR::P4ListExpression *e) { return preorder(static_cast<const IR::Expression *>(e)); }
bool ComputeWriteSet::preorder(const IR::StructExpression *e) { return preorder(static_cast<const IR::Expression *>(e)); }
bool ComputeWriteSet::preorder(const IR::InvalidHeader *e) { return preorder(static_cast<const IR::Expression *>(e)); }
bool ComputeWriteSet::preorder(const IR::InvalidHeaderUnion *e) { return preorder(static_cast<const IR::Expression *>(e)); }
bool ComputeWriteSet::preorder(const IR::HeaderStackExpression *e) { return preorder(static_cast<const IR::Expression *>(e)); }

// Reading a variable writes nothing. As a target it stands for its whole storage, and a
// declaration without storage gives the empty set.
bool ComputeWriteSet::preorder(const IR::PathExpression *expression) {
    if (!asLeftValue) {
        expressionWrites(expression, LocationSet::empty);
        return false;
    }
    const IR::IDeclaration *decl = refMap->getDeclaration(expression->path, true);
    INTERNAL_CHECK_NULL(decl);
    const StorageLocation *storage = allDefinitions->storageMap.getStorage(decl);
    expressionWrites(expression, storage ? LocationSet::of(storage) : LocationSet::empty);
    return false;
}

bool ComputeWriteSet::preorder(const IR::Member *expression) {
    // Visited first in both cases: the base may contain a call with effects, as in t.apply().hit,
    // and its set is needed below.
    visit(expression->expr);
    if (!asLeftValue) {
        expressionWrites(expression, LocationSet::empty);
        return false;
    }
    const IR::Type *type = typeMap->getType(expression, true);
    // These members name no storage. No set is recorded for them, and for a method call the
    // handler asks for the set of the object before the dot.
    if ((type != nullptr && type->is<IR::Type_Method>()) ||
        TableApplySolver::isHit(expression, refMap, typeMap) ||
        TableApplySolver::isMiss(expression, refMap, typeMap) ||
        TableApplySolver::isActionRun(expression, refMap, typeMap))
        return false;
    const LocationSet *base = getWrites(expression->expr);
    const IR::Type *baseType = typeMap->getType(expression->expr, true);
    cstring field = expression->member.name;
    const LocationSet *result;
    // Writing next or last may touch any element, so the stack as a whole counts as written. The
    // last index cannot be assigned and gives the empty set.
    if (baseType != nullptr && baseType->is<IR::Type_Array>()) {
        if (field == IR::Type_Array::next || field == IR::Type_Array::last)
            result = base;
        else if (field == IR::Type_Array::lastIndex)
            result = LocationSet::empty;
        else
            result = base->getField(field);
    } else {
        result = base->getField(field);
    }
    expressionWrites(expression, result);
    return false;
}

bool ComputeWriteSet::preorder(const IR::ArrayIndex *expression) {
    visit(expression->left);
    // The index is read even where the element is written.
    visitLeft(expression->right, false);
    const LocationSet *base = getWrites(expression->left);
    const LocationSet *result;
    if (const auto *constant = expression->right->to<IR::Constant>()) {
        result = asLeftValue ? base->getIndex(constantAsInt(constant, 0)) : LocationSet::empty;
    } else {
        // A run-time index may select any element, so all of them count. For a stack that is just
        // read the base set is empty and the result with it.
        result = base->allElements();
    }
    expressionWrites(expression, result);
    return false;
}

// Bits are not tracked separately: an assignment to x[3:0] counts as a write of x.
bool ComputeWriteSet::preorder(const IR::AbstractSlice *expression) {
    visit(expression->e0);
    expressionWrites(expression, asLeftValue ? getWrites(expression->e0) : LocationSet::empty);
    return false;
}

bool ComputeWriteSet::preorder(const IR::Operation_Unary *expression) {
    visit(expression->expr);
    expressionWrites(expression, getWrites(expression->expr));
    return false;
}

// Operands can write through the out arguments of calls: for f(a) + g(b), with both parameters
// out, the result is {a, b}.
bool ComputeWriteSet::preorder(const IR::Operation_Binary *expression) {
    visit(expression->left);
    visit(expression->right);
    expressionWrites(expression,
                     getWrites(expression->left)->join(getWrites(expression->right)));
    return false;
}

// The writes of both alternatives are counted, although one of them is evaluated.
bool ComputeWriteSet::preorder(const IR::Mux *expression) {
    visit(expression->e0);
    visit(expression->e1);
    visit(expression->e2);
    expressionWrites(expression, getWrites(expression->e0)
                                     ->join(getWrites(expression->e1))
                                     ->join(getWrites(expression->e2)));
    return false;
}

bool ComputeWriteSet::preorder(const IR::ListExpression *expression) {
    visit(&expression->components, "components");
    const LocationSet *result = LocationSet::empty;
    for (const auto *component : expression->components)
        result = result->join(getWrites(component));
    expressionWrites(expression, result);
    return false;
}

bool ComputeWriteSet::preorder(const IR::SelectExpression *expression) {
    if (asLeftValue) INTERNAL_BUG("%1%: unexpected in lhs", expression);
    visit(expression->select);
    // Visiting the cases records the sets of their key sets, which the loop below reads.
    visit(&expression->selectCases);
    const LocationSet *result = getWrites(expression->select);
    for (const auto *selectCase : expression->selectCases)
        result = result->join(getWrites(selectCase->keyset));
    expressionWrites(expression, result);
    return false;
}

// Answers from the type and the name alone, which is cheaper than resolving the call. Null means
// that the call is something else or that the type of the object is not known, and the caller then
// resolves it.
const IR::Member *builtInMethodOf(const IR::MethodCallExpression *call, const TypeMap *typeMap) {
    // The cases MethodInstance::resolve makes a BuiltInMethod of.
    const auto *member = call->method->to<IR::Member>();
    if (member == nullptr) return nullptr;
    const IR::Type *base = typeMap->getType(member->expr);
    // A generic header at its type arguments is judged by the header it comes from.
    if (base == nullptr) return nullptr;
    if (const auto *specialized = base->to<IR::Type_SpecializedCanonical>())
        base = specialized->baseType;
    cstring name = member->member.name;
    if (base->is<IR::Type_HeaderUnion>()) return name == IR::Type_Header::isValid ? member : nullptr;
    if (base->is<IR::Type_Header>())
        return name == IR::Type_Header::setValid || name == IR::Type_Header::setInvalid ||
                       name == IR::Type_Header::isValid
                   ? member
                   : nullptr;
    if (base->is<IR::Type_Array>())
        return name == IR::Type_Array::push_front || name == IR::Type_Array::pop_front ? member
                                                                                       : nullptr;
    return nullptr;
}

// Walks into what the call runs, which moves the reaching definitions on, and records as its write
// set the arguments bound to out and inout parameters. The enclosing statement then files those as
// written at its own point, after the effects of the callee.
bool ComputeWriteSet::preorder(const IR::MethodCallExpression *expression) {
    LOG3("CWS Visiting " << IR::dbp(expression));
    // Visited as a target so that the object before the dot yields its storage, which setValid or
    // push_front modify.
    visitLeft(expression->method, true);
    // A header's own methods are common (a reset per stack element) and
    // write only what they apply to: no resolution is needed for them.
    if (const auto *method = builtInMethodOf(expression, typeMap)) {
        const LocationSet *base = getWrites(method->expr);
        cstring name = method->member.name;
        const LocationSet *result;
        // A union member's validity is also the union's: making one valid or
        // invalid decides the others too.
        if (name == IR::Type_Header::setValid || name == IR::Type_Header::setInvalid)
            result = base->getField(StorageFactory::validFieldName)
                         ->join(base->getUnionValidFields());
        else if (name == IR::Type_Array::push_front || name == IR::Type_Array::pop_front)
            result = base;
        else
            result = LocationSet::empty;
        expressionWrites(expression, result);
        return false;
    }
    auto *mi = MethodInstance::resolve(expression, refMap, typeMap, false, nullptr, false);
    INTERNAL_CHECK_NULL(mi);
    if (mi->is<BuiltInMethod>()) INTERNAL_BUG("%1%: unexpected method", expression);

    // A control is not followed into, but an exit in it leaves this block
    // too, with what was written before the call: those writes are not dead.
    if (const auto *am = mi->to<ApplyMethod>())
        if (mayExit(am, refMap, typeMap, *exitingControls))
            exitDefs = exitDefs->joinDefinitions(reachingDefs);

    std::vector<const IR::Node *> callees = calleesOf(mi);
    // Forgets the per-action results of an earlier table, so that a switch sees just those of the
    // call it is about.
    actionDefs.clear();
    if (!callees.empty()) {
        LOG3("Analyzing callees of " << IR::dbp(expression) << " [" << callees.size() << "]");
        // The call is appended to the context, so that points in the callee tell this call from
        // others. Several callees run through the same visitor one after the other, each starting
        // from what the one before left.
        ComputeWriteSet nested(this, ProgramPoint(callPrefix, expression), reachingDefs);
        for (const auto *callee : callees) callee->apply(nested);
        reachingDefs = nested.reachingDefs;
        exitDefs = exitDefs->joinDefinitions(nested.exitDefs);
        // The results per action are handed up from a table application, for a switch on
        // action_run to use. Other calls leave them empty.
        if (mi->isApply() && mi->to<ApplyMethod>()->isTableApply())
            actionDefs = nested.actionDefs;
        LOG3(reachingDefs->size() << " definitions after call of " << IR::dbp(expression));
    }

    const LocationSet *result = LocationSet::empty;
    for (const auto *parameter : mi->substitution.getParametersInArgumentOrder()) {
        const IR::Argument *argument = mi->substitution.lookupByName(parameter->name.name);
        // A parameter may be left without an argument; there is then nothing to write.
        if (argument == nullptr) continue;
        visitLeft(argument, true);
        if (parameter->direction == IR::Direction::Out ||
            parameter->direction == IR::Direction::InOut)
            result = result->join(getWrites(argument->expression));
    }
    expressionWrites(expression, result);
    return false;
}

// Tells whether some case is sure to be chosen, so that the state before the switch need not flow
// past it. The answer is false where this cannot be shown.
bool someSwitchCaseRuns(const IR::SwitchStatement *statement, const DeclarationLookup *refMap,
                        TypeMap *typeMap) {
    if (statement->hasDefault()) return true;
    const auto *table = TableApplySolver::isActionRun(statement->expression, refMap, typeMap);
    if (table == nullptr) {
        // A value of an enumeration without an underlying type is one of its
        // members: labels naming them all leave no value unmatched.
        const auto *type = typeMap ? typeMap->getType(statement->expression, false) : nullptr;
        // So do constant labels naming every value of a narrow bit type or
        // of bool, and members of a serializable enumeration over such a
        // bit type whose values are all of its values.
        const auto *serEnum = type ? type->to<IR::Type_SerEnum>() : nullptr;
        const auto *bits = type ? type->to<IR::Type_Bits>() : nullptr;
        if (serEnum != nullptr) {
            const auto *underlying = typeMap->getTypeType(serEnum->type, false);
            bits = underlying ? underlying->to<IR::Type_Bits>() : nullptr;
            if (bits == nullptr) return false;
        }
        // The limit of 16 bits keeps the number of values at 65536 or less, so that the shift is
        // well within range and the set stays small.
        if ((bits != nullptr && bits->width_bits() <= 16) ||
            (type != nullptr && type->is<IR::Type_Boolean>())) {
            size_t all = bits != nullptr ? size_t(1) << bits->width_bits() : 2;
            // For bit<2>, labels 0, 1, 2 and 3 give four values out of four, and the answer is
            // true; labels 0, 1 and 1 give two and leave values unmatched. Constants outside the
            // range are not counted, as no value can match them.
            std::set<big_int> values;
            for (const auto *switchCase : statement->cases) {
                const IR::Expression *label = switchCase->label;
                // A member's value stands for it; one without a constant
                // value counts for nothing.
                if (const auto *member = label->to<IR::Member>();
                    member != nullptr && serEnum != nullptr &&
                    member->expr->is<IR::TypeNameExpression>()) {
                    const auto *decl =
                        serEnum->members.getDeclaration<IR::SerEnumMember>(member->member.name);
                    label = decl ? decl->value : nullptr;
                    if (label == nullptr) continue;
                }
                if (const auto *constant = label->to<IR::Constant>()) {
                    if (constant->value >= 0 && constant->value < all)
                        values.insert(constant->value);
                } else if (const auto *literal = label->to<IR::BoolLiteral>()) {
                    values.insert(literal->value ? 1 : 0);
                }
            }
            return values.size() == all;
        }
        const auto *enumType = type ? type->to<IR::Type_Enum>() : nullptr;
        if (enumType == nullptr) return false;
        std::unordered_set<cstring> labelled;
        for (const auto *switchCase : statement->cases)
            if (const auto *member = switchCase->label->to<IR::Member>())
                labelled.insert(member->member.name);
        // A single member without a label is enough for the switch to run nothing.
        for (const auto *member : enumType->members)
            if (labelled.count(member->name.name) == 0) return false;
        return true;
    }
    // A table without a usable action list runs no action a label names.
    const auto *decl =
        table->properties->properties.getDeclaration(IR::TableProperties::actionsPropertyName);
    const auto *property = decl ? decl->to<IR::Property>() : nullptr;
    const auto *actions = property ? property->value->to<IR::ActionList>() : nullptr;
    if (actions == nullptr || actions->actionList.empty()) return false;
    std::unordered_set<const IR::IDeclaration *> labelled;
    for (const auto *switchCase : statement->cases)
        if (const auto *path = switchCase->label->to<IR::PathExpression>())
            labelled.insert(refMap->getDeclaration(path->path));
    // True if the labels name every action of the list, compared by declaration. An entry that is
    // not a call of a named action cannot be matched with a label and gives false.
    for (const auto *element : actions->actionList) {
        const auto *call = element->expression->to<IR::MethodCallExpression>();
        const auto *path = call ? call->method->to<IR::PathExpression>() : nullptr;
        if (path == nullptr || labelled.count(refMap->getDeclaration(path->path)) == 0)
            return false;
    }
    return true;
}

// Lists the bodies to walk at a call: the action, the table, or the methods an extern may call
// back. An applied control or parser gives an empty list; preorder handles the exits of a control
// separately.
std::vector<const IR::Node *> calleesOf(const MethodInstance *mi) {
    std::vector<const IR::Node *> callees;
    if (const auto *ac = mi->to<ActionCall>()) {
        callees.push_back(ac->action);
    } else if (mi->isApply()) {
        const auto *am = mi->to<ApplyMethod>();
        if (am != nullptr && am->object->is<IR::P4Table>()) callees.push_back(am->object->getNode());
    } else if (const auto *em = mi->to<ExternMethod>()) {
        for (const auto *decl : em->mayCall()) callees.push_back(decl->getNode());
    }
    return callees;
}

// Statements.

ProgramPoint ComputeWriteSet::getProgramPoint(const IR::Node *node) const {
    // Without a node the point is that of the visited statement. The original node is used because
    // the analysis is looked up later by the nodes of the program.
    if (node == nullptr) node = getOriginal();
    INTERNAL_CHECK_NULL(node);
    return ProgramPoint(callPrefix, node);
}

// Makes the snapshot current and files it at the point of the node. The false it returns lets a
// preorder end with this call and keep the visitor from entering the children a second time.
bool ComputeWriteSet::setDefinitions(Definitions *defs, const IR::Node *node, bool overwrite) {
    INTERNAL_CHECK_NULL(defs);
    reachingDefs = defs;
    ProgramPoint point = getProgramPoint(node);
    // Parser states and loop bodies are walked more than once.
    if (revisited || continueDefs != nullptr) overwrite = true;
    allDefinitions->setDefinitionsAt(point, defs, overwrite);
    LOG3("CWS " << defs->size() << " definitions at " << &point);
    return false;
}

// For a dead statement the snapshot is still filed, so that a lookup at its point succeeds, but
// its contents are skipped.
bool ComputeWriteSet::unreachableStatement(bool overwrite) {
    if (reachingDefs == nullptr || !reachingDefs->isUnreachable()) return false;
    setDefinitions(reachingDefs, nullptr, overwrite);
    return true;
}

// The start of a join over paths: it adds nothing, and the join stays
// unreachable unless some path reaches it.
static Definitions *noPath() {
    auto *defs = new Definitions();
    defs->setUnreachable();
    return defs;
}

// A jump's point only ever holds unreachable definitions, and one jump node
// may stand in several places (the body of an action inlined at two calls
// shares its `exit`): each place may write that point.
bool ComputeWriteSet::handleJump(const char *token, Definitions *&target) {
    if (unreachableStatement(true)) return false;
    if (target == nullptr) INTERNAL_BUG("%1%: %2% outside its construct", getOriginal(), token);
    // Adds the current snapshot to those waiting at the target of the jump, and leaves an
    // unreachable copy for what follows. In if (c) return; x = 1; the join after the if sees the
    // dead branch and takes the other side alone. The copy is needed since the flag must not
    // change snapshots already filed.
    target = target->joinDefinitions(reachingDefs);
    LOG3(token << " with " << target->size() << " definitions");
    auto *after = new Definitions(*reachingDefs);
    after->setUnreachable();
    return setDefinitions(after, nullptr, true);
}

bool ComputeWriteSet::preorder(const IR::BlockStatement *statement) {
    if (unreachableStatement()) return false;
    // Visited as a vector, so that the vector is the context of the statements in it;
    // decidedBranches looks there for the statement before an if.
    visit(&statement->components, "components");
    return setDefinitions(reachingDefs);
}

bool ComputeWriteSet::preorder(const IR::EmptyStatement *) { return setDefinitions(reachingDefs); }

// A variable declared among the statements of a block or a state (where no
// pass moved it to the top) starts anew at its declaration: uninitialized,
// or written by its initializer.
bool ComputeWriteSet::preorder(const IR::Declaration_Variable *decl) {
    // A declaration outside of statements has been handled by enterScope, so nothing is recorded
    // for it here.
    if (!declaredAmongStatements(getContext())) return true;
    if (unreachableStatement()) return false;
    auto &storageMap = allDefinitions->storageMap;
    const StorageLocation *loc = storageMap.getStorage(decl);
    if (loc == nullptr) loc = storageMap.add(decl);
    const LocationSet *writes = LocationSet::empty;
    if (decl->initializer != nullptr) {
        visitLeft(decl->initializer, false);
        writes = getWrites(decl->initializer);
    }
    auto *defs = new Definitions(*reachingDefs);
    if (loc != nullptr) {
        const auto *here = new ProgramPoints(getProgramPoint());
        // The order matters: first everything is uninitialized, then the validity bits are
        // redefined at this point, because a fresh header has a known state even though its fields
        // have none. The last index of a stack is not among its leaves and is set separately.
        defs->setDefinition(loc, new ProgramPoints(ProgramPoint::beforeStart));
        defs->setDefinition(loc->getValidBits(), here);
        defs->setDefinition(loc->getLastIndexField(), here);
        // With an initializer the whole variable is written here as well, which replaces the
        // uninitialized state set above.
        if (decl->initializer != nullptr) writes = writes->join(LocationSet::of(loc));
    }
    if (!writes->isEmpty()) defs = defs->writes(getProgramPoint(), *writes);
    return setDefinitions(defs);
}

bool ComputeWriteSet::preorder(const IR::ReturnStatement *statement) {
    if (unreachableStatement(true)) return false;
    if (statement->expression != nullptr) visitLeft(statement->expression, false);
    return handleJump("Return", returnDefs);
}

bool ComputeWriteSet::preorder(const IR::ExitStatement *) { return handleJump("Exit", exitDefs); }

bool ComputeWriteSet::preorder(const IR::BreakStatement *) {
    return handleJump("Break", breakDefs);
}

bool ComputeWriteSet::preorder(const IR::ContinueStatement *) {
    return handleJump("Continue", continueDefs);
}

// The write set holds the target and whatever calls on the right write through their arguments.
// The current snapshot is read after both sides have been visited, so it contains the effects of
// those calls.
bool ComputeWriteSet::preorder(const IR::BaseAssignmentStatement *statement) {
    if (unreachableStatement()) return false;
    LOG3("CWS Visiting " << IR::dbp(statement) << " " << statement);
    visitLeft(statement->left, true);
    const LocationSet *targets = getWrites(statement->left);
    visitLeft(statement->right, false);
    const LocationSet *writes = targets->join(getWrites(statement->right));
    return setDefinitions(reachingDefs->writes(getProgramPoint(), *writes));
}

bool ComputeWriteSet::preorder(const IR::MethodCallStatement *statement) {
    if (unreachableStatement()) return false;
    asLeftValue = false;
    visit(statement->methodCall);
    const LocationSet *writes = getWrites(statement->methodCall);
    return setDefinitions(reachingDefs->writes(getProgramPoint(), *writes), nullptr, true);
}

// The point under the branch alone holds what is true after the branch. Putting the if statement
// in between gives the start of the branch a point of its own.
ProgramPoint branchStart(const ProgramPoint &context, const IR::IfStatement *statement,
                         const IR::Statement *branch) {
    return ProgramPoint(ProgramPoint(context, statement), branch);
}

namespace {

/// The last statement a statement runs when it ends normally, looking into
/// blocks.
const IR::StatOrDecl *lastOf(const IR::StatOrDecl *statement) {
    // For { a; { b; c; } } the result is c. An empty block has no last statement and stands for
    // itself.
    while (const auto *block = statement->to<IR::BlockStatement>()) {
        if (block->components.empty()) return block;
        statement = block->components.back();
    }
    return statement;
}

}  // namespace

// Fills both results or neither; when neither is set the caller goes on with the state after the
// condition. It applies just to a plain variable or its negation, directly after an if with both
// branches, each ending in an assignment to that variable.
void ComputeWriteSet::decidedBranches(const IR::IfStatement *statement, Definitions *&whenTrue,
                                      Definitions *&whenFalse) const {
    // An if on a flag that the statement just before set in each of its
    // branches (the form a short-circuit condition or a conditional
    // expression with a call is given): where the flag has a value, only
    // the branches that may have set that value ran.
    const IR::Expression *flag = statement->condition;
    bool negated = false;
    if (const auto *negation = flag->to<IR::LNot>()) {
        flag = negation->expr;
        negated = true;
    }
    const auto *path = flag->to<IR::PathExpression>();
    if (path == nullptr) return;
    const auto *declaration = refMap->getDeclaration(path->path, false);
    if (declaration == nullptr || !declaration->is<IR::Declaration_Variable>()) return;
    const Visitor_Context *context = getContext();
    const auto *siblings =
        context != nullptr ? context->node->to<IR::IndexedVector<IR::StatOrDecl>>() : nullptr;
    // An if that does not stand in a list of statements has no predecessor to look at.
    if (siblings == nullptr) return;
    const IR::Node *self = getOriginal();
    const IR::IfStatement *before = nullptr;
    for (size_t i = 1; i < siblings->size(); i++)
        if (siblings->at(i) == self) before = siblings->at(i - 1)->to<IR::IfStatement>();
    if (before == nullptr || before->ifFalse == nullptr) return;
    // Take tmp = f(); in the first branch and tmp = false; in the second. The call may give either
    // value, so its branch enters both sides, while the literal enters just the false one. Where
    // tmp is true, the first branch alone has run.
    Definitions *sides[2] = {nullptr, nullptr};  // where the flag is false, true
    for (const auto *branch : {before->ifTrue, before->ifFalse}) {
        const auto *assign = lastOf(branch)->to<IR::AssignmentStatement>();
        const auto *target = assign != nullptr ? assign->left->to<IR::PathExpression>() : nullptr;
        if (target == nullptr || refMap->getDeclaration(target->path, false) != declaration)
            return;
        ProgramPoint end = getProgramPoint(branch);
        // The ends of both branches must have been recorded already by the walk over the previous
        // if.
        if (!allDefinitions->hasDefinitionsAt(end)) return;
        Definitions *defs = allDefinitions->getDefinitions(end);
        const auto *literal = assign->right->to<IR::BoolLiteral>();
        for (int value = 0; value < 2; value++) {
            if (literal != nullptr && literal->value != (value == 1)) continue;
            sides[value] = sides[value] ? sides[value]->joinDefinitions(defs) : defs;
        }
    }
    // A flag no branch sets to some value: that side is left as it is.
    if (sides[0] == nullptr || sides[1] == nullptr) return;
    if (sides[0]->isUnreachable() || sides[1]->isUnreachable()) return;
    // Under a negated condition the then branch runs where the flag is false, so the sides are
    // exchanged.
    whenTrue = sides[negated ? 0 : 1];
    whenFalse = sides[negated ? 1 : 0];
}

// Both branches start from the state after the condition, or from a narrower one if
// decidedBranches finds it, and the results are joined. Without an else the second state is the
// one after the condition.
bool ComputeWriteSet::preorder(const IR::IfStatement *statement) {
    if (unreachableStatement()) return false;
    LOG3("CWS Visiting " << IR::dbp(statement));
    visit(statement->condition);
    const LocationSet *writes = getWrites(statement->condition);
    Definitions *condition = reachingDefs->writes(getProgramPoint(), *writes);
    setDefinitions(condition, statement->condition);
    Definitions *whenTrue = nullptr, *whenFalse = nullptr;
    // The narrower states were taken before this condition, so they are used just when the
    // condition itself writes nothing.
    if (writes->isEmpty()) decidedBranches(statement, whenTrue, whenFalse);
    // Recorded at the start of each branch, where its first reads look.
    auto startBranch = [&](const IR::Statement *branch, Definitions *decided) {
        // Reset for either branch, since visiting the first one has moved the current snapshot on.
        reachingDefs = condition;
        if (decided == nullptr || branch == nullptr) return;
        reachingDefs = decided;
        allDefinitions->setDefinitionsAt(branchStart(callPrefix, statement, branch), decided,
                                         true);
    };
    startBranch(statement->ifTrue, whenTrue);
    visit(statement->ifTrue);
    Definitions *thenDefs = reachingDefs;
    startBranch(statement->ifFalse, whenFalse);
    if (statement->ifFalse != nullptr) visit(statement->ifFalse);
    Definitions *elseDefs = reachingDefs;
    return setDefinitions(thenDefs->joinDefinitions(elseDefs));
}

bool ComputeWriteSet::preorder(const IR::SwitchStatement *statement) {
    if (unreachableStatement()) return false;
    LOG3("CWS Visiting " << IR::dbp(statement));
    visit(statement->expression);
    const auto *table = TableApplySolver::isActionRun(statement->expression, refMap, typeMap);
    // A copy is taken at once, because calls in the cases clear the member.
    auto perAction = table != nullptr ? actionDefs : decltype(actionDefs)();
    const LocationSet *writes = getWrites(statement->expression);
    ProgramPoint point = getProgramPoint(statement->expression);
    Definitions *start = reachingDefs->writes(point, *writes);
    setDefinitions(start, statement->expression);
    // The case of some actions of the table runs after one of those
    // actions only, the default case after one of the actions no label
    // names; a label of no action of the list, after any.
    ActionRunCases<Definitions> cases(statement, perAction, refMap);
    // Gives the state in which the statement of a group of labels starts. If the cases cannot be
    // tied to particular actions, that is the state after the table as a whole.
    auto startOf = [&](const std::vector<const IR::Expression *> &labels) {
        auto states = cases.states(labels);
        if (!states) return start;
        Definitions *defs = nullptr;
        // An action that ends in exit brings nothing.
        for (Definitions *after : *states) defs = (defs ? defs : noPath())->joinDefinitions(after);
        // Those actions all exit: nothing starts here.
        if (defs != nullptr && defs->isUnreachable()) return defs;
        // What those actions all write is set there: only its writer
        // before-start goes. The writes of the table's other actions are
        // left reaching, and so is what they keep alive.
        return defs ? start->writtenWhere(defs->writes(point, *writes)) : start;
    };
    Definitions *result = noPath();
    std::vector<const IR::Expression *> labels;
    for (const auto *switchCase : statement->cases) {
        // Labels without a statement are gathered for the next one: in case a: case b: { S } the
        // body starts from what a or b leaves behind.
        labels.push_back(switchCase->label);
        // A label without a statement runs the next case's, so it brings no
        // definitions of its own; the last one runs nothing.
        if (switchCase->statement == nullptr && switchCase != statement->cases.back()) continue;
        // Recorded at the case, where the reads of its first statement look.
        setDefinitions(startOf(labels), switchCase);
        labels.clear();
        if (switchCase->statement != nullptr) visit(switchCase->statement);
        result = result->joinDefinitions(reachingDefs);
    }
    // Past a switch no case of which ran, one of the actions no label names
    // has run.
    if (!someSwitchCaseRuns(statement, refMap, typeMap)) {
        // The default label stands for the actions no label names, so the path that runs no case
        // begins from what those leave.
        const IR::Expression *unlabelled = new IR::DefaultExpression();
        result = result->joinDefinitions(startOf({unlabelled}));
        // When those actions all exit and every case jumps, what follows is
        // dead, but the uses analysis walks it on (no case need run), as
        // after a table whose every action exits.
        if (result->isUnreachable()) {
            result = new Definitions(*result);
            result->setUnreachable(false);
        }
    }
    return setDefinitions(result);
}

// Repeats condition, body and updates until the state at the head no longer grows, and leaves the
// loop with the state after the condition joined with those at the breaks.
bool ComputeWriteSet::preorder(const IR::ForStatement *statement) {
    if (unreachableStatement()) return false;
    LOG3("CWS Visiting " << IR::dbp(statement));
    visit(&statement->init, "init");
    // Saved so that breaks and continues in this loop do not mix with those of an enclosing one;
    // both are put back at the end.
    Definitions *saveBreak = breakDefs, *saveContinue = continueDefs;
    breakDefs = new Definitions();
    continueDefs = new Definitions();
    Definitions *entry = reachingDefs, *head = entry;
    // The init kills what the loop variable held, so from its entry alone a
    // walk takes two rounds; a loop nested in others is walked again at each
    // of their rounds, and so in time exponential in the depth. What reaches
    // the head only grows with the entry: the head reached last from an
    // entry this one covers is part of the fixpoint, which starts from it.
    ProgramPoint point = getProgramPoint();
    if (Definitions *last = allDefinitions->getLoopHead(point, entry)) {
        head = entry->joinDefinitions(last);
        reachingDefs = head;
    }
    Definitions *condition = nullptr;
    // In for (x = 0; c; x = x + 1) the head starts with x from the init. The first round ends with
    // the update, so the joined head has both writers and another round is run; that one adds
    // nothing and ends the loop. Since joins just add writers, from a finite number of points, the
    // end is reached.
    while (true) {
        visit(statement->condition, "condition");
        const LocationSet *writes = getWrites(statement->condition);
        condition = reachingDefs->writes(getProgramPoint(), *writes);
        setDefinitions(condition, statement->condition, true);
        visit(statement->body, "body");
        // A continue goes to the updates, which read what it brings there.
        reachingDefs = reachingDefs->joinDefinitions(continueDefs);
        // Filed under the list of updates, where reads in the updates find what arrives from the
        // body and from continues.
        setDefinitions(reachingDefs, &statement->updates, true);
        visit(&statement->updates, "updates");
        Definitions *next = reachingDefs->joinDefinitions(head);
        reachingDefs = next;
        // The sizes are compared first as a cheap test; the full comparison runs when they agree.
        if (next->size() == head->size() && *next == *head) break;
        head = next;
    }
    // Stored with the entry it was computed from, so that getLoopHead can tell whether a later
    // walk may start from it.
    allDefinitions->setLoopHead(point, entry, head);
    Definitions *result = condition->joinDefinitions(breakDefs);
    breakDefs = saveBreak;
    continueDefs = saveContinue;
    return setDefinitions(result);
}

bool ComputeWriteSet::preorder(const IR::ForInStatement *statement) {
    if (unreachableStatement()) return false;
    LOG3("CWS Visiting " << IR::dbp(statement));
    visit(statement->collection, "collection");
    Definitions *saveBreak = breakDefs, *saveContinue = continueDefs;
    breakDefs = new Definitions();
    continueDefs = new Definitions();
    Definitions *entry = reachingDefs, *head = reachingDefs;
    while (true) {
        // The loop variable is written at the start of each round, before the body can read it.
        asLeftValue = true;
        visit(statement->ref, "ref");
        asLeftValue = false;
        const LocationSet *writes = getWrites(statement->ref);
        setDefinitions(reachingDefs->writes(getProgramPoint(), *writes), statement->ref, true);
        visit(statement->body, "body");
        Definitions *next = reachingDefs->joinDefinitions(continueDefs)->joinDefinitions(head);
        reachingDefs = next;
        if (next->size() == head->size() && *next == *head) break;
        head = next;
    }
    // The entry is joined in because the collection may be empty, in which case the body and the
    // write of the variable do not happen.
    Definitions *result = entry->joinDefinitions(reachingDefs)->joinDefinitions(breakDefs);
    breakDefs = saveBreak;
    continueDefs = saveContinue;
    return setDefinitions(result);
}

// Sets up the parameters and local variables of a callee and files the result as the state at its
// entry. With fresh set, as for controls and parsers, nothing of the caller's state is taken over.
void ComputeWriteSet::enterScope(const IR::ParameterList *parameters,
                                 const IR::IndexedVector<IR::Declaration> *locals,
                                 ProgramPoint entryPoint, bool fresh) {
    // A scope that declares something extends a copy: extending the caller's
    // object in place would leave the callee's parameters and locals in
    // definitions that the caller keeps using (the entry of a table for its
    // next action, the state before an if), so that every later point would
    // carry the storage of every action analysed before it.
    bool declares = parameters != nullptr || locals != nullptr;
    Definitions *defs = (fresh || reachingDefs == nullptr) ? new Definitions()
                        : declares                         ? new Definitions(*reachingDefs)
                                                           : reachingDefs;
    const auto *start = new ProgramPoints(entryPoint);
    const auto *uninit = new ProgramPoints(ProgramPoint::beforeStart);
    auto &storageMap = allDefinitions->storageMap;
    // Storage made on an earlier visit is reused, so that repeated walks speak of the same leaves.
    auto storageOf = [&](const IR::IDeclaration *decl) -> const StorageLocation * {
        const StorageLocation *loc = storageMap.getStorage(decl);
        return loc ? loc : storageMap.add(decl);
    };
    // Validity and last index have a defined state from the start, even where the contents are
    // uninitialized, as for an out parameter. This has to follow the definition of the whole
    // location, which would overwrite the validity bits.
    auto defineHeaderState = [&](const StorageLocation *loc) {
        defs->setDefinition(loc->getValidBits(), start);
        defs->setDefinition(loc->getLastIndexField(), start);
    };
    if (parameters != nullptr) {
        for (const auto *decl : parameters->parameters) {
            INTERNAL_CHECK_NULL(decl);
            const StorageLocation *loc = storageOf(decl);
            if (loc == nullptr) continue;
            // An out parameter has no value on entry, while the others hold one that counts as
            // written at the entry point.
            defs->setDefinition(loc, decl->direction == IR::Direction::Out ? uninit : start);
            defineHeaderState(loc);
        }
    }
    if (locals != nullptr) {
        for (const auto *decl : *locals) {
            const auto *variable = decl->to<IR::Declaration_Variable>();
            // Instances and other declarations have no storage to define.
            if (variable == nullptr) continue;
            const StorageLocation *loc = storageOf(decl);
            if (loc == nullptr) continue;
            // A parser's or control's own variable whose initial value stays
            // in its declaration (MoveInitializers excluded) holds it from
            // the start; one declared among statements starts anew there.
            defs->setDefinition(loc, variable->initializer != nullptr ? start : uninit);
            defineHeaderState(loc);
        }
    }
    allDefinitions->setDefinitionsAt(entryPoint, defs, true);
    reachingDefs = defs;
    LOG3("CWS Entered scope " << &entryPoint << " with " << defs->size() << " definitions");
}

void ComputeWriteSet::exitScope(const IR::ParameterList *parameters,
                                const IR::IndexedVector<IR::Declaration> *locals,
                                ProgramPoint point) {
    LOG5("CWS Exited scope " << &point);
    // The current snapshot may be filed at a point or have others built on it, so the removals are
    // made on a copy.
    reachingDefs = new Definitions(*reachingDefs);
    auto &storageMap = allDefinitions->storageMap;
    if (parameters != nullptr) {
        for (const auto *decl : parameters->parameters) {
            INTERNAL_CHECK_NULL(decl);
            // Taking the callee's storage out keeps it from being carried along by everything that
            // follows in the caller.
            if (const auto *loc = storageMap.getStorage(decl)) reachingDefs->removeLocation(loc);
        }
    }
    if (locals != nullptr) {
        for (const auto *decl : *locals) {
            if (!decl->is<IR::Declaration_Variable>()) continue;
            if (const auto *loc = storageMap.getStorage(decl)) reachingDefs->removeLocation(loc);
        }
    }
}

void ComputeWriteSet::visitVirtualMethods(const IR::IndexedVector<IR::Declaration> &declarations) {
    for (const auto *decl : declarations) {
        const auto *instance = decl->to<IR::Declaration_Instance>();
        if (instance == nullptr || instance->initializer == nullptr) continue;
        // Tells the handler of functions that the method belongs to an instance and is not entered
        // from a call in view, so that it is analysed outside of any call context.
        inVirtualImpl = true;
        visit(instance->initializer);
        inVirtualImpl = false;
    }
}

// Starts from scratch with its parameters and locals, and ends with a state that joins the three
// ways out: the end of the body, returns and exits. Fresh targets for returns and exits have to be
// in place before the body is visited.
bool ComputeWriteSet::preorder(const IR::P4Control *control) {
    LOG3("CWS Visiting " << IR::dbp(control));
    enterScope(control->getApplyParameters(), &control->controlLocals, ProgramPoint(control),
               true);
    exitDefs = new Definitions();
    returnDefs = new Definitions();
    visitVirtualMethods(control->controlLocals);
    visit(control->body);
    Definitions *end = reachingDefs->joinDefinitions(returnDefs)->joinDefinitions(exitDefs);
    // Overwrites what the block recorded for its normal end, so that the point of the body stands
    // for all ways out.
    return setDefinitions(end, control->body, true);
}

// Variables count as statements here because preorder records a snapshot for them; other
// declarations have none and are passed over. A state without statements ends as it began, so its
// entry point is used.
Definitions *ComputeWriteSet::getDefinitionsAfter(const IR::ParserState *state) {
    // The last statement records what holds at the end of the state.
    const IR::Node *last = nullptr;
    for (const auto *component : state->components)
        if (!component->is<IR::Declaration>() || component->is<IR::Declaration_Variable>())
            last = component;
    ProgramPoint point = last ? ProgramPoint(ProgramPoint(state), last) : ProgramPoint(state);
    return allDefinitions->getDefinitions(point);
}

namespace {

/// Whether a statement of a parser state may stop the parser with an error:
/// a call (an extract, a lookahead, a verify, a sub-parser) in it may.
bool mayFail(const IR::Node *statement) {
    bool found = false;
    forAllMatching<IR::MethodCallExpression>(statement,
                                             [&](const IR::MethodCallExpression *) { found = true; });
    return found;
}

}  // namespace

// Joins the snapshots that hold just before the statements that may fail. For extract; x = 1;
// verify; these are the state at entry and the one after x = 1. The result is null if no statement
// can fail.
Definitions *ComputeWriteSet::getDefinitionsAtFailures(const IR::ParserState *state) {
    Definitions *result = nullptr;
    Definitions *before = allDefinitions->getDefinitions(ProgramPoint(state), true);
    for (const auto *component : state->components) {
        if (component->is<IR::Declaration>() && !component->is<IR::Declaration_Variable>())
            continue;
        if (mayFail(component))
            result = (result ? result : new Definitions())->joinDefinitions(before);
        ProgramPoint after(ProgramPoint(state), component);
        // What holds after this component is what the next one finds.
        before = allDefinitions->getDefinitions(after, true);
    }
    return result;
}

// Spreads definitions from the start state along the transitions with a work list. A state is
// queued again when its entry grows, so states in a cycle are repeated until they settle; as joins
// just add writers this comes to an end. States that cannot be reached from the start are not
// walked.
bool ComputeWriteSet::preorder(const IR::P4Parser *parser) {
    LOG3("CWS Visiting " << IR::dbp(parser));
    const auto *startDecl = parser->getDeclByName(IR::ParserState::start);
    const auto *start = startDecl ? startDecl->to<IR::ParserState>() : nullptr;
    INTERNAL_CHECK_NULL(start);
    Definitions *atFailures = nullptr;
    enterScope(parser->getApplyParameters(), &parser->parserLocals, ProgramPoint(start), true);
    visitVirtualMethods(parser->parserLocals);

    ParserCallGraph transitions("transitions"_cs);
    ComputeParserCG cg(&transitions);
    cg.setCalledBy(this);
    parser->apply(cg, getContext());

    ParserStateQueue work(transitions, start);
    work.push(start);
    while (!work.empty()) {
        const IR::ParserState *state = work.pop();
        LOG3("Traversing " << IR::dbp(state));
        Definitions *entry = allDefinitions->getDefinitions(ProgramPoint(state));
        // The state is the context of its statements, which is where getDefinitionsAfter and
        // getDefinitionsAtFailures look them up.
        ComputeWriteSet nested(this, ProgramPoint(state), entry);
        // A state may come up again, so its points have to accept being overwritten.
        nested.revisited = true;
        state->apply(nested);
        Definitions *after = getDefinitionsAfter(state);
        // A statement that fails ends the parser, with what was written
        // before it.
        if (Definitions *failing = getDefinitionsAtFailures(state))
            atFailures = atFailures ? atFailures->joinDefinitions(failing) : failing;
        const auto *successors = transitions.calleesOf(state);
        if (successors == nullptr) continue;
        for (const auto *next : *successors) {
            // A state not reached before gives an empty snapshot here; the join then takes over
            // the predecessor's state, differs from the empty one and puts the state on the list.
            Definitions *before = allDefinitions->getDefinitions(ProgramPoint(next), true);
            Definitions *joined = before->joinDefinitions(after);
            if (joined->size() != before->size() || !(*joined == *before)) {
                setDefinitions(joined, next, true);
                work.push(next);
            }
        }
    }
    // Null if no walked state has a statement that may fail.
    allDefinitions->setFailureDefinitions(parser, atFailures);
    return false;
}

// The table runs one of its actions, so each action is walked from the same entry state and the
// results are joined. If one action writes x and another does not, x has both the new and the
// former writers afterwards.
bool ComputeWriteSet::preorder(const IR::P4Table *table) {
    LOG3("CWS Visiting " << IR::dbp(table));
    ProgramPoint point(callPrefix, table);
    enterScope(nullptr, nullptr, point, false);
    Definitions *entry = reachingDefs;
    Definitions *after = nullptr;
    // An action that ends in `exit` brings nothing to the join.
    Definitions *none = noPath();
    // Collected in a local list, because visiting the call of an action clears the member; it is
    // stored at the very end.
    decltype(actionDefs) perAction;
    const IR::ActionList *actions = table->getActionList();
    if (actions != nullptr) {
        for (const auto *element : actions->actionList) {
            const auto *call = element->expression->to<IR::MethodCallExpression>();
            if (call == nullptr) INTERNAL_BUG("%1%: unexpected entry in action list", element);
            reachingDefs = entry;
            visit(call);
            // The action's out and inout arguments are written when it ends,
            // as at a call statement.
            const LocationSet *written = getWrites(call);
            // After an exit the call does not return, so its out arguments are not written back.
            if (!written->isEmpty() && !reachingDefs->isUnreachable())
                reachingDefs = reachingDefs->writes(ProgramPoint(callPrefix, call), *written);
            if (const auto *path = call->method->to<IR::PathExpression>())
                // Snapshots are never changed in place: the pointer is enough.
                perAction.emplace_back(refMap->getDeclaration(path->path), reachingDefs);
            after = (after ? after : none)->joinDefinitions(reachingDefs);
        }
    }
    // No usable action list: the table runs no action and changes nothing.
    reachingDefs = after ? after : entry;
    // Every action exits: what follows is dead, but the uses analysis walks
    // it on as after a table and needs its definitions.
    if (reachingDefs->isUnreachable()) {
        reachingDefs = new Definitions(*reachingDefs);
        reachingDefs->setUnreachable(false);
    }
    // exitScope replaces the current snapshot by a copy; with nothing to remove, the one computed
    // here is put back.
    Definitions *result = reachingDefs;
    exitScope(nullptr, nullptr, point);
    reachingDefs = result;
    actionDefs = std::move(perAction);
    return false;
}

bool ComputeWriteSet::preorder(const IR::P4Action *action) {
    LOG3("CWS Visiting " << IR::dbp(action));
    // An action has its own returns; those collected so far for the enclosing body are set aside
    // and restored at the end.
    Definitions *saveReturn = returnDefs;
    auto *locals = new IR::IndexedVector<IR::Declaration>();
    // Takes the declarations at the top of the body. Variables in inner blocks are defined when
    // the walk comes to them.
    for (const auto *component : action->body->components)
        if (const auto *decl = component->to<IR::Declaration>()) locals->push_back(decl);
    ProgramPoint point(callPrefix, action);
    enterScope(action->parameters, locals, point, false);
    // A body that ends in `exit` leaves unreachable what follows the call.
    returnDefs = noPath();
    visit(action->body);
    reachingDefs = reachingDefs->joinDefinitions(returnDefs);
    // Replaces the record of the block, so that the point of the body includes the paths that left
    // through a return.
    setDefinitions(reachingDefs, action->body, true);
    exitScope(action->parameters, locals, point);
    returnDefs = saveReturn;
    return false;
}

bool ComputeWriteSet::preorder(const IR::Function *function) {
    if (inVirtualImpl) {
        LOG3("Virtual method");
        // Such a method is called from extern code and not from a known statement, so its points
        // begin with the function itself.
        callPrefix = ProgramPoint::beforeStart;
    }
    LOG3("CWS Visiting " << IR::dbp(function) << " called from " << &callPrefix);
    ProgramPoint point(callPrefix, function);
    // Collects variables at any depth, so that they all have storage and a state from the entry of
    // the function on.
    GetDeclarations declarations;
    function->body->apply(declarations);
    auto *locals = new IR::IndexedVector<IR::Declaration>(declarations.declarations);
    Definitions *saveReturn = returnDefs;
    enterScope(function->type->parameters, locals, point, false);
    returnDefs = new Definitions();
    visit(function->body);
    reachingDefs = reachingDefs->joinDefinitions(returnDefs);
    // A null node on top marks the end of the function and keeps this point apart from its entry
    // point.
    ProgramPoint end(point, nullptr);
    LOG3("CWS @" << &end << " with " << reachingDefs->size() << " defs");
    // The same implementation may be analysed again at the same point (from
    // a loop body or a re-queued parser state): the later analysis holds.
    allDefinitions->setDefinitionsAt(end, reachingDefs, true);
    // Runs after the end has been filed, so the record still has the parameters and locals while
    // the caller goes on without them.
    exitScope(function->type->parameters, locals, point);
    returnDefs = saveReturn;
    LOG3("Done " << IR::dbp(function));
    return false;
}

void ComputeWriteSet::dbprint(std::ostream &out) const {
    if (writeSets.size() == 0) out << "No writes";
    for (const auto &entry : writeSets) {
        out << IR::dbp(entry.first) << " writes ";
        printOrNull(out, entry.second);
        out << std::endl;
    }
}

// ---------------------------------------------------------------- debugging

namespace {
void dumpObject(const IHasDbPrint *object) {
    printOrNull(std::cout, object);
    endLine(std::cout);
}
}  // namespace

// Overloads that print to standard output, handy to call from a debugger. Those that take a
// pointer accept null and print "<null>".
void dump(const StorageLocation *location) { dumpObject(location); }
void dump(const StorageMap *map) { dumpObject(map); }
void dump(const LocationSet *set) { dumpObject(set); }
void dump(const ProgramPoint *point) { dumpObject(point); }
void dump(const ProgramPoint &point) { dumpObject(&point); }
void dump(const ProgramPoints *points) { dumpObject(points); }
void dump(const ProgramPoints &points) { dumpObject(&points); }
void dump(const Definitions *definitions) { dumpObject(definitions); }
void dump(const AllDefinitions *definitions) { dumpObject(definitions); }

}  // namespace P4
