#include "frontends/p4/def_use.h"

#include <cstring>
#include <iostream>
#include <string>

#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

const cstring StorageFactory::validFieldName = cstring("$valid");
const cstring StorageFactory::lastIndexFieldName = cstring("$last_index");
const LocationSet *LocationSet::empty = new LocationSet();
const ProgramPoint ProgramPoint::beforeStart;

namespace {

// Newline, flush, then the log's indentation: the end of line of every
// debug text here.
void endLine(std::ostream &out) {
    out << std::endl;
    Log::Detail::OutputLogPrefix::indent(out);
}

bool nameLess(cstring a, cstring b) {
    if (a.isNull()) return !b.isNull();
    if (b.isNull()) return false;
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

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

template <class Vector>
auto findFieldSlot(Vector &fields, cstring name) {
    return std::lower_bound(fields.begin(), fields.end(), name,
                            [](const FieldEntry &e, cstring n) { return nameLess(e.first, n); });
}

}  // namespace

// ---------------------------------------------------------------- locations

StorageLocation::StorageLocation(const IR::Type *type, cstring name) : type(type), name(name) {
    INTERNAL_CHECK_NULL(type);
}

LocationSet StorageLocation::removeHeaders() const {
    LocationSet result;
    removeHeaders(&result);
    return result;
}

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

void BaseLocation::removeHeaders(LocationSet *result) const { result->add(this); }

void BaseLocation::dbprint(std::ostream &out) const {
    cstring typeText = type ? IR::dbp(type) : cstring();
    out << (typeText.isNull() ? "<null>" : typeText.c_str()) << " "
        << (name.isNull() ? "<null>" : name.c_str());
}

void WithFieldsLocation::createField(cstring name, StorageLocation *field) {
    auto pos = findFieldSlot(fieldLocations, name);
    if (pos == fieldLocations.end() || pos->first != name) fieldLocations.insert(pos, {name, field});
    INTERNAL_CHECK_NULL(field);
}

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

void WithFieldsLocation::addField(cstring name, LocationSet *result) const {
    const StorageLocation *f = getField(name);
    INTERNAL_CHECK_NULL(f);
    result->add(f);
}

void WithFieldsLocation::removeHeaders(LocationSet *result) const {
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
    INTERNAL_CHECK(type->is<IR::Type_StructLike>(), "%1%: unexpected type", type);
}

void StructLocation::addValidBits(LocationSet *result) const {
    if (type->is<IR::Type_Header>()) {
        addField(StorageFactory::validFieldName, result);
        return;
    }
    for (const auto &field : fieldLocations) field.second->addValidBits(result);
}

void StructLocation::addLastIndexField(LocationSet *result) const {
    for (const auto &field : fieldLocations) field.second->addLastIndexField(result);
}

IndexedLocation::IndexedLocation(const IR::Type *type, cstring name)
    : StorageLocation(type, name) {
    const auto *indexed = type->to<IR::Type_Indexed>();
    INTERNAL_CHECK(indexed != nullptr, "%1%: unexpected type", type);
    elements.resize(indexed->getSize(), nullptr);
}

void IndexedLocation::createElement(unsigned index, StorageLocation *element) {
    elements[index] = element;
    INTERNAL_CHECK_NULL(element);
}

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

void ArrayLocation::addLastIndexField(LocationSet *result) const { result->add(lastIndexField); }

// ---------------------------------------------------------------- factory

StorageFactory::~StorageFactory() {
    for (auto *location : createdLocations) delete location;
}

StorageLocation *StorageFactory::create(const IR::Type *type, cstring name) const {
    if (type->is<IR::Type_Bits>() || type->is<IR::Type_Boolean>() ||
        type->is<IR::Type_Varbits>() || type->is<IR::Type_Enum>() ||
        type->is<IR::Type_SerEnum>() || type->is<IR::Type_Error>() || type->is<IR::Type_Var>() ||
        type->is<IR::Type_Newtype>())
        return construct<BaseLocation>(type, name);

    if (const auto *list = type->to<IR::Type_BaseList>()) {
        if (list->getSize() == 0) return construct<BaseLocation>(type, name);
        auto *result = construct<TupleLocation>(type, name);
        for (size_t i = 0; i < list->components.size(); i++) {
            auto *element = create(list->components.at(i), indexedName(name, i));
            result->createElement(i, element);
        }
        return result;
    }

    if (const auto *structLike = type->to<IR::Type_StructLike>()) {
        if (type->is<IR::Type_Struct>() && structLike->fields.empty())
            return construct<BaseLocation>(type, name);
        auto *result = construct<StructLocation>(type, name);
        StorageLocation *unionValid = nullptr;
        if (type->is<IR::Type_HeaderUnion>())
            unionValid = create(IR::Type_Boolean::get(), fieldName(name, validFieldName));
        for (const auto *field : structLike->fields) {
            cstring fname = fieldName(name, field->name.name);
            auto *child = create(field->type, fname);
            if (unionValid != nullptr) {
                auto *member = child ? child->checkedTo<StructLocation>() : nullptr;
                INTERNAL_CHECK_NULL(member);
                // Each member also carries the union's bit, under a key that
                // cannot clash with its own "$valid".
                member->replaceField(fieldName(fname, validFieldName), unionValid);
            }
            result->createField(field->name.name, child);
        }
        if (type->is<IR::Type_Header>())
            result->createField(validFieldName,
                                create(IR::Type_Boolean::get(), fieldName(name, validFieldName)));
        return result;
    }

    if (const auto *array = type->to<IR::Type_Array>()) {
        auto *result = construct<ArrayLocation>(type, name);
        for (size_t i = 0; i < array->getSize(); i++) {
            auto *element = create(array->elementType, indexedName(name, i));
            result->createElement(i, element);
        }
        result->lastIndexField =
            create(IR::Type_Bits::get(32, false), fieldName(name, lastIndexFieldName));
        return result;
    }
    return nullptr;
}

// ---------------------------------------------------------------- storage map

StorageMap::StorageMap(ReferenceMap *refMap, TypeMap *typeMap) : refMap(refMap), typeMap(typeMap) {
    INTERNAL_CHECK_NULL(refMap);
    INTERNAL_CHECK_NULL(typeMap);
}

StorageLocation *StorageMap::add(const IR::IDeclaration *decl) {
    INTERNAL_CHECK_NULL(decl);
    const IR::Type *type = typeMap->getType(decl->getNode(), true);
    if (type == nullptr) return nullptr;  // errors were reported already
    cstring name = cstring(decl->getName().name + "/" + decl->externalName());
    StorageLocation *result = factory.create(type, name);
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
    locations.insert(location);
}

void LocationSet::add(const StorageLocation *location) {
    INTERNAL_CHECK_NULL(location);
    locations.insert(location);
}

const LocationSet *LocationSet::join(const LocationSet *other) const {
    INTERNAL_CHECK_NULL(other);
    if (this == LocationSet::empty) return other;
    if (other == LocationSet::empty) return this;
    auto *result = new LocationSet(*this);
    for (const auto *location : other->locations) result->add(location);
    return result;
}

bool LocationSet::overlaps(const LocationSet *other) const {
    for (const auto *location : locations)
        if (other->locations.find(location) != other->locations.end()) return true;
    return false;
}

bool LocationSet::operator==(const LocationSet &other) const {
    if (locations.size() != other.locations.size()) return false;
    return std::equal(locations.begin(), locations.end(), other.locations.begin());
}

const LocationSet *LocationSet::getField(cstring field) const {
    auto *result = new LocationSet();
    for (const auto *location : locations) {
        if (const auto *strct = location->to<StructLocation>()) {
            if (field == StorageFactory::validFieldName &&
                strct->type->is<IR::Type_HeaderUnion>()) {
                for (const auto &member : strct->fields())
                    member.second->checkedTo<StructLocation>()->addField(field, result);
            } else {
                strct->addField(field, result);
            }
        } else if (const auto *array = location->to<ArrayLocation>()) {
            if (field == IR::Type_Array::next || field == IR::Type_Array::last) {
                for (const auto *element : array->getElements()) result->add(element);
            } else {
                for (const auto *element : array->getElements())
                    element->checkedTo<StructLocation>()->addField(field, result);
            }
        }
    }
    return result;
}

const LocationSet *LocationSet::getValidField() const {
    return getField(StorageFactory::validFieldName);
}

const LocationSet *LocationSet::getIndex(unsigned index) const {
    auto *result = new LocationSet();
    for (const auto *location : locations) {
        const auto *indexed = location->checkedTo<IndexedLocation>();
        indexed->addElement(index, result);
    }
    return result;
}

const LocationSet *LocationSet::allElements() const {
    auto *result = new LocationSet();
    for (const auto *location : locations) {
        const auto *array = location->checkedTo<ArrayLocation>();
        for (const auto *element : array->getElements()) result->add(element);
    }
    return result;
}

const LocationSet *LocationSet::getArrayLastIndex() const {
    auto *result = new LocationSet();
    for (const auto *location : locations)
        if (const auto *array = location->to<ArrayLocation>()) result->add(array->lastIndexField);
    return result;
}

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
    auto *result = new LocationSet();
    for (const auto *location : locations) result->addCanonical(location);
    return result;
}

