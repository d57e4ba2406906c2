// The type-inference engine: walk protocol, canonical types, generic
// specialization, instantiation, unification entry points.

#include "frontends/p4/typeChecking/typeChecker.h"

#include <algorithm>
#include <map>
#include <vector>

#include "frontends/common/constantFolding.h"
#include "frontends/common/qzm_context.h"
#include "frontends/p4/typeChecking/typeSubstitutionVisitor.h"
#include "ir/configuration.h"
#include "ir/dbprint.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"
#include "lib/written_text.h"

namespace P4 {

namespace {

// Both overloads stop at the first match, so repeating the annotation makes no difference. The
// parameter form serves containerInstantiation, the method form checkAbstractMethods.
bool isOptional(const IR::Parameter* parameter) {
    for (const auto* a : parameter->annotations)
        if (a->name.name == IR::Annotation::optionalAnnotation) return true;
    return false;
}

bool isOptional(const IR::Method* method) {
    for (const auto* a : method->annotations)
        if (a->name.name == IR::Annotation::optionalAnnotation) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and the walk protocol

TypeInferenceBase::TypeInferenceBase(TypeMap* typeMap, bool readOnly, bool checkArrayIndices,
                                     bool reportUnresolved)
    : typeMap(typeMap),
      readOnly(readOnly),
      checkArrayIndices(checkArrayIndices),
      reportUnresolved(reportUnresolved) {
    // The methods below dereference the map without testing it again, so a null one has to be
    // stopped at construction.
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    visitSharedOnce = false;
}

// Builds a read-only engine that draws its fresh names from the caller's set, so a type variable
// made here cannot repeat a name the caller already took from that set. A null pointer is
// accepted: start() then creates a set of its own.
TypeInferenceBase::TypeInferenceBase(TypeMap* typeMap,
                                     std::shared_ptr<Detail::UsedNames> variableNames)
    : typeMap(typeMap),
      variableNames(std::move(variableNames)),
      readOnly(true),
      checkArrayIndices(true),
      reportUnresolved(false) {
    INTERNAL_CHECK(typeMap != nullptr, "Null typeMap");
    visitSharedOnce = false;
}

// Prepares the per-walk state. Whether a new generation begins in the map depends on
// enclosingKnown: enclosedBy sets it just before a learner is applied, and such a walk keeps the
// records it was handed. Without the flag, the object is at the outside of everything, and its
// list of enclosing records starts empty.
void TypeInferenceBase::start(const IR::Node* node) {
    if (node->is<IR::P4Program>()) LOG2("TypeInference for " << IR::dbp(node));
    startNode = node;
    // A root typed again may be typed otherwise.
    typeMap->forgetTypesApplied(node);
    // Only the rewriting walks are followed by passes that read bindings; a
    // learner (its enclosing records given) is part of the walk it serves.
    if (!enclosingKnown) {
        typeMap->beginWalk(!readOnly);
        enclosingRecords.clear();
    }
    // The flag is good for one walk. If it stayed set, a second apply of the same object without
    // enclosedBy would take itself for a learner and would not begin a walk in the map.
    enclosingKnown = false;
    // An existing set is kept, whether it came from the constructor or from an earlier walk of
    // this object, so names already handed out stay taken.
    if (!variableNames) variableNames = std::make_shared<Detail::UsedNames>();
}

// Asks about the original node, because the map is keyed by nodes of the tree and a rewriting walk
// may be holding a copy. Rules call this first and return at once on true, which makes a second
// visit of a shared node cheap and keeps it from reporting the same errors again.
bool TypeInferenceBase::done() const {
    const IR::Node* original = getOriginal();
    bool typed = typeMap->typedBefore(original);
    LOG3("TI Visiting " << IR::dbp(original) << (typed ? " done" : ""));
    return typed;
}

void TypeInferenceBase::finish(const IR::Node* node) {
    // This pass object outlives the walk: it lets go of the tree.
    startNode = nullptr;
    currentActionList = nullptr;
    enclosingRecords.clear();
    // A learner's root is usually a type or an expression. Its walk ends here, so it leaves the
    // map's program-level record alone while the walk it serves is still under way.
    if (!node->is<IR::P4Program>()) return;
    typeMap->forgetPrevious();
    typeMap->updateMap(node);
    LOG3("Typemap: " << std::endl << typeMap);
}

// Decides by the node's class alone and needs no walk state, which is why ApplyTypesToExpressions
// can use the same test. A class has to be a StatOrDecl as well as appear in the list below:
// adding one that is not a StatOrDecl to the list would have no effect.
bool TypeInferenceBase::isCheckpointKind(const IR::Node* node) {
    if (!node->is<IR::StatOrDecl>()) return false;
    return node->is<IR::Statement>() || node->is<IR::P4Action>() || node->is<IR::P4Table>() ||
           node->is<IR::ParserState>() || node->is<IR::Declaration_Variable>() ||
           node->is<IR::Declaration_Constant>() || node->is<IR::Declaration_Instance>() ||
           node->is<IR::Function>() || node->is<IR::P4ValueSet>();
}

bool TypeInferenceBase::isCheckpoint(const IR::Node* node) const {
    // The walk's root is the walk's own business.
    if (node == nullptr || ctxt == nullptr) return false;
    if (isCheckpointKind(node)) return true;
    // A declaration of the program (the program visits them in place).
    return ctxt->parent == nullptr && ctxt->node->is<IR::P4Program>();
}

// Condenses the surroundings that can influence typing into one number. reuseChecked compares it
// with the number stored in a checkpoint, so anything a rule reads from the enclosing nodes has to
// enter here: otherwise a result found in one place could be reused in another where the rule
// would decide differently.
size_t TypeInferenceBase::checkpointContext() const {
    // The running value is multiplied at each step, so the mix depends on the order of the
    // records: a table inside a control does not simply hash like a control inside a table.
    auto mix = [](size_t h, size_t v) { return (h ^ v) * 0x9E3779B97F4A7C15ull + (h >> 29); };
    size_t h = currentActionList != nullptr ? 1 : 0;
    for (const Visitor_Context* record : enclosingRecords) {
        const IR::Node* node = record->original;
        // The class of every enclosing record is mixed in first, and what follows depends on the
        // class. Controls, parsers, tables and properties add their name, so a rebuilt control of
        // the same name gives the same number. Functions, instances, methods and externs add their
        // address, so a rebuilt one gives another number and its checkpoints are typed again.
        h = mix(h, static_cast<size_t>(node->typeId()));
        // Rules compare these by name, and look into these themselves.
        if (const auto* control = node->to<IR::P4Control>())
            h = mix(h, std::hash<cstring>()(control->name.name));
        else if (const auto* parser = node->to<IR::P4Parser>())
            h = mix(h, std::hash<cstring>()(parser->name.name));
        else if (const auto* table = node->to<IR::P4Table>())
            h = mix(h, std::hash<cstring>()(table->name.name));
        else if (const auto* property = node->to<IR::Property>())
            h = mix(h, std::hash<cstring>()(property->name.name));
        else if (node->is<IR::Function>() || node->is<IR::Declaration_Instance>() ||
                 node->is<IR::Method>() || node->is<IR::Type_Extern>())
            h = mix(h, reinterpret_cast<size_t>(node));
    }
    return h;
}

// Returns true when `node` needs no new typing because an earlier result still holds, and false
// when the caller has to type it in the ordinary way. The cheap refusals come first: no
// checkpoint, other surroundings, missing index checks, dropped bindings. Looking up again the
// names that were read is the last and most costly test.
bool TypeInferenceBase::reuseChecked(const IR::Node* node, size_t context) {
    bool current = false;
    const TypeMap::Checkpoint* checkpoint = typeMap->findCheckpoint(node, &current);
    if (checkpoint == nullptr || checkpoint->context != context) return false;
    // One typed without the index checks passes no walk that makes them,
    // unless it holds no index (learners check them in any case) and no
    // stack type, whose size a second typing checks.
    if (checkArrayIndices && !checkpoint->indicesChecked &&
        IR::subtreeHolds(node, {IR::ArrayIndex::static_typeId(), IR::Type_Array::static_typeId()}))
        return false;
    // A rewriting walk leaves the bindings to the passes after it.
    if (!readOnly && !current && checkpoint->bindingsDropped) return false;
    // A type typed in this generation is passed by as it is.
    if (current && node->is<IR::Type>()) return false;
    // Names are looked up again as from within `node`.
    Visitor_Context here{ctxt, node, node, nullptr, 0, ctxt->depth + 1};
    // The lookup below starts from ctxt, so a record for `node` is pushed for its duration. The
    // record lives on this stack frame, and ctxt has to be put back before any return: left in
    // place it would dangle as soon as the method ends.
    const Visitor_Context* saved = ctxt;
    ctxt = &here;
    bool holds = typeMap->readsHold(
        *checkpoint, current,
        [this](const IR::Path* path, TypeMap::Reading how, const IR::Node* decl) {
            auto found = lookupAgain(path, static_cast<PathKind>(how));
            // A name still holds when it finds exactly one declaration and that is the very node
            // found before. A name that now finds two, for example because an overload was added,
            // fails the test, as does one that finds an equal copy of the old declaration.
            return found.size() == 1 && found.front()->getNode() == decl;
        });
    ctxt = saved;
    if (!holds) return false;
    LOG3("TI Visiting " << IR::dbp(node) << " typed by an earlier walk");
    if (current) {
        // Its entries precede those of the checkpoints around it.
        typeMap->spoilOpen();
    } else {
        typeMap->adopt(node, *checkpoint);
    }
    return true;
}

const IR::IDeclaration* TypeInferenceBase::getDeclaration(const IR::This* pointer,
                                                          bool notNull) const {
    // The checkpoints record the paths they read so that reuseChecked can look them up again. A
    // `this` has no path to look up, so the checkpoints still open are told that they rest on
    // something of that sort.
    typeMap->spoilOpen();
    return ResolutionContext::getDeclaration(pointer, notNull);
}

// A null result means that some error has been reported, and callers return quietly on it. The
// test is on the total count, not on errors about this element: with no error at all, a missing
// type is a fault of the compiler itself and ends the run.
const IR::Type* TypeInferenceBase::getType(const IR::Node* element) const {
    const IR::Type* type = typeMap->getType(element, false);
    if (type != nullptr) return type;
    if (errorCount() > 0) return nullptr;
    INTERNAL_BUG("Could not find type of %1% %2%", IR::dbp(element), element);
}

void TypeInferenceBase::setType(const IR::Node* element, const IR::Type* type) {
    typeMap->setType(element, type);
}

void TypeInferenceBase::addSubstitutions(const TypeVariableSubstitution* tvs) {
    typeMap->addSubstitutions(tvs);
}

// Has to be called just before the learner is applied, since start() uses up the flag set here.
// The records point into the context chain of the walk that is under way, so they hold only while
// that walk stays where it is; finish() drops them.
void TypeInferenceBase::enclosedBy(const TypeInferenceBase* caller,
                                   const Visitor_Context* context) {
    enclosingKnown = true;
    // The usual case: the learner starts where its caller stands, and the caller's list is right
    // as it is. From another context the list is collected afresh by following the parents.
    if (caller != nullptr && context == caller->ctxt) {
        enclosingRecords = caller->enclosingRecords;
        return;
    }
    enclosingRecords.clear();
    for (const Visitor_Context* c = context; c != nullptr; c = c->parent) {
#define QZM_TYPEINF_IS(T) c->node->is<IR::T>() ||
        if (c->node != nullptr && (QZM_TYPEINF_ENCLOSING_PLAIN(QZM_TYPEINF_IS)
                                       QZM_TYPEINF_ENCLOSING_RULED(QZM_TYPEINF_IS) false))
            enclosingRecords.push_back(c);
#undef QZM_TYPEINF_IS
    }
    // The parents are met from the inside out, while the list runs from the outermost to the
    // innermost record. For an action in a control the loop finds action, control and this leaves
    // control, action. checkpointContext depends on the order.
    std::reverse(enclosingRecords.begin(), enclosingRecords.end());
}

ReadOnlyTypeInference* TypeInferenceBase::readOnlyClone() const {
    return new ReadOnlyTypeInference(typeMap, variableNames);
}

// Types a node that the rules have made and that the map does not know yet, so that later getType
// calls on it and its parts succeed. It returns true on failure, not on success. The walk starts
// at `context`, so names in the new node are looked up as from that place.
bool TypeInferenceBase::learn(const IR::Node* node, Visitor* caller,
                              const Visitor_Context* context) {
    // The walk of a type or expression that is typed already stops at its
    // root; most of what the rules learn is, and a learner costs a visitor.
    if ((node->is<IR::Type>() || node->is<IR::Expression>()) && !node->is<IR::Type_SerEnum>() &&
        typeMap->typedBefore(node))
        return false;
    auto* clone = readOnlyClone();
    clone->enclosedBy(this, context);
    clone->setCalledBy(caller);
    clone->setName("TypeInference learner");
    // The count is compared with its value before the walk, so errors reported earlier in the
    // program do not make this node look wrong.
    unsigned before = errorCount();
    node->apply(*clone, context);
    if (errorCount() > before) {
        error(ErrorType::ERR_TYPE_ERROR, "Error while analyzing %1%", node);
        return true;
    }
    return false;
}

bool TypeInferenceBase::isLeftValue(const IR::Expression* expression) const {
    // DefaultExpression is accepted here without an entry in the map, so nothing has to mark it as
    // a left value beforehand.
    return typeMap->isLeftValue(expression) || expression->is<IR::DefaultExpression>();
}

// ---------------------------------------------------------------------------
// The engine's own small rules

TypeInferenceBase::PreorderResult TypeInferenceBase::preorder(const IR::P4Program* program) {
    currentActionList = nullptr;
    const IR::Node* original = getOriginal();
    // A program the map already describes needs no second read-only walk, and the `true` in the
    // result keeps the walk from entering it. A rewriting walk goes on even then, because what it
    // is run for is the tree it returns as well as the map.
    if (typeMap->checkMap(original)) {
        if (readOnly) {
            LOG2("No need to typecheck");
            return {program, true};
        }
    }
    return {program, false};
}

const IR::Node* TypeInferenceBase::postorder(const IR::Declaration_MatchKind* decl) {
    if (done()) return decl;
    // The members get the type, not the declaration: it is the members that are used as values,
    // for instance in a table's key.
    for (const auto* member : decl->members) setType(member, IR::Type_MatchKind::get());
    return decl;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Annotation* annotation) {
    // Other annotations have no typed expressions in their body, so there is nothing to check in
    // them.
    if (!annotation->structured) return annotation;
    std::vector<const IR::Expression*> values;
    if (const auto* list = std::get_if<IR::Vector<IR::Expression>>(&annotation->body)) {
        for (const auto* e : *list) values.push_back(e);
    } else if (const auto* kv =
                   std::get_if<IR::IndexedVector<IR::NamedExpression>>(&annotation->body)) {
        for (const auto* ne : *kv) values.push_back(ne->expression);
    } else {
        INTERNAL_BUG("Unexpected variant field");
    }
    for (const auto* e : values) {
        // The loop goes on after this error, so one value can be reported both for not being
        // constant and for its type, and later values are still checked.
        if (!typeMap->isCompileTimeConstant(e))
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: structured annotation must be compile-time constant values", e);
        const IR::Type* t = getType(e);
        if (t == nullptr) continue;
        // Sized integers are refused too: the literal 5 has type int and passes, while 8w5 has
        // type bit<8> and does not.
        if (t->is<IR::Type_InfInt>() || t->is<IR::Type_String>() || t->is<IR::Type_Boolean>())
            continue;
        // A named constant stands as its value here, placed at its declaration,
        // which comes before the annotation: the annotation is shown first.
        if (e->srcInfo.isValid() && annotation->srcInfo.isValid() &&
            e->srcInfo.getStart() < annotation->srcInfo.getStart()) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%2%: illegal type for structured annotation; must be int, string or bool",
                  annotation, e);
        } else {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: illegal type for structured annotation; must be int, string or bool", e);
        }
    }
    return annotation;
}

const IR::Node* TypeInferenceBase::postorder(const IR::Argument* argument) {
    if (done()) return argument;
    const IR::Type* t = getType(argument->expression);
    // The expression has already failed with an error, so the argument is left without a type and
    // adds no error of its own.
    if (t == nullptr) return argument;
    setTypes(getOriginal(), argument, t);
    return argument;
}

// ---------------------------------------------------------------------------
// Canonical types

const IR::Type* TypeInferenceBase::getTypeType(const IR::Node* element) const {
    const IR::Type* type = typeMap->getType(element, false);
    if (type == nullptr) {
        if (errorCount() > 0) return nullptr;
        INTERNAL_BUG("Could not find type of %1%", element);
    }
    // A node that denotes a type is recorded with a Type_Type around its canonical type, and a
    // value is recorded with its type directly. For the type expression bit<8> the entry is
    // Type_Type(bit<8>) and the result is bit<8>; asking this about a value is a mistake of the
    // caller and stops the compiler.
    const auto* tt = type->to<IR::Type_Type>();
    if (tt == nullptr) INTERNAL_BUG("%1%: expected a TypeType", IR::dbp(type));
    return tt->type;
}

// Returns `type` itself when no field changes, so callers can tell by pointer whether there is a
// new type to learn. Null means that a field has no canonical type. Name, annotations and source
// position carry over to the copy.
const IR::Type* TypeInferenceBase::canonicalizeFields(const IR::Type_StructLike* type) {
    // The fields are rebuilt only when a field's type changed: most uses
    // of a big struct type find it canonical already.
    bool changed = false;
    std::vector<const IR::Type*> types;
    types.reserve(type->fields.size());
    for (const auto* field : type->fields) {
        const IR::Type* ftype = canonicalize(field->type);
        if (ftype == nullptr) return nullptr;
        if (ftype != field->type) changed = true;
        INTERNAL_CHECK(!ftype->is<IR::Type_Type>(), "%1%: TypeType in field type", field);
        types.push_back(ftype);
    }
    if (!changed) return type;
    // A struct with the same changed field types gives the same copy as last time. Without this,
    // each use of the struct would produce another node, and comparisons by pointer between two
    // uses would fail.
    if (const auto* known = typeMap->fieldsCopy(type, types)) return known;
    IR::IndexedVector<IR::StructField> fields;
    // `types` holds one entry per field in field order, so this iterator and the loop over the
    // fields advance together.
    auto ftype = types.begin();
    for (const auto* field : type->fields)
        fields.push_back(
            new IR::StructField(field->srcInfo, field->name, field->annotations, *ftype++));
    // The kind has to survive the copy, since later rules ask for a struct, a header or a union.
    // Whatever is none of the three becomes a Type_UnknownStruct, which is built without type
    // parameters, so a further struct-like class needs a branch of its own.
    const IR::Type_StructLike* copy;
    if (type->is<IR::Type_Struct>())
        copy = new IR::Type_Struct(type->srcInfo, type->name, type->annotations,
                                   type->typeParameters, fields);
    else if (type->is<IR::Type_Header>())
        copy = new IR::Type_Header(type->srcInfo, type->name, type->annotations,
                                   type->typeParameters, fields);
    else if (type->is<IR::Type_HeaderUnion>())
        copy = new IR::Type_HeaderUnion(type->srcInfo, type->name, type->annotations,
                                        type->typeParameters, fields);
    else
        copy = new IR::Type_UnknownStruct(type->srcInfo, type->name, type->annotations, fields);
    typeMap->setFieldsCopy(type, copy);
    return copy;
}

// Finds the representative of a type. When nothing beneath it changes, the kinds rebuilt here hand
// back the same pointer, and setTypeType and the recursive calls rely on that: a different pointer
// means a new node. Null is returned when a part has no canonical form, and callers pass it on
// without adding an error.
const IR::Type* TypeInferenceBase::canonicalize(const IR::Type* type) {
    if (type == nullptr) return nullptr;
    // A type typed before is answered from the map. Its entry is normally the Type_Type wrapper,
    // which is taken off; this also ends the recursion early for the parts of large types.
    if (const IR::Type* known = typeMap->getType(type, false)) {
        if (const auto* tt = known->to<IR::Type_Type>()) return tt->type;
        return known;
    }
    if (const auto* tt = type->to<IR::Type_Type>()) return canonicalize(tt->type);
    if (type->is<IR::Type_SpecializedCanonical>() || type->is<IR::Type_InfInt>() ||
        type->is<IR::Type_Action>() || type->is<IR::Type_Error>() ||
        type->is<IR::Type_Newtype>() || type->is<IR::Type_Table>() || type->is<IR::Type_Any>())
        return type;
    if (type->is<IR::Type_Dontcare>()) return IR::Type_Dontcare::get();
    if (type->is<IR::Type_Base>()) {
        const auto* bits = type->to<IR::Type_Bits>();
        if (bits == nullptr) return type;
        // Two places that both write bit<8> hold two nodes, and both lead to one shared object
        // here, so later comparisons succeed by pointer. The shared object occurs nowhere in the
        // program, so no walk would type it: its own Type_Type entry is made when it is first
        // needed.
        const IR::Type* shared = IR::canonicalBits(bits);
        if (typeMap->getType(shared, false) == nullptr)
            typeMap->setType(shared, new IR::Type_Type(shared));
        return shared;
    }
    if (type->is<IR::Type_Enum>() || type->is<IR::Type_SerEnum>() ||
        type->is<IR::Type_ActionEnum>())
        return type;
    // A list-like type canonicalized before gives the same form again, so a
    // nested one is not walked anew at each level. A stack of unknown size
    // is left out: its comparison reports it each time.
    const auto* sized = type->to<IR::Type_Array>();
    bool listLike = type->is<IR::Type_BaseList>() || type->is<IR::Type_P4List>() ||
                    (sized != nullptr && sized->sizeKnown());
    if (listLike) {
        if (const IR::Type* known = typeMap->canonicalForm(type)) return known;
    }
    // Forms found while an error was reported are not kept, so that the
    // error comes again where it came before.
    unsigned errorsBefore = errorCount();
    // Wraps the returns of the array and list-like cases so that a form is stored under the type
    // it was asked for, not only under the rebuilt type. Since the error count is taken before any
    // component is visited, an error deep inside a nested tuple also prevents the storing.
    auto remember = [&](const IR::Type* canon) {
        if (listLike && errorCount() == errorsBefore) typeMap->setCanonicalForm(type, canon);
        return canon;
    };
    if (const auto* set = type->to<IR::Type_Set>()) {
        const IR::Type* element = canonicalize(set->elementType);
        if (element == nullptr) return nullptr;
        // The set type is still returned after this error, so the walk goes on and can find
        // further errors.
        if (element->is<IR::Type_Array>() || element->is<IR::Type_Set>() ||
            element->is<IR::Type_HeaderUnion>())
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Sets of %2% are not supported", type,
                  element);
        if (element == set->elementType) return type;
        return new IR::Type_Set(type->srcInfo, element);
    }
    if (const auto* array = type->to<IR::Type_Array>()) {
        const IR::Type* element = canonicalize(array->elementType);
        if (element == nullptr) return nullptr;
        const IR::Type* result = array;
        if (element != array->elementType)
            result = new IR::Type_Array(type->srcInfo, element, array->size);
        // The size expression is carried over unchanged; only the element type is replaced before
        // the map is asked for its representative of the whole.
        return remember(typeMap->getCanonical(result));
    }
    if (const auto* list = type->to<IR::Type_P4List>()) {
        const IR::Type* element = canonicalize(list->elementType);
        if (element == nullptr) return nullptr;
        const IR::Type* result = list;
        if (element != list->elementType) result = new IR::Type_P4List(type->srcInfo, element);
        return remember(typeMap->getCanonical(result));
    }
    if (const auto* list = type->to<IR::Type_List>()) {
        bool anySet = false, changed = false;
        IR::Vector<IR::Type> components;
        for (const IR::Type* component : list->components) {
            // A list with a set among its components stands for a set of tuples. The set is taken
            // off before the component is canonicalized: the list (set<bit<8>>, bit<16>) ends up
            // as set<tuple<bit<8>, bit<16>>>, as for a select label that mixes a mask with a plain
            // value.
            if (const auto* set = component->to<IR::Type_Set>()) {
                anySet = true;
                component = set->elementType;
            }
            const IR::Type* canon = canonicalize(component);
            if (canon == nullptr) return nullptr;
            if (canon != component) changed = true;
            components.push_back(canon);
        }
        if (anySet) {
            const IR::Type* tuple =
                typeMap->getCanonical(new IR::Type_Tuple(type->srcInfo, components));
            // Only the tuple inside is the map's representative. The set around it is a new node
            // each time and is not remembered, so two such sets are to be compared by equivalence
            // and not by pointer.
            return new IR::Type_Set(type->srcInfo, tuple);
        }
        if (changed)
            return remember(typeMap->getCanonical(new IR::Type_List(type->srcInfo, components)));
        return remember(typeMap->getCanonical(list));
    }
    if (const auto* tuple = type->to<IR::Type_Tuple>()) {
        bool changed = false;
        IR::Vector<IR::Type> components;
        for (const IR::Type* component : tuple->components) {
            const IR::Type* canon = canonicalize(component);
            if (canon == nullptr) return nullptr;
            if (canon != component) changed = true;
            components.push_back(canon);
        }
        const IR::Type* result = tuple;
        if (changed) result = new IR::Type_Tuple(type->srcInfo, components);
        return remember(typeMap->getCanonical(result));
    }
    if (type->is<IR::Type_Parser>() || type->is<IR::Type_Control>()) {
        const auto* arch = type->to<IR::Type_ArchBlock>();
        const IR::ParameterList* applyParams = type->is<IR::Type_Parser>()
                                                   ? type->to<IR::Type_Parser>()->applyParams
                                                   : type->to<IR::Type_Control>()->applyParams;
        const IR::ParameterList* params = canonicalizeParameters(applyParams);
        if (params == nullptr) return nullptr;
        // The check runs on the canonical parameters, after typedefs and the like have been
        // resolved, because it judges them by their types. A refused parameter list leaves the
        // whole type without a canonical form.
        if (!checkParameters(params, true, true)) return nullptr;
        if (params == applyParams) return type;
        if (type->is<IR::Type_Parser>())
            return new IR::Type_Parser(type->srcInfo, arch->name, arch->annotations,
                                       arch->typeParameters, params);
        return new IR::Type_Control(type->srcInfo, arch->name, arch->annotations,
                                    arch->typeParameters, params);
    }
    if (const auto* package = type->to<IR::Type_Package>()) {
        const IR::ParameterList* params = canonicalizeParameters(package->constructorParams);
        if (params == nullptr) return nullptr;
        if (params == package->constructorParams) return type;
        return new IR::Type_Package(type->srcInfo, package->name, package->annotations,
                                    package->typeParameters, params);
    }
    if (const auto* control = type->to<IR::P4Control>()) {
        // The block's own type is read from the map rather than canonicalized, so it has to be
        // typed before the block. The result combines it with the canonical constructor
        // parameters; locals and body are passed on as they are and are not walked here.
        const IR::Type* ctype = getTypeType(control->type);
        if (ctype == nullptr) return nullptr;
        const auto* controlType = ctype->to<IR::Type_Control>();
        INTERNAL_CHECK_NULL(controlType);
        const IR::ParameterList* params = canonicalizeParameters(control->constructorParams);
        if (params == nullptr) return nullptr;
        if (controlType == control->type && params == control->constructorParams) return type;
        return new IR::P4Control(control->srcInfo, control->name, controlType, params,
                                 control->controlLocals, control->body);
    }
    if (const auto* parser = type->to<IR::P4Parser>()) {
        const IR::Type* ptype = getTypeType(parser->type);
        if (ptype == nullptr) return nullptr;
        const auto* parserType = ptype->to<IR::Type_Parser>();
        INTERNAL_CHECK_NULL(parserType);
        const IR::ParameterList* params = canonicalizeParameters(parser->constructorParams);
        if (params == nullptr) return nullptr;
        if (parserType == parser->type && params == parser->constructorParams) return type;
        return new IR::P4Parser(parser->srcInfo, parser->name, parserType, params,
                                parser->parserLocals, parser->states);
    }
    if (const auto* ext = type->to<IR::Type_Extern>()) {
        bool changed = false;
        IR::Vector<IR::Method> methods;
        for (const auto* method : ext->methods) {
            const IR::Type* mtype = canonicalize(method->type);
            if (mtype == nullptr) return nullptr;
            // Methods that stay the same are kept as nodes, so their entries in the map remain
            // valid. If none changes, the extern itself is returned.
            if (mtype != method->type) {
                const auto* methodType = mtype->to<IR::Type_Method>();
                INTERNAL_CHECK_NULL(methodType);
                auto* copy = new IR::Method(method->srcInfo, method->name, methodType,
                                            method->isAbstract, method->annotations);
                // A rebuilt method has no entry in the map. It gets one at once, because getType
                // on a method without a type would stop the compiler.
                setType(copy, methodType);
                method = copy;
                changed = true;
            }
            methods.push_back(method);
        }
        if (!changed) return type;
        return new IR::Type_Extern(ext->srcInfo, ext->name, ext->typeParameters, methods,
                                   ext->annotations);
    }
    if (const auto* method = type->to<IR::Type_Method>()) {
        const IR::Type* returnType = nullptr;
        // A constructor has no return type. The null is kept, so the comparison below finds it
        // equal and does not force a copy.
        if (method->returnType != nullptr) {
            returnType = canonicalize(method->returnType);
            if (returnType == nullptr) return nullptr;
        }
        const IR::ParameterList* params = canonicalizeParameters(method->parameters);
        if (params == nullptr) return nullptr;
        if (!checkParameters(params, false, false)) return nullptr;
        if (returnType == method->returnType && params == method->parameters) return type;
        return new IR::Type_Method(type->srcInfo, method->typeParameters, returnType, params,
                                   method->name);
    }
    if (const auto* st = type->to<IR::Type_StructLike>()) return canonicalizeFields(st);
    if (const auto* spec = type->to<IR::Type_Specialized>()) {
        // Base and arguments are checked before anything is substituted: the base must be generic,
        // and the counts must agree. For struct S<T, U>, writing S<bit<8>> gives 2 against 1 and
        // is refused, so specialize() can pair parameters and arguments by position.
        const IR::Type* base = canonicalize(spec->baseType);
        if (base == nullptr) return nullptr;
        const auto* generic = base->to<IR::IMayBeGenericType>();
        if (generic == nullptr) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: Type %2% is not generic and thus it cannot be specialized using type "
                  "arguments",
                  type, base);
            return nullptr;
        }
        size_t parameterCount = generic->getTypeParameters()->parameters.size();
        if (parameterCount != spec->arguments->size()) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: Type %2% has %3% type parameter(s), but it is specialized with %4%", type,
                  base, parameterCount, spec->arguments->size());
            return nullptr;
        }
        auto* arguments = new IR::Vector<IR::Type>();
        for (const IR::Type* argument : *spec->arguments) {
            const IR::Type* atype = getTypeType(argument);
            if (atype == nullptr) return nullptr;
            // The specialized form of a block is looked through as well, so C<bit<8>> is refused
            // as a type argument just as C is when C is a control.
            const IR::Type* tested = atype;
            if (const auto* sc = atype->to<IR::Type_SpecializedCanonical>())
                tested = sc->baseType;
            if (tested->is<IR::Type_Control>() || tested->is<IR::Type_Parser>() ||
                tested->is<IR::Type_Package>() || tested->is<IR::P4Parser>() ||
                tested->is<IR::P4Control>()) {
                error(ErrorType::ERR_TYPE_ERROR, "%1%: Cannot use %2% as a type parameter", type,
                      tested);
                return nullptr;
            }
            const IR::Type* canon = canonicalize(atype);
            if (canon == nullptr) return nullptr;
            arguments->push_back(canon);
        }
        const IR::Type* substituted = specialize(generic, arguments, getChildContext());
        if (substituted == nullptr) return nullptr;
        // The result keeps the generic base and the arguments next to the substituted type. Code
        // that needs fields or methods uses `substituted`, while typedInvalid and assignment take
        // the written form of the whole, so the type arguments stay visible in the program.
        auto* result =
            new IR::Type_SpecializedCanonical(type->srcInfo, base, arguments, substituted);
        LOG2("Scanning the specialized type");
        // The substituted type is made of new nodes that the map has not seen. They are typed
        // before the result is handed out; a failure shows in the error count, since the return
        // value is not used.
        learn(result, this, getChildContext());
        return result;
    }
    // Reached for a kind that no branch handles. After an earlier error this may be a consequence
    // of it and gives null; otherwise it is a fault of the compiler.
    if (errorCount() == 0) INTERNAL_BUG("Unexpected type %1%", IR::dbp(type));
    return nullptr;
}

// Records that a type expression denotes its canonical type and returns that type, or null after
// an error. On null nothing is recorded, so later questions about the node end in getTypeType's
// null path. With `learnIt` false the caller takes over typing the canonical form.
const IR::Type* TypeInferenceBase::setTypeType(const IR::Type* type, bool learnIt) {
    if (done()) return type;
    const IR::Type* node = type;
    // A read-only walk leaves the tree as it is, so the original is the node whose parts the map
    // knows. A rewriting walk uses `type`, which holds the children as already rewritten.
    if (readOnly) node = getOriginal<IR::Type>();
    const IR::Type* canon = canonicalize(node);
    if (canon == nullptr) return nullptr;
    if (canon != node && learnIt) {
        if (learn(canon, this, getChildContext())) return nullptr;
    }
    auto* tt = new IR::Type_Type(canon);
    setTypes(getOriginal(), type, tt);
    return canon;
}

// Answers for casts written in the program, which allow more than the implicit conversions that
// assignment makes. It goes by the source type: each block for a kind of source returns for every
// destination, so a later block is not a fallback for an earlier one. Equivalent types pass before
// any of them, except an action, which cannot be cast at all.
bool TypeInferenceBase::canCastBetween(const IR::Type* dest, const IR::Type* src) const {
    if (src->is<IR::Type_Action>()) return false;
    if (typeMap->equivalent(src, dest)) return true;
    if (const auto* nt = dest->to<IR::Type_Newtype>()) {
        const IR::Type* underlying = getTypeType(nt->type);
        if (typeMap->equivalent(underlying, src)) return true;
    }
    if (const auto* fromBits = src->to<IR::Type_Bits>()) {
        // One cast may change the width or the signedness, not both. bit<8> to bit<16> and bit<8>
        // to int<8> are accepted; bit<8> to int<16> is refused and has to be written as two casts.
        if (const auto* toBits = dest->to<IR::Type_Bits>())
            return fromBits->size == toBits->size || fromBits->isSigned == toBits->isSigned;
        // Only bit<1> converts to bool; int<1> does not, although it has the same width. The block
        // for a boolean source mirrors this.
        if (dest->is<IR::Type_Boolean>()) return !fromBits->isSigned && fromBits->size == 1;
        if (const auto* se = dest->to<IR::Type_SerEnum>())
            return typeMap->equivalent(getTypeType(se->type), src);
        return dest->is<IR::Type_InfInt>();
    }
    if (src->is<IR::Type_Boolean>()) {
        const auto* toBits = dest->to<IR::Type_Bits>();
        return toBits != nullptr && !toBits->isSigned && toBits->size == 1;
    }
    if (src->is<IR::Type_InfInt>())
        return dest->is<IR::Type_Bits>() || dest->is<IR::Type_Boolean>() ||
               dest->is<IR::Type_InfInt>();
    if (const auto* nt = src->to<IR::Type_Newtype>())
        return typeMap->equivalent(getTypeType(nt->type), dest);
    if (const auto* se = src->to<IR::Type_SerEnum>()) {
        const IR::Type* underlying = getTypeType(se->type);
        // The width has to match the underlying type: an enum over bit<8> casts to bit<8> but not
        // to bit<16>. Two such enums convert into each other when their underlying types agree.
        if (dest->is<IR::Type_Bits>()) return typeMap->equivalent(underlying, dest);
        if (const auto* dse = dest->to<IR::Type_SerEnum>())
            return typeMap->equivalent(underlying, getTypeType(dse->type));
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Generic specialization

const IR::Type* TypeInferenceBase::specialize(const IR::IMayBeGenericType* type,
                                              const IR::Vector<IR::Type>* arguments,
                                              const Visitor_Context* context) {
    // Pairs type parameters with arguments by position and substitutes them in the whole generic
    // type. Null comes back both when the bindings do not fit and when the substitution yields
    // nothing; specializeCall treats null as a fault of the compiler, so its arguments have to fit
    // beforehand.
    auto* bindings = new TypeVariableSubstitution();
    if (!bindings->setBindings(type->getNode(), type->getTypeParameters(), arguments))
        return nullptr;
    LOG2("Translation map\n" << bindings);
    TypeVariableSubstitutionVisitor tsv(bindings);
    const IR::Node* result = tsv.substitute(type->getNode(), context);
    if (result == nullptr) return nullptr;
    LOG2("Specialized " << type << "\n\tinto " << result);
    return result->to<IR::Type>();
}

// Works with the map and context it is given and applies a learner of its own, so that it can
// serve code that is not itself a rule of this walk. The returned type has its parts typed.
const IR::Type_MethodBase* TypeInferenceBase::specializeCall(TypeMap* typeMap,
                                                             const IR::Type_MethodBase* type,
                                                             const IR::Vector<IR::Type>* arguments,
                                                             const Visitor_Context* context) {
    // The same generic type at the same arguments gives the same node again. That saves the typing
    // and lets callers compare results by pointer.
    if (const IR::Type* known = typeMap->getSpecialization(type, arguments))
        return known->checkedTo<IR::Type_MethodBase>();
    const IR::Type* specialized = specialize(type, arguments, context);
    INTERNAL_CHECK_NULL(specialized);
    const auto* result = specialized->to<IR::Type_MethodBase>();
    INTERNAL_CHECK_NULL(result);
    // Records the types of the specialized type's parts; changes nothing.
    unsigned before = errorCount();
    ReadOnlyTypeInference typing(typeMap);
    // There is no calling engine whose list could be copied, so the enclosing records are
    // collected from `context`. A result whose typing reported errors is returned but not stored.
    typing.enclosedBy(nullptr, context);
    result->apply(typing, context);
    if (errorCount() == before) typeMap->setSpecialization(type, arguments, result);
    return result;
}

// Gives a generic type variables of its own for one use. unifyBase puts its bindings into the
// shared map, so two uses of E<T> with the same T would collide: the first might bind T to bit<8>
// and the second ask for bit<16>. The clone is typed before it is returned, so getType works on
// its methods and parameters.
const IR::Type* TypeInferenceBase::cloneWithFreshTypeVariables(
    const IR::IMayBeGenericType* type) {
    TypeVariableSubstitution tvs;
    for (const auto* v : type->getTypeParameters()->parameters) {
        auto* tv = new IR::Type_Var(v->srcInfo, v->getName());
        bool success = tvs.setBinding(v, tv);
        if (!success) INTERNAL_BUG("%1%: failed replacing %2% with %3%", type, v, tv);
    }
    TypeVariableSubstitutionVisitor sv(&tvs, true, true);
    sv.setCalledBy(this);
    const IR::Node* cloned = sv.substitute(type->getNode(), getChildContext());
    INTERNAL_CHECK_NULL(cloned);
    learn(cloned, this, getChildContext());
    LOG3("Cloned for type variables " << type << " into " << cloned);
    return cloned->to<IR::Type>();
}

// ---------------------------------------------------------------------------
// Unification entry points

TypeVariableSubstitution* TypeInferenceBase::unifyBase(
    bool allowCasts, const IR::Node* errorPosition, const IR::Type* destType,
    const IR::Type* srcType, std::string_view errorFormat,
    std::initializer_list<const IR::Node*> errorArgs,
    std::vector<std::pair<const IR::Type*, const IR::Type*>>* groundCasts,
    const Util::SourceInfo& writtenFirst) {
    INTERNAL_CHECK_NULL(destType);
    INTERNAL_CHECK_NULL(srcType);
    // Identical types need no solving. The empty substitution means that the types fit and nothing
    // was bound, which callers must keep apart from null, the sign of failure. `groundCasts`
    // receives no entry on this path.
    if (srcType == destType) return new TypeVariableSubstitution();
    // Solving starts from the bindings made so far, so a variable fixed by an earlier call keeps
    // its meaning here.
    TypeConstraints constraints(typeMap->getBindings(), typeMap);
    BinaryConstraint* constraint;
    if (allowCasts)
        constraint = new CanBeImplicitlyCastConstraint(destType, srcType, errorPosition);
    else
        constraint = new EqualityConstraint(destType, srcType, errorPosition);
    // The constraint form follows the use: assignments allow implicit casts from source to
    // destination, while constructor calls and abstract methods ask for equal types.
    constraint->validate();
    if (!errorFormat.empty()) constraint->setError(errorFormat, errorArgs);
    constraint->writtenFirst = writtenFirst;
    LOG3("Adding constraint " << constraint);
    constraints.add(constraint);
    // Only this solving reports into `groundCasts`: a later one, from
    // elsewhere, must not write into a vector gone with its caller.
    struct Recording {
        TypeConstraints& constraints;
        Recording(TypeConstraints& constraints,
                  std::vector<std::pair<const IR::Type*, const IR::Type*>>* into)
            : constraints(constraints) {
            constraints.recordGroundCasts(into);
        }
        ~Recording() { constraints.recordGroundCasts(nullptr); }
    } recording(constraints, groundCasts);
    TypeVariableSubstitution* tvs = constraints.solve();
    // What was inferred becomes visible to the rest of the walk through the map, not only to the
    // caller. This is why generic types are cloned with fresh variables before they are unified.
    addSubstitutions(tvs);
    return tvs;
}

// Folds in the rewriting walk only, since a read-only walk must leave the tree as it stands. If
// folding gives nothing that is an expression, the original is used. The result is then typed,
// because a folded constant is a new node without an entry in the map.
const IR::Expression* TypeInferenceBase::constantFold(const IR::Expression* expression) {
    if (readOnly) return expression;
    DoConstantFolding folder(this, typeMap, false, new ConstantFoldingPolicy());
    const auto* folded = expression->apply(folder, getChildContext());
    const auto* result = folded ? folded->to<IR::Expression>() : expression;
    if (result == nullptr) result = expression;
    learn(result, this, getChildContext());
    LOG3("Folded " << expression << " into " << result);
    return result;
}

// Turns an initializer into a struct expression that names the destination type, and converts each
// field by a nested assignment(). The caller has unified the types already. On an error, and for
// any other expression, such as a variable of the struct type, `source` itself comes back.
const IR::Expression* TypeInferenceBase::convertStructLike(const IR::Expression* source,
                                                           const IR::Type* sourceType,
                                                           const IR::Type* destType,
                                                           const IR::Type_StructLike* structType,
                                                           bool constant) {
    const IR::Type* p4Type = destType->getP4Type();
    typeMap->setType(p4Type, new IR::Type_Type(destType));
    // New nodes go through this helper, since the map keeps both the type and the compile-time
    // flag by node: a rebuilt initializer would otherwise lose the flag of the one it replaces.
    auto record = [&](const IR::Expression* e) {
        setType(e, destType);
        if (constant) typeMap->setCompileTimeConstant(e);
        return e;
    };
    const auto* se = source->to<IR::StructExpression>();
    // Only an initializer as written takes the destination's struct type: a
    // value that has the type of one (a generic function's result on it)
    // is no struct value.
    if ((sourceType->is<IR::Type_UnknownStruct>() && se == nullptr) ||
        (sourceType->is<IR::Type_List>() && !source->is<IR::ListExpression>())) {
        error(ErrorType::ERR_TYPE_ERROR,
              "%1%: Cannot cast implicitly type '%2%' to type '%3%'; give the initializer "
              "its type where it is written",
              source, sourceType, destType);
        return source;
    }
    if (se != nullptr &&
        (sourceType->is<IR::Type_UnknownStruct>() || sourceType->is<IR::Type_Struct>())) {
        // With `...` as the last component, fewer components than fields are accepted. Without it
        // the counts must agree, and the field loop then finds any name that is missing.
        bool dots = !se->components.empty() && se->components.back()->is<IR::NamedDots>();
        if (se->components.size() != structType->fields.size() && !dots) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: destination type expects %2% fields, but source only has %3%",
                  source, structType->fields.size(), se->components.size());
            return source;
        }
        bool changed = false;
        IR::IndexedVector<IR::NamedExpression> components;
        // Goes by the destination's fields, so a rebuilt initializer has their order: { b = 2, a =
        // 1 } for a struct with a before b gives a, then b. With dots, the fields that are not
        // given are skipped, and the dots are put back at the end.
        for (const auto* field : structType->fields) {
            const auto* component = se->components.getDeclaration<IR::NamedExpression>(field->name.name);
            if (component == nullptr || component->is<IR::NamedDots>()) {
                if (dots) continue;
                error(ErrorType::ERR_TYPE_ERROR, "No initializer for field %1%", field->name);
                return source;
            }
            const IR::Expression* converted =
                assignment(source, field->type, component->expression);
            if (converted != component->expression) changed = true;
            components.push_back(new IR::NamedExpression(field->name, converted));
        }
        if (dots) components.push_back(se->components.back());
        // No field was converted. An initializer that already has a named struct type needs no
        // change at all. One without a type still needs the name, so it is rebuilt from its
        // components exactly as written, in their own order.
        if (!changed) {
            if (!sourceType->is<IR::Type_UnknownStruct>()) return source;
            components = se->components;
        }
        return record(new IR::StructExpression(source->srcInfo, p4Type, p4Type, components));
    }
    // A list is matched by position and gets the field names: for fields bit<8> a and bit<16> b, {
    // 1, 2 } becomes { a = (bit<8>)1, b = (bit<16>)2 }.
    if (const auto* list = source->to<IR::ListExpression>()) {
        bool dots = list->containsDots();
        if (list->components.size() != structType->fields.size() && !dots) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: destination type expects %2% fields, but source only has %3%", source,
                  structType->fields.size(), list->components.size());
            return source;
        }
        IR::IndexedVector<IR::NamedExpression> components;
        size_t i = 0;
        for (const auto* field : structType->fields) {
            if (i >= list->components.size()) break;
            const IR::Expression* element = list->components.at(i);
            // At the last element the dots stand for all remaining fields, so { 1, ... } gives a =
            // 1 followed by the dots. If the fields run out first, as for { 1, 2, ... } with two
            // fields, the loop ends before reaching the dots and they are dropped.
            if (dots && i == list->components.size() - 1) {
                components.push_back(
                    new IR::NamedDots(field->srcInfo, element->checkedTo<IR::Dots>()));
                break;
            }
            const IR::Expression* converted = assignment(source, field->type, element);
            components.push_back(new IR::NamedExpression(field->name, converted));
            i++;
        }
        return record(new IR::StructExpression(source->srcInfo, p4Type, p4Type, components));
    }
    return source;
}