LocationSet::canonical_iterator::canonical_iterator(const LocationSet &set) {
    for (auto it = set.locations.rbegin(); it != set.locations.rend(); ++it) stack.push_back(*it);
    unwrap();
}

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
    constexpr uint64_t M = 0x9fb21c651e98df25ULL;
    auto rotl = [](uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
    uint64_t t = (rotl(h, 49) ^ rotl(h, 24) ^ h) * M;
    t = t ^ ((t >> 35) + x);
    t = t * M;
    return t ^ (t >> 28);
}

size_t loc_t::hash() const {
    if (computedHash != 0) return computedHash;
    uint32_t a = static_cast<uint32_t>(node->id);
    a ^= a >> 15;
    a *= 0x85ebca77U;
    a ^= a >> 13;
    a *= 0xc2b2ae3dU;
    a ^= a >> 16;
    uint64_t result = a;
    if (parent != nullptr) {
        uint64_t p = parent->hash();
        p ^= p >> 33;
        p *= 0xc2b2ae3d27d4eb4fULL;
        p ^= p >> 29;
        p *= 0x165667b19e3779f9ULL;
        p ^= p >> 32;
        result = DefUse::mix(a, p);
    }
    computedHash = result;
    return result;
}

bool loc_t::operator==(const loc_t &other) const {
    if (node != other.node) return false;
    if (parent == other.parent) return true;
    if (parent == nullptr || other.parent == nullptr) return false;
    return *parent == *other.parent;
}