// Looks through conditional expressions: c ? {#} : {#} counts, at any depth. If one branch has a
// type of its own, the whole does not count and goes through unification.
bool isUntypedInvalid(const IR::Expression* expression) {
    if (expression->is<IR::Invalid>()) return true;
    const auto* mux = expression->to<IR::Mux>();
    return mux != nullptr && isUntypedInvalid(mux->e1) && isUntypedInvalid(mux->e2);
}

// Returns null when `dest` is neither a header nor a header union, and the caller then goes on to
// ordinary unification, which reports the mismatch. Both branches of a conditional are given the
// same destination, so they succeed or fail together.
const IR::Expression* TypeInferenceBase::typedInvalid(const IR::Expression* invalid,
                                                      const IR::Type* dest) {
    if (const auto* mux = invalid->to<IR::Mux>()) {
        const IR::Expression* e1 = typedInvalid(mux->e1, dest);
        const IR::Expression* e2 = typedInvalid(mux->e2, dest);
        if (e1 == nullptr || e2 == nullptr) return nullptr;
        const auto* typed = new IR::Mux(mux->srcInfo, mux->type, mux->e0, e1, e2);
        setType(typed, dest);
        // The branches are compile-time values in any case, so the condition alone decides whether
        // the conditional expression is one.
        if (typeMap->isCompileTimeConstant(mux->e0)) typeMap->setCompileTimeConstant(typed);
        return typed;
    }
    // A generic header or union at its type arguments is the one it stands for.
    const IR::Type* concrete = dest;
    if (const auto* sc = dest->to<IR::Type_SpecializedCanonical>()) concrete = sc->substituted;
    // The type written into the expression is that of `dest`, not of `concrete`, so a generic
    // header keeps its type arguments: `concrete` only decides between the header and the union
    // form.
    const IR::Type* p4Type = dest->getP4Type();
    const IR::Expression* typed = nullptr;
    if (concrete->is<IR::Type_Header>())
        typed = new IR::InvalidHeader(invalid->srcInfo, p4Type, p4Type);
    else if (concrete->is<IR::Type_HeaderUnion>())
        typed = new IR::InvalidHeaderUnion(invalid->srcInfo, p4Type, p4Type);
    if (typed == nullptr) return nullptr;
    setType(p4Type, new IR::Type_Type(dest));
    setType(typed, dest);
    // `{#}` is a compile-time value, and so is its typed form.
    typeMap->setCompileTimeConstant(typed);
    return typed;
}

// Checks that an expression can be stored in a place of type `destType` and returns it with the
// conversions made explicit. The same pointer back means nothing had to change, or an error was
// reported; callers that care look at the error count. `written` and `writtenAt` affect only how a
// mismatch is reported.
const IR::Expression* TypeInferenceBase::assignment(const IR::Node* errorPosition,
                                                    const IR::Type* destType,
                                                    const IR::Expression* sourceExpression,
                                                    const IR::Expression* written,
                                                    const Util::SourceInfo& writtenAt) {
    if (destType->is<IR::Type_Unknown>()) INTERNAL_BUG("Unknown destination type");
    if (destType->is<IR::Type_Dontcare>()) return sourceExpression;
    const IR::Type* initType = getType(sourceExpression);
    if (initType == nullptr) return sourceExpression;
    // `{#}` stored into a header or a header union takes the type of its
    // place, as a cast to that type would give it.
    if (isUntypedInvalid(sourceExpression)) {
        // A null result is not an error yet. The code falls through to unification, which reports
        // `{#}` in an unsuitable place like any other mismatch.
        if (const auto* invalid = typedInvalid(sourceExpression, destType)) return invalid;
    }
    // The elements of an initializer are converted by nested calls; what
    // the outermost one learns about casts holds for all of them.
    struct Nesting {
        TypeInferenceBase* self;
        explicit Nesting(TypeInferenceBase* self) : self(self) { ++self->assignmentDepth; }
        ~Nesting() {
            // Runs on every return path, the error returns included. The two sets hold what was
            // learned about one outermost initializer, so they are emptied when the depth is back
            // at zero and not after each element.
            if (--self->assignmentDepth == 0) {
                self->groundCastsUnified.clear();
                self->typedLiterals.clear();
            }
        }
    } nesting(this);
    // A literal of an enclosing initializer is cast to a new type over the
    // bits it was given, as it is in an assignment of its own.
    bool typedLiteral = false;
    // Take a literal 1 in a list for a field of a new type over bit<8>. The outer call has already
    // replaced the literal's open type by bit<8>, so the nested call no longer sees an int.
    // Membership in typedLiterals shows that the literal had no written width, and the matching
    // underlying type allows the cast that would otherwise be refused.
    if (destType->is<IR::Type_Newtype>() && typedLiterals.count(sourceExpression) != 0) {
        const IR::Type* underlying = underNewtypes(destType);
        if (underlying == nullptr) return sourceExpression;
        typedLiteral = typeMap->equivalent(underlying, initType);
    }
    TypeVariableSubstitution* tvs = nullptr;
    if (typedLiteral || groundCastsUnified.count({destType, initType}) != 0) {
        // Unifying again would succeed and bind nothing.
        tvs = new TypeVariableSubstitution();
    } else {
        std::vector<std::pair<const IR::Type*, const IR::Type*>> groundCasts;
        tvs = unifyBase(true, errorPosition, destType, initType,
                        "Source expression '%1%' produces a result of type '%2%' which cannot "
                        "be assigned to a left-value with type '%3%'",
                        {written != nullptr ? written : sourceExpression, initType, destType},
                        &groundCasts,
                        QZMContext::inputIsP4_14() ? Util::SourceInfo()
                        : writtenAt.isValid()      ? writtenAt
                        : written != nullptr       ? written->srcInfo
                        // A constant folded before typing (an argument).
                        : sourceExpression->is<IR::Constant>() ? sourceExpression->srcInfo
                                                               : Util::SourceInfo());
        // Pairs are kept only after success, so a failing element is unified again and reports its
        // own error. The pairs hold type pointers: equal types held in different nodes are simply
        // unified once more.
        if (tvs != nullptr) groundCastsUnified.insert(groundCasts.begin(), groundCasts.end());
    }
    if (tvs == nullptr) return sourceExpression;
    // Some literals had an open type that is now fixed. They are replaced by constants of that
    // type, and convert() types the new expression. `initType` keeps the type from before this
    // step, and the tests below rely on that.
    if (tvs->size() != 0) {
        ConstantTypeSubstitution cts(tvs, typeMap, this);
        cts.recordTyped(&typedLiterals);
        sourceExpression = cts.convert(sourceExpression, getChildContext());
    }
    // Unification looks at the underlying type, so it may accept a plain number for a serializable
    // enum. That conversion has to be written as a cast, and here it is refused when it is not.
    if (destType->is<IR::Type_SerEnum>() && !typeMap->equivalent(destType, initType) &&
        !initType->is<IR::Type_Any>()) {
        error(ErrorType::ERR_TYPE_ERROR,
              "'%1%': values of type '%2%' cannot be implicitly cast to type '%3%'",
              errorPosition, initType, destType);
        return sourceExpression;
    }
    // Makes the conversion of an int visible to later passes: bit<8> x = 5 becomes bit<8> x =
    // (bit<8>)5, with the last argument marking the cast as implicit. An expression of type int
    // has a compile-time value, so the cast is recorded as one. A destination that is int itself
    // needs no cast.
    if ((initType->is<IR::Type_InfInt>() || typedLiteral) && !destType->is<IR::Type_InfInt>()) {
        const IR::Type* p4Type = destType->getP4Type();
        if (p4Type != nullptr) {
            auto* cast = new IR::Cast(sourceExpression->srcInfo, p4Type, sourceExpression, true);
            // The type written in the cast may be a node that is already typed. It gets an entry
            // only if it has none, so an existing one is not replaced.
            if (typeMap->getType(p4Type, false) == nullptr)
                setType(p4Type, new IR::Type_Type(destType));
            setType(cast, destType);
            typeMap->setCompileTimeConstant(cast);
            sourceExpression = cast;
        }
    }
    const IR::Type* concreteType = destType;
    if (const auto* sc = destType->to<IR::Type_SpecializedCanonical>())
        concreteType = sc->substituted;
    // Read after the cast above was made, so the flag belongs to the expression that is now being
    // converted and passes on to whatever is built from it.
    bool constant = typeMap->isCompileTimeConstant(sourceExpression);
    auto record = [&](const IR::Expression* e) {
        setType(e, destType);
        if (constant) typeMap->setCompileTimeConstant(e);
        return e;
    };
    // An anonymous struct (a typeless initializer that bound a type
    // variable) has no name to give the initializer: it stays as written.
    if (concreteType->is<IR::Type_UnknownStruct>()) return sourceExpression;
    if (const auto* st = concreteType->to<IR::Type_StructLike>())
        return convertStructLike(sourceExpression, initType, destType, st, constant);
    if (const auto* tuple = concreteType->to<IR::Type_Tuple>()) {
        const auto* list = sourceExpression->to<IR::ListExpression>();
        if (list == nullptr) return sourceExpression;
        bool dots = list->containsDots();
        if (tuple->getSize() != list->components.size() && !dots) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: destination type expects %2% fields, but source only has %3%",
                  errorPosition, tuple->getSize(), list->components.size());
            return sourceExpression;
        }
        bool changed = false;
        IR::Vector<IR::Expression> elements;
        for (size_t i = 0; i < tuple->getSize() && i < list->components.size(); i++) {
            const IR::Expression* element = list->components.at(i);
            // Dots at the end stand for the elements that are not given. They are kept as they
            // are, since they have no value to convert.
            if (dots && i == list->components.size() - 1) {
                elements.push_back(element);
                break;
            }
            const IR::Expression* converted = assignment(sourceExpression, tuple->at(i), element);
            if (converted != element) changed = true;
            elements.push_back(converted);
        }
        // If no element was converted, the list stays the same node and keeps its entries in the
        // map.
        if (!changed) return sourceExpression;
        return record(new IR::ListExpression(elements));
    }
    if (const auto* array = concreteType->to<IR::Type_Array>()) {
        const auto* list = sourceExpression->to<IR::ListExpression>();
        if (list == nullptr) return sourceExpression;
        // Tested before getSize() is called, since the size comes from an expression that need not
        // be a constant.
        if (!array->sizeKnown()) {
            // A stack whose size is not a constant cannot take an initializer.
            error(ErrorType::ERR_TYPE_ERROR, "%1%: Size of header stack %2% is not a constant",
                  errorPosition, array);
            return sourceExpression;
        }
        bool dots = list->containsDots();
        size_t size = array->getSize();
        if (size != list->components.size() && !dots) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: destination type expects %2% elements, but source only has %3%",
                  errorPosition, size, list->components.size());
            return sourceExpression;
        }
        IR::Vector<IR::Expression> elements;
        for (size_t i = 0; i < size && i < list->components.size(); i++) {
            const IR::Expression* element = list->components.at(i);
            if (dots && i == list->components.size() - 1) {
                elements.push_back(element);
                break;
            }
            // No change test is made here, unlike in the tuple case: a list has to become a header
            // stack expression even if each element already fits. For H[2], { h1, h2 } becomes a
            // stack expression over the same two elements.
            elements.push_back(assignment(sourceExpression, array->elementType, element));
        }
        return record(
            new IR::HeaderStackExpression(sourceExpression->srcInfo, elements, array->getP4Type()));
    }
    return sourceExpression;
}