// ---------------------------------------------------------------- program points

ProgramPoint::ProgramPoint(const IR::Node *node) {
    INTERNAL_CHECK_NULL(node);
    stack.push_back(node);
}

ProgramPoint::ProgramPoint(const ProgramPoint &context, const IR::Node *node)
    : stack(context.stack) {
    stack.push_back(node);
}

void ProgramPoint::assign(const ProgramPoint &context, const IR::Node *node) {
    if (&context != this) stack = context.stack;
    stack.push_back(node);
}

size_t ProgramPoint::hash() const {
    uint64_t h = 0;
    for (const auto *node : stack)
        h = DefUse::mix(h, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)));
    return h;
}

void ProgramPoint::dbprint(std::ostream &out) const {
    if (stack.empty()) {
        out << "<BeforeStart>";
        return;
    }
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
    const IR::Node *lastNode = stack.back();
    if (lastNode != nullptr &&
        (lastNode->is<IR::BaseAssignmentStatement>() || lastNode->is<IR::MethodCallStatement>())) {
        out << "[[";
        lastNode->dbprint(out);
        out << "]]";
    }
}

void ProgramPoints::add(const ProgramPoints *from) {
    points.insert(from->points.begin(), from->points.end());
}

const ProgramPoints *ProgramPoints::merge(const ProgramPoints *with) const {
    if (with == this) return this;
    const ProgramPoints *big = this, *small = with;
    if (with->points.size() > points.size()) std::swap(big, small);
    ProgramPoints *result = nullptr;
    for (const auto &point : small->points) {
        if (big->points.count(point)) continue;
        if (result == nullptr) result = new ProgramPoints(*big);
        result->points.insert(point);
    }
    return result ? result : big;
}