// ---------------------------------------------------------------------------
// ConstantTypeSubstitution

ConstantTypeSubstitution::ConstantTypeSubstitution(TypeVariableSubstitution* subst,
                                                   TypeMap* typeMap, TypeInferenceBase* tc)
    : subst(subst), typeMap(typeMap), tc(tc) {
    INTERNAL_CHECK_NULL(subst);
    INTERNAL_CHECK_NULL(typeMap);
    INTERNAL_CHECK_NULL(tc);
    LOG3("ConstantTypeSubstitution " << subst);
}

namespace {

/// `type` with the variables that `bindings` bind replaced, one after the other.
const IR::Type* resolved(const TypeVariableSubstitution* bindings, const IR::Type* type) {
    // Follows chains of bindings: with T bound to U and U bound to bit<8>, T gives bit<8>. A
    // variable without a binding ends the chain and is returned itself, so callers must expect a
    // variable as the result. A variable bound to itself is a fault of the compiler.
    while (const auto* tv = type->to<IR::ITypeVar>()) {
        const IR::Type* next = bindings->lookup(tv);
        if (next == nullptr) break;
        if (next == type) INTERNAL_BUG("Cycle in substitutions: %1%", type);
        type = next;
    }
    return type;
}

/// Whether every expression under `root` has a type. One that has none
/// failed with an error of its own, which typing it again would repeat.
bool allTyped(const TypeMap* typeMap, const IR::Expression* root) {
    struct Finder : public Inspector {
        const TypeMap* typeMap;
        bool untyped = false;
        explicit Finder(const TypeMap* typeMap) : typeMap(typeMap) {}
        // Once one untyped expression is found, the answer is settled and the walk enters no
        // further subtrees.
        bool preorder(const IR::Expression* expression) override {
            if (!untyped && !typeMap->contains(expression)) untyped = true;
            return !untyped;
        }
    } finder(typeMap);
    root->apply(finder);
    return !finder.untyped;
}

}  // namespace

// Gives a literal the type that unification found for it. The integer type of a literal acts as a
// type variable here: with the type of 1 bound to bit<8>, the literal becomes a constant of type
// bit<8> with the same value and base. A literal that already has a fixed type is left alone.
const IR::Node* ConstantTypeSubstitution::postorder(IR::Constant* constant) {
    const IR::Type* type = typeMap->getType(getOriginal(), true);
    // After an error in the same expression (a component of a list that did
    // not type) the constant may have no type; it keeps the one it has.
    if (type == nullptr || !type->is<IR::ITypeVar>()) return constant;
    const IR::Type* current = resolved(subst, type);
    // Literals unified with each other by an earlier solving are bound there
    // to one of their variables, and only that one may be bound here: follow
    // the bindings made so far as well, but only to a type that is no variable.
    if (current->is<IR::ITypeVar>()) {
        const IR::Type* known = resolved(typeMap->getBindings(), current);
        if (!known->is<IR::ITypeVar>()) current = known;
    }
    if (current == type) {
        LOG2("No type inferred for " << constant << " repl is " << type);
        return constant;
    }
    LOG2("Inferred type " << current << " for " << constant);
    auto* result = new IR::Constant(constant->srcInfo, current, constant->value, constant->base);
    // The set is optional: assignment asks for it through recordTyped(), while the constructor
    // paths do not. The new constant is itself the key, so a later lookup has to use this node and
    // not a copy.
    if (typed != nullptr) typed->insert(result);
    return result;
}

// Returns the same pointer when no literal changed, which callers use to decide whether a new
// argument or list has to be built.
const IR::Expression* ConstantTypeSubstitution::convert(const IR::Expression* expression,
                                                        const Visitor_Context* context) {
    // Without bindings no constant changes; the walk would copy every node
    // of the expression to find that out.
    if (subst->isEmpty()) return expression;
    const IR::Expression* result = expression->apply(*this, context)->to<IR::Expression>();
    // The literals given a type are recorded here, and a cast of one is a
    // compile-time constant only then, whatever errors the program has
    // elsewhere. An expression with a part that failed to type is left
    // alone: typing it again would repeat that part's error.
    if (result != expression && (errorCount() == 0 || allTyped(typeMap, expression)))
        tc->learn(result, this, context);
    return result;
}

// ---------------------------------------------------------------------------
// Extern constructors and abstract methods

const IR::Type_Var* TypeInferenceBase::newReturnVariable(std::string_view base,
                                                         cstring originalName) {
    // Uses the shared set of names, so start() must have run or a set must have been passed in.
    // The fresh name keeps this variable apart from the others; the original name is passed along
    // beside it.
    cstring name = Detail::freshName(*variableNames, base);
    return new IR::Type_Var(IR::ID(name, originalName));
}

const IR::ArgumentInfo* TypeInferenceBase::describeArgument(const IR::Argument* argument,
                                                            const IR::Type* type) const {
    return new IR::ArgumentInfo(argument->srcInfo, true, true, type, argument);
}

// Returns the extern type of the instance and its arguments, or a pair of nulls after an error.
// The arguments are the same pointer as passed in when none was converted. All matching is done on
// a clone with fresh type variables, so the declared extern stays unbound and can be instantiated
// again.
std::pair<const IR::Type*, const IR::Vector<IR::Argument>*>
TypeInferenceBase::checkExternConstructor(const IR::Node* errorPosition,
                                          const IR::Type_Extern* ext,
                                          const IR::Vector<IR::Argument>* arguments) {
    auto none = std::pair<const IR::Type*, const IR::Vector<IR::Argument>*>(nullptr, nullptr);
    const auto* copy = cloneWithFreshTypeVariables(ext)->checkedTo<IR::Type_Extern>();
    const IR::Method* constructor = copy->lookupConstructor(arguments);
    if (constructor == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: type %2% has no matching constructor",
              errorPosition, ext);
        return none;
    }
    const IR::Type* recorded = getType(constructor);
    if (recorded == nullptr) return none;
    const auto* methodType = recorded->to<IR::Type_Method>();
    if (methodType == nullptr)
        INTERNAL_BUG("Constructor does not have a method type, but %1%", recorded);
    // A constructor call has no block in which methods could be implemented, so a single abstract
    // method is enough to refuse it. A declaration passes here and has its block examined by
    // checkAbstractMethods.
    if (errorPosition->is<IR::ConstructorCallExpression>()) {
        for (const auto* m : ext->methods) {
            if (!m->isAbstract) continue;
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: extern type %2% with abstract methods cannot be instantiated using a "
                  "constructor call; consider using a declaration",
                  errorPosition, ext);
            return none;
        }
    }

    // Arguments are paired with parameters as the call gives them: named
    // ones by name, the others by position. A parameter without an argument
    // was accepted by the constructor lookup (it is optional or has a
    // default).
    auto* args = new IR::Vector<IR::ArgumentInfo>();
    // Counts only the arguments without a name. Named ones are found by name and do not advance
    // it.
    size_t position = 0;
    for (const auto* argument : *arguments) {
        const IR::Parameter* parameter = nullptr;
        if (!argument->name.name.isNullOrEmpty())
            parameter = methodType->parameters->parameters.getDeclaration<IR::Parameter>(argument->name.name);
        else if (position < methodType->parameters->parameters.size())
            parameter = methodType->parameters->parameters.at(position++);
        if (parameter == nullptr) INTERNAL_BUG("Missing nonoptional arg %1%", argument);
        // This error does not end the loop, so every argument that is not constant is reported in
        // one run. The conversion loop further down gives up afterwards, because the error count
        // is then above zero.
        if (!typeMap->isCompileTimeConstant(argument->expression))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot evaluate to a compile-time constant",
                  argument);
        const IR::Type* argType = getType(argument->expression);
        const IR::Type* paramType = getType(parameter);
        if (argType == nullptr || paramType == nullptr) return none;
        if (paramType->is<IR::Type_Control>() || paramType->is<IR::Type_Parser>() ||
            paramType->is<IR::P4Control>() || paramType->is<IR::P4Parser>() ||
            paramType->is<IR::Type_Package>())
            error(ErrorType::ERR_TYPE_ERROR, "%1%: parameter cannot have type %2%", parameter,
                  paramType);
        args->push_back(describeArgument(argument, argType));
    }
    // A call type needs a return type, and this variable stands in for it. Nothing here reads what
    // it is bound to: the extern type returned is built at the end from the clone.
    const auto* rettype = newReturnVariable("R", "<returned type>"_cs);
    auto* callType = new IR::Type_MethodCall(errorPosition->srcInfo, new IR::Vector<IR::Type>(),
                                             rettype, args);
    auto* tvs = unifyBase(false, errorPosition, methodType, callType,
                          "Constructor invocation %1% does not match constructor declaration %2%",
                          {callType, constructor});
    if (tvs == nullptr) {
        INTERNAL_CHECK(errorCount() > 0, "Unification failed with no error");
        return none;
    }
    // An instance declared without type arguments takes them from its
    // constructor's arguments; one they do not fix would only show up as an
    // unbound type in the first call of a method.
    if (const auto* instance = errorPosition->to<IR::Declaration_Instance>()) {
        const IR::Type* written = instance->type;
        while (const auto* array = written->to<IR::Type_Array>()) written = array->elementType;
        if (!written->is<IR::Type_Specialized>()) {
            // A variable that appears in no constructor parameter stays unbound, and so does one
            // that appears only in an optional parameter left out by the call. The first such
            // variable is reported and ends the check.
            for (const auto* tv : methodType->typeParameters->parameters) {
                if (tvs->lookup(tv) != nullptr) continue;
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: the type argument %2% of %3% does not follow from the constructor's "
                      "arguments; give the type arguments, as in %3%<...>",
                      errorPosition, tv->getName().originalName, ext->name);
                return none;
            }
        }
    }
    LOG2("Constructor type before specialization " << methodType << " with " << tvs);
    TypeVariableSubstitutionVisitor substitution(tvs);
    substitution.setCalledBy(this);
    const IR::Node* specialized = substitution.substitute(methodType, getChildContext());
    LOG2("Constructor type after specialization " << specialized);
    learn(specialized, this, getChildContext());
    // Asks the map directly instead of getType(), so a specialized type that failed to type leads
    // to the quiet error return rather than to an internal error.
    if (typeMap->getType(specialized, false) == nullptr) return none;
    const auto* mtBase = specialized->to<IR::Type_MethodBase>();
    if (mtBase == nullptr) INTERNAL_BUG("Method type is %1%", specialized);
    const auto* specializedType = mtBase->to<IR::Type_Method>();
    if (specializedType == nullptr) INTERNAL_BUG("Unexpected type for function %1%", specialized);

    ConstantTypeSubstitution cts(tvs, typeMap, this);
    auto* newArgs = new IR::Vector<IR::Argument>();
    bool changed = false;
    // The pairing is done a second time, now against the specialized constructor, whose parameters
    // have concrete types. A conversion can only be chosen when those are known.
    position = 0;
    for (const auto* argument : *arguments) {
        const IR::Parameter* parameter = nullptr;
        if (!argument->name.name.isNullOrEmpty()) {
            parameter = specializedType->parameters->parameters.getDeclaration<IR::Parameter>(argument->name.name);
        } else {
            if (position >= specializedType->parameters->parameters.size())
                INTERNAL_BUG("Not enough parameters %1%", errorPosition);
            parameter = specializedType->parameters->parameters.at(position++);
        }
        INTERNAL_CHECK_NULL(parameter);
        const IR::Expression* expression;
        // Values going in may be cast to the parameter's type. For the other directions the
        // argument also has to be written to, which a cast cannot be, so only the types of its
        // literals are filled in.
        if (parameter->direction == IR::Direction::None ||
            parameter->direction == IR::Direction::In)
            expression = assignment(argument, parameter->type, argument->expression);
        else
            expression = cts.convert(argument->expression, getChildContext());
        // The test is on the total count, so errors found before this call, such as a non-constant
        // argument above, end the instantiation too.
        if (errorCount() > 0) return none;
        if (expression != argument->expression) {
            LOG2("Changing method argument to " << expression);
            changed = true;
            newArgs->push_back(new IR::Argument(argument->srcInfo, argument->name, expression));
        } else {
            newArgs->push_back(argument);
        }
    }
    // Built from the fresh variables and the methods of the clone, not from `ext`. The bindings
    // found above are for those variables, so substituting them in this type gives the extern at
    // its inferred arguments.
    auto* resultType = new IR::Type_Extern(ext->srcInfo, ext->name, methodType->typeParameters,
                                           copy->methods);
    learn(resultType, this, getChildContext());
    return {resultType, changed ? newArgs : arguments};
}