bool ProgramPoints::operator==(const ProgramPoints &other) const {
    if (points.size() != other.points.size()) return false;
    for (const auto &point : points)
        if (!other.points.count(point)) return false;
    return true;
}

void ProgramPoints::dbprint(std::ostream &out) const {
    out << "{";
    for (const auto &point : points) {
        point.dbprint(out);
        out << " ";
    }
    out << "}";
}

// ---------------------------------------------------------------- definitions

void Definitions::setDefinition(const LocationSet &locations, const ProgramPoints *points) {
    for (const auto *leaf : locations.canonical()) definitions[leaf] = points;
}

void Definitions::setDefinition(const StorageLocation *location, const ProgramPoints *points) {
    INTERNAL_CHECK_NULL(location);
    setDefinition(LocationSet(location), points);
}

const ProgramPoints *Definitions::getDefinition(const BaseLocation *location) const {
    auto it = definitions.find(location);
    return it == definitions.end() ? nullptr : it->second;
}

const ProgramPoints *Definitions::getPoints(const LocationSet &locations) const {
    auto *result = new ProgramPoints();
    for (const auto *leaf : locations.canonical()) {
        const ProgramPoints *points = getDefinition(leaf);
        INTERNAL_CHECK(points != nullptr, "no definitions found for %1%", leaf);
        result->add(points);
    }
    return result;
}

Definitions *Definitions::writes(ProgramPoint point, const LocationSet &locations) const {
    auto *result = new Definitions(*this);
    const auto *points = new ProgramPoints(point);
    result->setDefinition(locations, points);
    return result;
}

void Definitions::removeLocation(const StorageLocation *location) {
    INTERNAL_CHECK_NULL(location);
    LocationSet set(location);
    for (const auto *leaf : set.canonical()) {
        auto it = definitions.find(leaf);
        if (it != definitions.end()) definitions.erase(it);
    }
}

Definitions *Definitions::joinDefinitions(const Definitions *other) const {
    auto *result = new Definitions();
    for (const auto &entry : other->definitions) {
        const ProgramPoints *mine = getDefinition(entry.first);
        result->definitions[entry.first] = mine ? mine->merge(entry.second) : entry.second;
    }
    for (const auto &entry : definitions) {
        if (other->getDefinition(entry.first) == nullptr)
            result->definitions[entry.first] = entry.second;
    }
    result->unreachable = unreachable && other->unreachable;
    return result;
}

bool Definitions::operator==(const Definitions &other) const {
    if (definitions.size() != other.definitions.size()) return false;
    for (const auto &entry : definitions) {
        const ProgramPoints *theirs = other.getDefinition(entry.first);
        if (theirs == nullptr || entry.second == nullptr) {
            if (theirs != entry.second) return false;
            continue;
        }
        if (!(*entry.second == *theirs)) return false;
    }
    return true;
}

void Definitions::dbprint(std::ostream &out) const {
    if (unreachable) {
        out << "  Unreachable";
        endLine(out);
    }
    if (definitions.size() == 0) out << "  Empty definitions";
    bool first = true;
    for (const auto &entry : definitions) {
        if (!first) endLine(out);
        first = false;
        out << "  ";
        entry.first->dbprint(out);
        out << "=>";
        printOrNull(out, entry.second);
    }
}

Definitions *AllDefinitions::getDefinitions(ProgramPoint point, bool emptyIfNotFound) {
    auto it = atPoint.find(point);
    if (it != atPoint.end()) return it->second;
    if (!emptyIfNotFound) INTERNAL_BUG("Unknown point %1% for definitions", &point);
    auto *defs = new Definitions();
    setDefinitionsAt(point, defs, false);
    return defs;
}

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

void AllDefinitions::dbprint(std::ostream &out) const {
    for (const auto &entry : atPoint) {
        entry.first.dbprint(out);
        out << " => ";
        printOrNull(out, entry.second);
        endLine(out);
    }
}

// ---------------------------------------------------------------- debugging

namespace {
void dumpObject(const IHasDbPrint *object) {
    printOrNull(std::cout, object);
    endLine(std::cout);
}
}  // namespace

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