// Converts an initializer that names no type, such as { 1, 2 } or { a = 1 }, to the struct type of
// its parameter. In every other case the same pointer comes back, which the caller takes to mean
// that the argument can stay.
const IR::Expression* TypeInferenceBase::typedInitializer(const IR::Node* errorPosition,
                                                          const IR::Type* declared,
                                                          const IR::Expression* expression) {
    const auto* structValue = expression->to<IR::StructExpression>();
    bool untyped = (structValue != nullptr && structValue->structType == nullptr) ||
                   expression->is<IR::ListExpression>();
    if (!untyped) return expression;
    const IR::Type* type = getTypeType(declared);
    if (type == nullptr) return expression;
    // A generic struct at its type arguments is converted as its
    // specialisation, which keeps the type arguments for the later passes.
    const IR::Type* concrete = type;
    if (const auto* sc = type->to<IR::Type_SpecializedCanonical>()) {
        // Not while its type arguments are still to be inferred (a generic
        // block's parameter before the block's own type arguments are known).
        for (const auto* argument : *sc->arguments)
            if (containsTypeVariables(argument)) return expression;
        concrete = sc->substituted;
    }
    if (!concrete->is<IR::Type_StructLike>()) return expression;
    return assignment(errorPosition, type, expression);
}

// Checks an instance's block against the extern's abstract methods, both ways: each function must
// match an abstract method, and each abstract method that is not optional must have a function. It
// returns false after reporting an error.
bool TypeInferenceBase::checkAbstractMethods(const IR::Declaration_Instance* inst,
                                             const IR::Type_Extern* type) {
    std::map<cstring, const IR::Method*> virt;
    // The map finds methods by name; this list keeps the order of declaration, so that missing
    // methods are reported in that order. A second abstract method of the same name is reported
    // and enters neither.
    std::vector<const IR::Method*> order;
    for (const auto* method : type->methods) {
        if (!method->isAbstract) continue;
        auto it = virt.find(method->name.name);
        if (it != virt.end()) {
            error(ErrorType::ERR_DUPLICATE, "%1%: duplicated name (%2% is previous instance)",
                  method->name, it->second);
            continue;
        }
        virt.emplace(method->name.name, method);
        order.push_back(method);
    }
    if (virt.empty()) {
        if (inst->initializer != nullptr) {
            // The block as written, else the instance: the compiler's form of
            // a block is its class name.
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                               "%1%%2%: instance initializers for extern without abstract methods",
                               inst, inst->initializer->srcInfo,
                               Util::writtenText(inst->initializer->srcInfo));
            return false;
        }
        return true;
    }
    if (inst->initializer == nullptr) {
        error(ErrorType::ERR_TYPE_ERROR, "%1%: must declare abstract methods for %2%", inst,
              type);
        return false;
    }
    for (const auto* component : inst->initializer->components) {
        const auto* func = component->to<IR::Function>();
        // Other declarations may stand in the block and need no matching method.
        if (func == nullptr) continue;
        LOG2("Type checking " << func);
        if (!func->type->typeParameters->parameters.empty()) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: abstract method implementations cannot be generic", func);
            return false;
        }
        auto it = virt.find(func->name.name);
        if (it == virt.end()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: no matching abstract method in %2%", func,
                  type);
            return false;
        }
        const IR::Method* method = it->second;
        // What remains in the map at the end is what has not been implemented. A second function
        // of the same name finds no entry any more and is reported as having no matching method.
        virt.erase(it);
        const IR::Type* methodType = getType(method);
        const IR::Type* funcType = getType(func);
        if (methodType == nullptr || funcType == nullptr) return false;
        // A function that is not generic fits one instance of a generic
        // method, not all of them, and implementations cannot be generic.
        const auto* signature = methodType->to<IR::Type_MethodBase>();
        if (signature != nullptr && !signature->typeParameters->parameters.empty()) {
            error(ErrorType::ERR_TYPE_ERROR,
                  "%1%: cannot implement the generic abstract method %2%; an implementation "
                  "cannot be generic",
                  func, method);
            return false;
        }
        auto* tvs = unifyBase(false, inst, methodType, funcType,
                              "Method '%1%' does not have the expected type '%2%'",
                              {func, methodType});
        if (tvs == nullptr) return false;
        // Neither signature is generic, and the caller has put the type arguments into the extern,
        // so equal types should leave nothing to bind. A binding here without any error means that
        // a free variable has slipped through.
        if (tvs->size() != 0 && errorCount() == 0)
            INTERNAL_BUG("%1%: expected no type variables", tvs);
    }
    // All missing methods are reported before the result is returned, while the checks on
    // functions above stop at the first error.
    bool result = true;
    for (const auto* method : order) {
        if (virt.count(method->name.name) == 0 || virt.at(method->name.name) != method) continue;
        if (isOptional(method)) continue;
        error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% abstract method not implemented", inst,
              method);
        result = false;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Parsers, controls and packages

std::pair<const IR::Type*, const IR::Vector<IR::Argument>*>
TypeInferenceBase::containerInstantiation(const IR::Node* node,
                                          const IR::Vector<IR::Argument>* arguments,
                                          const IR::IContainer* container) {
    // Types the instantiation of a parser, control or package: the constructor is cloned, the call
    // unified with it, and the type that comes out is read from the return variable. It returns a
    // pair of nulls after an error; otherwise the arguments are the same pointer unless one was
    // converted.
    INTERNAL_CHECK_NULL(node);
    INTERNAL_CHECK_NULL(arguments);
    INTERNAL_CHECK_NULL(container);
    auto none = std::pair<const IR::Type*, const IR::Vector<IR::Argument>*>(nullptr, nullptr);
    const auto* constructor = container->getConstructorMethodType();
    const auto* cloned = cloneWithFreshTypeVariables(constructor)->to<IR::Type_Method>();
    INTERNAL_CHECK_NULL(cloned);

    // A parameter of type int also acts as a type variable and can be bound by unification. Each
    // one gets an int type of its own, so that the value passed in one instantiation puts no
    // constraint on the next.
    TypeVariableSubstitution renamed;
    for (const auto* parameter : cloned->parameters->parameters) {
        const auto* infint = parameter->type->to<IR::Type_InfInt>();
        if (infint == nullptr) continue;
        const auto* fresh = IR::Type_InfInt::get(parameter->type->srcInfo);
        if (!renamed.setBinding(infint, fresh))
            INTERNAL_BUG("Could not replace %1% with %2%", infint, fresh);
    }
    TypeVariableSubstitutionVisitor renamer(&renamed, true);
    renamer.setCalledBy(this);
    const IR::Node* renewed = renamer.substitute(cloned, getChildContext());
    INTERNAL_CHECK_NULL(renewed);
    const auto* constructorType = renewed->to<IR::Type_Method>();
    INTERNAL_CHECK_NULL(constructorType);
    learn(constructorType, this, getChildContext());
    LOG3("Cloned constructor arguments " << constructorType);

    checkParameters(constructorType->parameters, false,
                    !container->getNode()->is<IR::Type_Package>());

    auto* args = new IR::Vector<IR::ArgumentInfo>();
    for (const auto* argument : *arguments) {
        // An argument left untyped by an error is no constant either: that
        // error is enough.
        const IR::Type* argType = getType(argument->expression);
        if (argType == nullptr) return none;
        if (!typeMap->isCompileTimeConstant(argument->expression))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot evaluate to a compile-time constant",
                  argument->expression);
        args->push_back(new IR::ArgumentInfo(argument->expression->srcInfo, true, true, argType,
                                             argument));
    }
    // Unification binds this variable to the constructor's return type with the type arguments
    // filled in, and the lookup at the end reads the type of the instance from it.
    const auto* rettype = newReturnVariable("<any>", cstring());
    auto* callType =
        new IR::Type_MethodCall(node->srcInfo, new IR::Vector<IR::Type>(), rettype, args);
    // Reported at the instantiation the program wrote, not at the
    // declaration (in an include file, for the architecture's package).
    auto* tvs = unifyBase(false, node, constructorType, callType,
                          "Constructor invocation '%1%' does not match declaration '%2%'",
                          {callType, constructorType});
    if (tvs == nullptr) {
        INTERNAL_CHECK(errorCount() > 0, "Null substitution");
        return none;
    }

    // An optional parameter that is left out may be the only place that mentions a type variable.
    // For package P<H>(@optional C<H> c) and an instance P(), nothing binds H, so it is bound to
    // the don't-care type rather than left open.
    auto* dontCares = new TypeVariableSubstitution();
    for (const auto* parameter : constructorType->parameters->parameters) {
        if (!isOptional(parameter)) continue;
        forAllMatching<IR::Type_Var>(parameter, [&](const IR::Type_Var* tv) {
            if (typeMap->getBindings()->lookup(tv) != nullptr) return;
            if (tvs->lookup(tv) != nullptr) return;
            // Restricts this to the constructor's own type parameters. A variable declared further
            // inside, by a generic type used in the parameter, belongs to that type and is left
            // alone.
            if (constructorType->typeParameters->getDeclByName(tv->name.name) != tv) return;
            dontCares->setBinding(tv, IR::Type_Dontcare::get());
        });
    }
    addSubstitutions(dontCares);

    ConstantTypeSubstitution cts(tvs, typeMap, this);
    const auto* newArgs = arguments;
    // The substitution runs over the whole argument vector at once. A changed vector has new
    // nodes, so it is typed before the loop below asks for the types of its expressions.
    const IR::Node* converted = arguments->apply(cts, getChildContext());
    if (converted != arguments) {
        newArgs = converted->checkedTo<IR::Vector<IR::Argument>>();
        learn(newArgs, this, getChildContext());
    }
    // An initializer without a type takes the struct type of its parameter,
    // as an argument of a call does.
    if (!readOnly) {
        auto* typed = new IR::Vector<IR::Argument>();
        bool changed = false;
        size_t position = 0;
        const auto& parameters = constructorType->parameters->parameters;
        for (const auto* argument : *newArgs) {
            // An argument that matches no parameter keeps a null here and is passed on as it is.
            // Positions are counted as in checkExternConstructor, with named arguments left out.
            const IR::Parameter* parameter = nullptr;
            if (!argument->name.name.isNullOrEmpty())
                parameter = parameters.getDeclaration<IR::Parameter>(argument->name.name);
            else if (position < parameters.size())
                parameter = parameters.at(position++);
            const auto* expression = argument->expression;
            if (parameter != nullptr) {
                unsigned before = errorCount();
                const IR::Expression* cast =
                    typedInitializer(argument, parameter->type, expression);
                // Compared with the count just before this argument, so that only a failed
                // conversion of this very argument ends the instantiation.
                if (errorCount() > before) return none;
                if (cast != expression) {
                    typed->push_back(new IR::Argument(argument->srcInfo, argument->name, cast));
                    changed = true;
                    continue;
                }
            }
            typed->push_back(argument);
        }
        if (changed) {
            newArgs = typed;
            learn(newArgs, this, getChildContext());
        }
    }
    const IR::Type* returnType = tvs->lookup(rettype);
    if (returnType == nullptr) INTERNAL_BUG("Cannot infer constructor result type %1%", node);
    return {returnType, newArgs};
}

namespace {

/// `element` wrapped in array layers of the sizes `declared` has.
const IR::Type* relayerArrayType(const IR::Type* element, const IR::Type_Array* declared) {
    // Rebuilds the layers from the inside out. For a declared array of size 2 whose elements are
    // arrays of size 3, `element` is first wrapped at size 3, and that result at size 2, so the
    // nesting matches the declaration.
    if (const auto* inner = declared->elementType->to<IR::Type_Array>())
        element = relayerArrayType(element, inner);
    return new IR::Type_Array(element, declared->size);
}

}  // namespace

// One body serves the rewriting and the read-only overload. Children are visited by hand because
// their order matters: type and arguments must be typed before the instance, and the initializer
// after it. The `true` in most results tells the walk that the children have been dealt with.
template <class Node>
TypeInferenceBase::PreorderResult TypeInferenceBase::preorderDeclarationInstanceImpl(
    Node* decl) {
    if (done()) return {decl, false};
    unsigned before = errorCount();
    visit(decl->type, "type");
    // A specialisation refused for its type arguments is not checked again
    // through its constructor: that repeats the errors at the declarations.
    bool refusedType = errorCount() > before;
    visit(decl->arguments, "arguments");
    decl->annotations.visit_children(*this, "annotations");
    decl->properties.visit_children(*this, "properties");

    const IR::Type* type = getTypeType(decl->type);
    // The type expression failed and has been reported. Without a type nothing more can be said
    // about the instance, so its initializer is not visited either.
    if (type == nullptr) return {decl, true};
    const IR::Node* original = getOriginal();

    bool isArray = false;
    const IR::Type* element = type;
    // Takes off all array layers. `element` keeps the form with its type arguments, which is what
    // gets recorded, and `simpleType` is the substituted type, whose class decides whether this is
    // an extern or a container.
    while (const auto* array = element->to<IR::Type_Array>()) {
        isArray = true;
        element = array->elementType;
    }
    const IR::Type* simpleType = element;
    if (const auto* sc = element->to<IR::Type_SpecializedCanonical>())
        simpleType = sc->substituted;

    if (const auto* et = simpleType->to<IR::Type_Extern>()) {
        if (refusedType) return {decl, true};
        auto [resultType, args] = checkExternConstructor(decl, et, decl->arguments);
        if (args == nullptr) return {decl, true};
        // An extern declared without type arguments takes the type returned by its constructor;
        // one with type arguments already has its full type in `element`. For an array, the layers
        // taken off above are put back around it.
        const IR::Type* instanceType = element->is<IR::Type_Extern>() ? resultType : element;
        if (isArray) instanceType = relayerArrayType(instanceType, type->to<IR::Type_Array>());
        setTypes(original, decl, instanceType);
        // Visited only now, because the functions in the block may refer to the instance, which
        // has its type from the line before. The abstract methods are checked after this, since
        // that check asks for the types of these functions.
        if (decl->initializer != nullptr) visit(decl->initializer, "initializer");
        // Type arguments inferred from the constructor are bound only to the
        // variables of the extern type it returned; the declared one still
        // has them free. The implementations are checked against the extern
        // at those arguments, as for a declaration that gives them.
        const IR::Type_Extern* checked = et;
        if (element->is<IR::Type_Extern>() && !et->getTypeParameters()->parameters.empty() &&
            decl->initializer != nullptr) {
            TypeVariableSubstitutionVisitor bound(typeMap->getBindings());
            bound.setCalledBy(this);
            const IR::Node* specialized = bound.substitute(resultType, getChildContext());
            learn(specialized, this, getChildContext());
            if (const auto* inferred = specialized->template to<IR::Type_Extern>())
                checked = inferred;
        }
        // The declaration is copied only when the implementations are accepted and an argument was
        // converted. The copy is a new node and needs its own entry in the map.
        if (checkAbstractMethods(decl, checked) && args != decl->arguments) {
            auto* copy = decl->clone();
            copy->arguments = args;
            setType(copy, instanceType);
            return {copy, true};
        }
        return {decl, true};
    }
    if (const auto* container = simpleType->to<IR::IContainer>()) {
        if (isArray) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: can't create arrays of %2%", decl,
                  simpleType);
            return {decl, true};
        }
        if (decl->initializer != nullptr) {
            // A block too long to quote is named by its instance.
            Util::errorQuoting(ErrorType::ERR_TYPE_ERROR,
                               "%1%%2%: initializers only allowed for extern instances", decl,
                               decl->initializer->srcInfo,
                               Util::writtenText(decl->initializer->srcInfo));
            return {decl, true};
        }
        // Parsers and controls can be instantiated only inside another block, so the contexts are
        // searched outwards for one. Packages go the other way: for them an enclosing parser or
        // control is the error.
        if (!simpleType->is<IR::Type_Package>()) {
            bool inside = false;
            for (const Visitor_Context* c = getContext(); c != nullptr; c = c->parent) {
                if (c->node->is<IR::P4Parser>() || c->node->is<IR::P4Control>() ||
                    c->node->is<IR::Type_Package>()) {
                    inside = true;
                    break;
                }
            }
            if (!inside) {
                error(ErrorType::ERR_INVALID, "%1%: cannot instantiate at top-level", decl);
                return {decl, false};
            }
        } else {
            // A package instance in a parser or control could never be used,
            // so it would be removed unseen: the language has packages only at
            // the top level (and as arguments of other packages).
            for (const Visitor_Context* c = getContext(); c != nullptr; c = c->parent) {
                if (c->node->is<IR::P4Parser>() || c->node->is<IR::P4Control>()) {
                    error(ErrorType::ERR_INVALID,
                          "%1%: a package can only be instantiated at the top level, not in %2%",
                          decl, c->node);
                    return {decl, false};
                }
            }
        }
        auto [resultType, args] = containerInstantiation(decl, decl->arguments, container);
        if (resultType == nullptr || args == nullptr) return {decl, true};
        learn(resultType, this, getChildContext());
        const IR::Declaration_Instance* result = decl;
        if (args != decl->arguments) {
            auto* copy = decl->clone();
            copy->arguments = args;
            result = copy;
        }
        // Both nodes get the type: the declaration as it stood in the tree, which other parts may
        // still refer to, and the copy with the converted arguments.
        setTypes(result, original, resultType);
        return {result, true};
    }
    error(ErrorType::ERR_TYPE_ERROR, "%1%: cannot allocate objects of type %2%", decl, element);
    return {decl, true};
}

TypeInferenceBase::PreorderResult TypeInferenceBase::preorder(IR::Declaration_Instance* decl) {
    return preorderDeclarationInstanceImpl(decl);
}

TypeInferenceBase::PreorderResult TypeInferenceBase::preorder(
    const IR::Declaration_Instance* decl) {
    return preorderDeclarationInstanceImpl(decl);
}

// ---------------------------------------------------------------------------
// Passes built on the engine

namespace {

/// Whether `earlier`, the type an expression holds from an earlier typing,
/// says all that `fresh`, its type now, says: the signature of an action or a
/// method is built anew at each typing, over the very same parameters.
bool sameSignature(const TypeMap* typeMap, const IR::Type* fresh, const IR::Type* earlier) {
    if (fresh->typeId() != earlier->typeId()) return false;
    const auto* now = fresh->to<IR::Type_MethodBase>();
    const auto* before = earlier->to<IR::Type_MethodBase>();
    // Other kinds of type are not compared in depth: for them, two different nodes count as
    // different types and the expression is updated.
    if (now == nullptr) return false;
    if (const auto* method = fresh->to<IR::Type_Method>())
        if (method->name != earlier->to<IR::Type_Method>()->name) return false;
    // Node equality compares the children by address: the same variables
    // and parameters, not copies of them.
    if (!(*now->typeParameters == *before->typeParameters) ||
        !(*now->parameters == *before->parameters))
        return false;
    // Two constructors both have a null return type and match by pointer. With just one null the
    // types differ, and equivalent() is not called.
    return now->returnType == before->returnType ||
           (now->returnType != nullptr && before->returnType != nullptr &&
            typeMap->equivalent(now->returnType, before->returnType, true));
}

/// Collects the nodes of a tree under which an expression's type field is not
/// the type the map records for it. Where the field says what the map says,
/// the map takes the field's type, so that the expression need not change.
class FindStaleTypes : public Inspector {
    TypeMap* typeMap;
    absl::flat_hash_set<const IR::Node*>& stale;
    /// One entry per node under way: whether something below it is stale.
    std::vector<bool> below{false};

    // Called after the node's own entry has been taken off, so the last entry of `below` belongs
    // to its parent. In this way staleness climbs from an expression to the root. The first entry,
    // made at construction, catches the root's own mark.
    void mark(const IR::Node* node) {
        stale.insert(node);
        below.back() = true;
    }

 public:
    FindStaleTypes(TypeMap* typeMap, absl::flat_hash_set<const IR::Node*>& stale)
        : typeMap(typeMap), stale(stale) {
        setName("FindStaleTypes");
    }
    // A skipped node pushes no entry, and none is popped for it, since postorder is not called
    // when this returns false. Its parent learns of no change, which is right for a subtree whose
    // types are up to date.
    bool preorder(const IR::Node* node) override {
        // A subtree found up to date keeps its types while its typing stands.
        if (typeMap->typesApplied(node)) return false;
        below.push_back(false);
        return true;
    }
    // Decides once the children are finished. A node is stale if something below it is, or if its
    // own recorded type differs from its field. In the remaining case it is noted as up to date,
    // so the next search can stop at it.
    void postorder(const IR::Node* node) override {
        bool changes = below.back();
        below.pop_back();
        if (const auto* expression = node->to<IR::Expression>()) {
            const IR::Type* type = typeMap->getType(expression, false);
            if (type != nullptr && type != expression->type) {
                if (sameSignature(typeMap, type, expression->type))
                    typeMap->replaceType(expression, expression->type);
                else
                    changes = true;
            }
        }
        if (changes)
            mark(node);
        else
            typeMap->setTypesApplied(node);
    }
    // A shared node is searched once, at its first parent. When it is met again its result is
    // taken from the set, so that the second parent is marked too; otherwise the rewrite would
    // stop above it.
    void revisit(const IR::Node* node) override {
        if (stale.count(node) != 0) below.back() = true;
    }
};

}  // namespace

// The search runs over the whole tree before the rewriting begins, because preorder has to know on
// the way down whether anything beneath a node will change.
Visitor::profile_t ApplyTypesToExpressions::init_apply(const IR::Node* node) {
    auto result = Transform::init_apply(node);
    stale.clear();
    FindStaleTypes finder(typeMap, stale);
    finder.setCalledBy(this);
    node->apply(finder);
    return result;
}

// Swapping with an empty set also gives back the table's memory, which clear() may keep.
void ApplyTypesToExpressions::end_apply(const IR::Node* node) {
    // The stale nodes are the walked program's: keeping them would keep it.
    absl::flat_hash_set<const IR::Node*>().swap(stale);
    Transform::end_apply(node);
}

// Stale nodes include all their ancestors, so cutting off the others loses nothing. If in x = a +
// b only a has an outdated type, the walk goes through the statement, the sum and a, and leaves b
// untouched.
const IR::Node* ApplyTypesToExpressions::preorder(IR::Node* node) {
    if (stale.count(getOriginal()) == 0) prune();
    return node;
}

const IR::Node* ApplyTypesToExpressions::postorder(IR::Node* node) {
    const IR::Node* original = getOriginal();
    const IR::Type* type = typeMap->getType(original, false);
    if (type == nullptr) {
        // A statement or declaration rebuilt here holds the map's types: the
        // next search for stale types passes it by, as it passes by one that
        // search found up to date.
        if (TypeInferenceBase::isCheckpointKind(node)) typeMap->setTypesAppliedToNew(node);
        return node;
    }
    // The map is keyed by node. A node that was rebuilt because something below it changed needs
    // the type entered again under its new address.
    if (!(*node == *original)) typeMap->setType(node, type);
    return node;
}

const IR::Node* ApplyTypesToExpressions::postorder(IR::Expression* expression) {
    const auto* original = getOriginal<IR::Expression>();
    const IR::Type* type = typeMap->getType(original, false);
    if (type == nullptr) return expression;
    // Set before the comparison below, so a difference in the type alone makes the expression
    // count as changed.
    expression->type = type;
    if (*expression == *original) return expression;
    typeMap->setType(expression, type);
    // The left-value and compile-time flags are kept by node as well. Without copying them, the
    // rebuilt expression would no longer pass for a left value or a constant.
    if (typeMap->isLeftValue(original)) typeMap->setLeftValue(expression);
    if (typeMap->isCompileTimeConstant(original)) typeMap->setCompileTimeConstant(expression);
    return expression;
}

// The order matters: types are inferred first, then written into the expressions, and references
// are resolved last, because the rewriting replaces nodes that a reference map would otherwise
// still describe. Stopping on an error keeps the later passes from a program that is typed only in
// part.
TypeChecking::TypeChecking(ReferenceMap* refMap, TypeMap* typeMap, bool updateExpressions) {
    addPasses({new ReadOnlyTypeInference(typeMap, true, true)});
    if (updateExpressions) addPasses({new ApplyTypesToExpressions(typeMap)});
    if (refMap != nullptr) addPasses({new ResolveReferences(refMap)});
    setStopOnError(true);
}

}  // namespace P4
