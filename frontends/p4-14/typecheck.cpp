/*
 * Gives the expressions of a P4_14 program their types and then writes the implied conversions as
 * casts. A first pass replaces names by references to what they denote and sets the types that
 * follow from declarations. Five inference passes then run in rounds until the tree stops
 * changing, moving types up from operands, down from context and between action calls and action
 * parameters. The passes over action parameters share a map and a round counter held by the
 * TypeCheck object, and they depend on running in the listed order. Casts are inserted last, once
 * the types have settled.
 */
#include "frontends/p4-14/typecheck.h"

#include <cstring>
#include <set>

#include "ir/dump.h"
#include "lib/error.h"
#include "lib/exceptions.h"
#include "lib/log.h"

namespace P4 {

namespace {

// The first declaration of class T named `name`, in the scope's order.
template <typename T>
const T *firstNamed(const IR::V1Program *program, cstring name) {
    // The passes can be applied to a tree that is no whole program; there is then no scope to
    // search and the caller gets null, as for a name not found.
    if (program == nullptr) return nullptr;
    // One name can have several declarations of different classes, for example a header and a
    // counter both called `c`. Entries of another class are passed over and do not end the search.
    auto range = program->scope.symbols.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        if (const auto *result = it->second->to<T>()) return result;
    return nullptr;
}

const IR::StructField *fieldNamed(const IR::Type_StructLike *type, cstring name) {
    for (const auto *field : type->fields)
        if (field->name.name == name) return field;
    return nullptr;
}

const IR::Attribute *attributeNamed(const IR::Type_Extern *type, cstring name) {
    for (const auto &[key, attribute] : type->attributes.symbols)
        if (key == name && attribute != nullptr) return attribute;
    return nullptr;
}

// A null type and Type_Unknown mean the same to the inference. Type_InfInt, the type of a number
// without a width, does not count as unknown and is tested for separately by the callers.
bool isUnknown(const IR::Type *type) { return type == nullptr || type->is<IR::Type_Unknown>(); }

// The node being visited must be the one whose type is set.
void checkCurrent(const Visitor &visitor, const IR::Node *node) {
    // The child context describes the node now being visited, so it matches only if the caller
    // passes the very object its visit method was given. A type set on a child or on the original
    // node instead would stop here.
    const auto *context = visitor.getChildContext();
    if (context == nullptr || context->node != node)
        INTERNAL_BUG("Expected to be called on the visitor's current node");
}

void setTypeLogged(const Visitor &visitor, IR::Expression *e, const IR::Type *type,
                   const char *what, bool withId = true) {
    checkCurrent(visitor, e);
    const auto *original = visitor.getOriginal()->to<IR::Expression>();
    e->type = type;
    // Pointers are compared with the type before the visit, so a round that sets the same type
    // again logs nothing.
    if (original == nullptr || original->type != type)
        LOG3(what << type << " for expression " << e
                  << (withId ? " [" + std::to_string(e->id) + "]" : std::string()));
}

// The merge of two candidate types of one thing.
const IR::Type *combineTypes(const Util::SourceInfo &where, const IR::Type *a,
                             const IR::Type *b) {
    // The less definite type gives way: unknown to anything, then an unsized number to a sized
    // type. If both are unknown the result is `b`, which may be null.
    if (isUnknown(a)) return b;
    if (isUnknown(b)) return a;
    if (a->is<IR::Type_InfInt>()) return b;
    if (b->is<IR::Type_InfInt>() || *a == *b) return a;
    const auto *abits = a->to<IR::Type_Bits>();
    const auto *bbits = b->to<IR::Type_Bits>();
    if (abits != nullptr && bbits != nullptr) {
        // With equal signedness the wider type wins, so bit<8> and bit<16> give bit<16>. A mix
        // such as int<8> and bit<8> is reported, and `a` is returned so that the caller still has
        // a type to go on with.
        if (abits->isSigned == bbits->isSigned)
            return IR::Type_Bits::get(std::max(abits->size, bbits->size), abits->isSigned);
        error(ErrorType::ERR_TYPE_ERROR, "%s: Types %s and %s differ in signedness", where,
              a->toString(), b->toString());
        return a;
    }
    error(ErrorType::ERR_TYPE_ERROR, "%s: Incompatible types %s and %s", where, a->toString(),
          b->toString());
    return a;
}

// The type the place of the visited node expects; unknown when nothing is known.
const IR::Type *inferTypeFromContext(const Visitor_Context *parent,
                                     const IR::V1Program *program) {
    const IR::Type *unknown = IR::Type_Unknown::get();
    // Only an expression says something about the type of its child; a statement list, a
    // declaration or the root leaves it open.
    if (parent == nullptr || !parent->node->is<IR::Expression>()) return unknown;
    const auto *node = parent->node;
    int index = parent->child_index;
    // Relations have to be handled before binary operations in general: a relation's own type is
    // Boolean, which says nothing about what its two sides should be. Child 0 is the left side and
    // child 1 the right.
    if (const auto *relation = node->to<IR::Operation_Relation>()) {
        if (index != 0 && index != 1) INTERNAL_BUG("Unepxected child index");
        const IR::Type *other = index == 0 ? relation->right->type : relation->left->type;
        const IR::Type *self = index == 0 ? relation->left->type : relation->right->type;
        const auto *otherBits = other->to<IR::Type_Bits>();
        const auto *selfBits = self->to<IR::Type_Bits>();
        // The wider side of a comparison keeps its type and the narrower one is asked to grow. For
        // bit<16> == bit<8> the left side gets bit<16> back, its own type, and the right side gets
        // bit<16> as the other's.
        if (otherBits && selfBits && selfBits->size > otherBits->size) return self;
        // A number too large for the other side's width is compared as the
        // number it is: both sides are widened to hold it, where cutting it
        // to the field's width would test other values (h.d == 16 on a
        // 4-bit field would hold for 0).
        const auto *constant = (index == 0 ? relation->left : relation->right)->to<IR::Constant>();
        // The test for a positive value also protects `msb`, which throws for zero and negative
        // numbers. Zero or a negative constant simply takes the type of the other side.
        if (otherBits && constant != nullptr && !selfBits && constant->value > 0) {
            // `msb` gives the index of the highest set bit, so the width is one more, and one more
            // again for a sign. For 16 the index is 4: the width is 5 for an unsigned field and 6
            // for a signed one.
            int width = static_cast<int>(boost::multiprecision::msb(constant->value)) + 1 +
                        (otherBits->isSigned ? 1 : 0);
            if (width > otherBits->size) return IR::Type_Bits::get(width, otherBits->isSigned);
        }
        return other;
    }
    if (const auto *binary = node->to<IR::Operation_Binary>()) {
        // A shift amount is independent of the shifted value, so the result type must not be
        // forced on it. Operands of other binary operations are expected to have the type of the
        // result.
        if ((binary->is<IR::Shl>() || binary->is<IR::Shr>()) && index == 1) return unknown;
        return binary->type;
    }
    if (node->is<IR::Neg>() || node->is<IR::Cmpl>()) return node->to<IR::Expression>()->type;
    if (program == nullptr) return unknown;
    if (const auto *primitive = node->to<IR::Primitive>()) {
        // The child index is the position of the operand in the call, which is also the position
        // of the parameter. An operand beyond the last parameter gets no expected type here; the
        // wrong count is reported by InferActionArgsBottomUp.
        if (const auto *action = firstNamed<IR::ActionFunction>(program, primitive->name)) {
            if (index >= 0 && static_cast<size_t>(index) < action->args.size())
                return action->args.at(index)->type;
            return unknown;
        }
        // For a primitive that is no declared action, the primitive itself knows what it expects
        // of each operand; a null answer is turned into the unknown type.
        const auto *type = primitive->inferOperandType(index);
        return type ? type : unknown;
    }
    return unknown;
}

// A change of both width and signedness takes two casts, as P4_16 has no single cast for it. The
// width changes first, under the source's signedness, so that a signed value is sign-extended:
// int<8> -1 to bit<16> goes through int<16> -1 and ends as 65535.
const IR::Expression *makeP14Cast(const IR::Type *type, const IR::Expression *e) {
    const auto *target = type->to<IR::Type_Bits>();
    const auto *source = e->type ? e->type->to<IR::Type_Bits>() : nullptr;
    if (target && source && target->size != source->size && target->isSigned != source->isSigned)
        e = new IR::Cast(e->srcInfo, IR::Type_Bits::get(target->size, source->isSigned), e);
    auto *cast = new IR::Cast(e->srcInfo, type, e);
    cast->type = type;
    return cast;
}

// Null for a root that is not a V1Program; lookups through firstNamed then find nothing.
const IR::V1Program *programOf(const IR::Node *root) { return root->to<IR::V1Program>(); }

// Whether `e` is valid(), a condition whatever type its place gave it.
bool isValidCall(const IR::Expression *e) {
    const auto *primitive = e->to<IR::Primitive>();
    return primitive != nullptr && primitive->name == "valid";
}

}  // namespace

// ---- AssignInitialTypes

class TypeCheck::AssignInitialTypes : public Transform {
    // Stays null unless the walk enters a V1Program. The methods that resolve global names, header
    // types and type names test it first and leave their node alone without it.
    const IR::V1Program *program = nullptr;
    /// In a parser state, the type of what its last extract so far fills:
    /// the header that `latest` names there.
    const IR::Type *latestType = nullptr;

    void setType(IR::Expression *e, const IR::Type *type) {
        setTypeLogged(*this, e, type, "Set initial type ", false);
    }

 public:
    AssignInitialTypes() { setName("AssignInitialTypes"); }

    const IR::Node *preorder(IR::V1Program *program) override {
        this->program = program;
        return program;
    }

    // Names local to an action or an extern instance.
    const IR::Node *preorder(IR::PathExpression *path) override {
        cstring name = path->path->name.name;
        // An action's parameter hides any global of the same name. The parameter node itself takes
        // the place of the name, so all uses in the action refer to one ActionArg, which the later
        // passes use as the key for its type.
        if (const auto *action = findContext<IR::ActionFunction>())
            if (const auto *arg = action->arg(name)) return arg;
        if (const auto *property = findContext<IR::Property>()) {
            // Climbs from the name up to the property and one step beyond, to what directly holds
            // it. If that is an extern instance, the attribute the property sets may declare local
            // names, and these come before the instance's attributes.
            const auto *context = getContext();
            while (context != nullptr && context->node != property) context = context->parent;
            const auto *owner = context && context->parent ? context->parent->node : nullptr;
            if (const auto *instance = owner ? owner->to<IR::Declaration_Instance>() : nullptr)
                if (const auto *ext = instance->type->to<IR::Type_Extern>())
                    if (const auto *attribute = attributeNamed(ext, property->name.name))
                        if (attribute->locals != nullptr)
                            if (auto it = attribute->locals->locals.symbols.find(name);
                                it != attribute->locals->locals.symbols.end() && it->second)
                                return it->second;
        }
        const auto *instance = findContext<IR::Declaration_Instance>();
        if (instance == nullptr) return path;
        if (const auto *ext = instance->type->to<IR::Type_Extern>()) {
            // Elsewhere in an extern instance a name that matches an attribute becomes a reference
            // to it, carrying the instance name. Any other name is left for the global lookup in
            // the postorder.
            if (const auto *attribute = attributeNamed(ext, name)) {
                auto *ref = new IR::AttributeRef(path->srcInfo, attribute->type, instance->name.name,
                                                 ext, attribute);
                return ref;
            }
            return path;
        }
        // A type that is still a Type_Name has not been resolved yet and is tolerated; once a
        // program is present, any other non-extern type here is an internal error.
        if (program != nullptr && !instance->type->is<IR::Type_Name>())
            INTERNAL_BUG("extern type is not extern_type?");
        return path;
    }

    // Global names.
    const IR::Node *postorder(IR::PathExpression *path) override {
        // Runs after the preorder above, so only names that were not replaced by a parameter, a
        // local or an attribute get here.
        if (program == nullptr) return path;
        // Primitives that take a header: when a header shares its name with another object, an
        // operand of one of these means the header.
        static const std::set<cstring> header_prims = {
            "add_header"_cs, "copy_header"_cs, "emit"_cs,          "extract"_cs,
            "push"_cs,       "pop"_cs,         "remove_header"_cs, "valid"_cs};
        cstring name = path->path->name.name;
        // A header type's attributes (its length) name its own fields only.
        if (const auto *type = findContext<IR::Type_StructLike>()) {
            // Field types may themselves still be names. Visiting the type right after setting it
            // puts the resolved declaration in its place.
            if (const auto *field = fieldNamed(type, name)) {
                setType(path, field->type);
                visit(path->type, "type");
                return path;
            }
            error(ErrorType::ERR_TYPE_ERROR, "%s: No definition for %s", path->srcInfo, name);
            return path;
        }
        const auto *header = firstNamed<IR::HeaderOrMetadata>(program, name);
        const IR::Node *object = nullptr;
        auto range = program->scope.symbols.equal_range(name);
        // Takes the first declaration that is an instance of some kind, such as a table, counter
        // or extern instance. Other declarations of the name, such as an action or a field list,
        // do not count as objects.
        for (auto it = range.first; it != range.second && object == nullptr; ++it)
            if (it->second->is<IR::IInstance>()) object = it->second;
        const auto *externInstance = firstNamed<IR::Declaration_Instance>(program, name);

        const auto *parent = getContext();
        const auto *parentNode = parent ? parent->node : nullptr;
        bool underReference =
            parentNode && (parentNode->is<IR::Member>() || parentNode->is<IR::HeaderStackItemRef>());
        const auto *primitive = parentNode ? parentNode->to<IR::Primitive>() : nullptr;

        // A header wins when no object has the name, or when the place calls for a header. With a
        // header and a counter both named `c`, `c.f` and `extract(c)` mean the header, while
        // `count(c, 1)` goes on to the counter.
        if (header != nullptr && (object == nullptr || underReference ||
                                  (primitive && header_prims.count(primitive->name) != 0))) {
            // The declaration found in the scope may not have its type yet. Visiting it first runs
            // the preorder for header instances, so that `header->type` below is the resolved
            // type.
            visit(header);
            auto *ref = new IR::ConcreteHeaderRef(path->srcInfo, header);
            ref->type = header->type ? static_cast<const IR::Type *>(header->type)
                                     : IR::Type_Unknown::get();
            return ref;
        }
        // Only a header or metadata instance has fields: a table, counter
        // or the like before a dot is no such instance.
        if (header == nullptr && parentNode && parentNode->is<IR::Member>() && name != "latest") {
            error(ErrorType::ERR_TYPE_ERROR, "%s: No header or metadata named %s", path->srcInfo,
                  name);
            return path;
        }
        // An action profile or selector belongs to a table: a primitive or an
        // operator has no value to take from it.
        if ((primitive != nullptr || (parentNode && parentNode->is<IR::Operation>())) &&
            object != nullptr &&
            (object->is<IR::ActionProfile>() || object->is<IR::ActionSelector>())) {
            error(ErrorType::ERR_TYPE_ERROR, "%s: %s is not a value", path->srcInfo, name);
            return path;
        }
        // A table's key naming the table: a table is no value, and the walk
        // is inside this table already.
        const auto *ownTable = findContext<IR::V1Table>();
        if (ownTable != nullptr && object != nullptr && object->is<IR::V1Table>() &&
            object->to<IR::V1Table>()->name == ownTable->name) {
            // Only a name under `reads` is refused. The table's name in another of its attributes
            // goes on to the `inside` test below, which keeps the walk from entering the table
            // again.
            for (const auto *c = getContext(); c != nullptr; c = c->parent)
                if (c->node->is<IR::V1Table>() && c->child_name != nullptr &&
                    strcmp(c->child_name, "reads") == 0) {
                    error(ErrorType::ERR_TYPE_ERROR, "%s: table %s is not a value",
                          path->srcInfo, name);
                    return path;
                }
        }
        // A field list holds no counter, selector or other object; going into
        // one (a selector's calculation, its list) could lead back here.
        if (object != nullptr && findContext<IR::FieldList>() != nullptr) {
            error(ErrorType::ERR_INVALID,
                  "%1%: a field list may hold only fields, headers, field lists and constants",
                  path);
            return path;
        }
        if (object != nullptr) {
            // The first operand of an extern method call is the instance. If a counter and an
            // extern instance are both called `c`, and the extern type has a method with the name
            // of this primitive, the extern instance is meant even when the counter was declared
            // first.
            if (primitive && externInstance && externInstance != object &&
                parent->child_index == 0)
                if (const auto *ext = externInstance->type->to<IR::Type_Extern>())
                    for (const auto *method : ext->methods)
                        if (method->name.name == primitive->name) {
                            object = externInstance;
                            break;
                        }
            // A table's attribute may name the table itself, or a table whose
            // attribute led here: this walk is inside of it already.
            bool inside = false;
            // A context holds both the original node and the copy being changed, and the scope may
            // lead to either, so both are compared.
            for (const auto *c = getContext(); c != nullptr && !inside; c = c->parent)
                inside = c->node == object || c->original == object;
            // An extern instance whose property names it, itself or through
            // another instance's property, would hold itself.
            if (inside && object->is<IR::Declaration_Instance>()) {
                // The nearest enclosing extern instance is the one whose property holds this name.
                // Equal names mean it refers to itself; different names mean the walk came here
                // through another instance's property.
                const auto *owner = findContext<IR::Declaration_Instance>();
                if (owner == nullptr || owner->name.name == name)
                    error(ErrorType::ERR_TYPE_ERROR,
                          "%1%: a property of extern instance %1% cannot name it", path);
                else
                    error(ErrorType::ERR_TYPE_ERROR,
                          "%1%: the properties of extern instances %1% and %2% name each other",
                          path, owner->name);
                return path;
            }
            // Two tables naming each other have no order to declare them in.
            if (inside && ownTable != nullptr && object->is<IR::V1Table>() &&
                object->to<IR::V1Table>()->name != ownTable->name) {
                error(ErrorType::ERR_TYPE_ERROR,
                      "%1%: the attributes of tables %1% and %2% name each other", path,
                      ownTable->name);
                return path;
            }
            // Visiting resolves the names inside the object before the reference takes hold of it.
            // An object already on the path is being visited further up, and entering it again
            // would not end.
            if (!inside) visit(object);
            auto *ref = new IR::GlobalRef(path->srcInfo, object);
            ref->type = object->to<IR::IInstance>()->getType();
            return ref;
        }
        // The name is declared, but as neither a header nor an instance, for example a field list.
        // It stays a plain name, without an error.
        if (range.first != range.second) return path;
        if (parentNode && parentNode->is<IR::Member>()) {
            // Without an earlier extract in the state, `latest` keeps its unknown type here and no
            // error is raised.
            if (name == "latest" && latestType != nullptr && findContext<IR::V1Parser>()) {
                // Typed here so that what it is combined with takes the
                // width of its field, not that of the destination.
                setType(path, latestType);
                return path;
            }
            if (name != "latest")
                error(ErrorType::ERR_TYPE_ERROR, "%s: No header or metadata named %s",
                      path->srcInfo, name);
            return path;
        }
        // In a stack index `next` and `last` are positions in the stack, not declared names.
        if (parentNode && parentNode->is<IR::HeaderStackItemRef>() &&
            (name == "next" || name == "last"))
            return path;
        error(ErrorType::ERR_TYPE_ERROR, "%s: No definition for %s", path->srcInfo, name);
        return path;
    }

    const IR::Node *preorder(IR::HeaderOrMetadata *header) override {
        if (program == nullptr) return header;
        // A declared header type holds two struct types, one for header instances and one for
        // metadata. This overload picks the header form, and the one for IR::Metadata below the
        // metadata form.
        if (const auto *type = firstNamed<IR::v1HeaderType>(program, header->type_name.name))
            setInstanceType(header, type->as_header);
        else
            error(ErrorType::ERR_TYPE_ERROR, "%s: No header type %s defined", header->srcInfo,
                  header->type_name);
        return header;
    }

    const IR::Node *preorder(IR::Metadata *metadata) override {
        if (program == nullptr) return metadata;
        if (const auto *type = firstNamed<IR::v1HeaderType>(program, metadata->type_name.name))
            setInstanceType(metadata, type->as_metadata);
        else
            error(ErrorType::ERR_TYPE_ERROR, "%s: No header type %s defined", metadata->srcInfo,
                  metadata->type_name);
        return metadata;
    }

    // Instances are no expressions, so setTypeLogged cannot serve them; the same check and the
    // same logging on change are repeated here.
    void setInstanceType(IR::HeaderOrMetadata *instance, const IR::Type_StructLike *type) {
        checkCurrent(*this, instance);
        const auto *original = getOriginal()->to<IR::HeaderOrMetadata>();
        instance->type = type;
        if (original == nullptr || original->type != type)
            LOG3("Set initial type " << type << " for expression " << instance);
    }

    const IR::Node *postorder(IR::Member *member) override {
        // The original name is preferred, so that a member renamed by an earlier step is still
        // recognised by its leading `$`. Such names are never looked up among the fields; of them
        // `$valid` gets a type, Boolean.
        cstring name = member->member.originalName.isNullOrEmpty() ? member->member.name
                                                                   : member->member.originalName;
        if (name.string_view().substr(0, 1) == "$") {
            if (member->member.name == "$valid") setType(member, IR::Type_Boolean::get());
            return member;
        }
        // A whole stack is typed as its elements; its fields are those of an
        // element picked by an index.
        if (const auto *ref = member->expr->to<IR::ConcreteHeaderRef>();
            ref != nullptr && ref->ref->is<IR::HeaderStack>()) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: %2% is a header stack, not a header", member,
                  ref->ref->name.name);
            return member;
        }
        // If the part before the dot has no struct type, nothing is set and nothing reported. That
        // covers a name that has already been refused, which would otherwise cause a second
        // message.
        if (const auto *type = member->expr->type->to<IR::Type_StructLike>()) {
            if (const auto *field = fieldNamed(type, member->member.name)) {
                setType(member, field->type);
                visit(member->type, "type");
            } else if (isLatest(member->expr)) {
                // The parser's conversion reports it, naming the header.
            } else {
                error(ErrorType::ERR_TYPE_ERROR, "%s: No field named %s in %s", member->srcInfo,
                      member->member.name, type->name.name);
            }
        }
        return member;
    }

    const IR::Node *postorder(IR::HeaderStackItemRef *ref) override {
        // A stack reached by name is already typed as its element, so the base type is the result.
        // An array type is unwrapped to its element type.
        const auto *baseType = ref->base_->type;
        if (baseType->is<IR::Type_StructLike>())
            setType(ref, baseType);
        else if (const auto *array = baseType->to<IR::Type_Array>())
            setType(ref, array->elementType);
        else
            error(ErrorType::ERR_TYPE_ERROR, "%s: %s is not a header", ref->base_->srcInfo,
                  ref->base_->toString());
        visit(ref->type, "type");
        return ref;
    }

    static bool isLatest(const IR::Expression *e) {
        const auto *path = e->to<IR::PathExpression>();
        return path != nullptr && path->path->name.name == "latest";
    }

    const IR::Node *preorder(IR::V1Parser *parser) override {
        // Each state starts afresh: a `latest` ahead of the state's first extract must not take
        // the header of the state visited before.
        latestType = nullptr;
        return parser;
    }

    const IR::Node *postorder(IR::Primitive *primitive) override {
        if (primitive->name == "extract" && primitive->operands.size() == 1 &&
            findContext<IR::V1Parser>() != nullptr) {
            // The operand has its type by now because this is a postorder. If that type is no
            // struct, `latestType` becomes null, so that a following `latest` is not typed as the
            // header extracted earlier.
            const auto *type = primitive->operands.at(0)->type;
            latestType = type != nullptr && type->is<IR::Type_StructLike>() ? type : nullptr;
        }
        // current(offset, width) reads width bits: what it is combined with
        // takes that width, as with a field.
        if (primitive->name == "current" && primitive->operands.size() == 2)
            if (const auto *width = primitive->operands.at(1)->to<IR::Constant>())
                if (width->value > 0 && width->value <= 2048)
                    setType(primitive,
                            IR::Type_Bits::get(static_cast<int>(width->value), false));
        // This overload takes the place of the general one for primitives, so the general one is
        // called by hand to have the type visited as well.
        return postorder(static_cast<IR::Expression *>(primitive));
    }

    const IR::Node *preorder(IR::BoolLiteral *literal) override {
        setType(literal, IR::Type_Boolean::get());
        return literal;
    }

    const IR::Node *postorder(IR::Type_Name *typeName) override {
        if (program == nullptr) return typeName;
        // The type name is replaced by the declaration itself, visited first so that names inside
        // it are resolved too.
        if (const auto *type = firstNamed<IR::Type>(program, typeName->path->name.name)) {
            visit(type);
            return type;
        }
        error(ErrorType::ERR_TYPE_ERROR, "%s: No definition for %s", typeName->srcInfo,
              typeName->path->name.name);
        return typeName;
    }

    const IR::Node *preorder(IR::Property *property) override {
        const auto *instance = findContext<IR::Declaration_Instance>();
        if (instance == nullptr) return property;
        const auto *ext = instance->type->to<IR::Type_Extern>();
        if (ext == nullptr) {
            if (program != nullptr && !instance->type->is<IR::Type_Name>())
                INTERNAL_BUG("%s is not an extern", instance);
            return property;
        }
        const auto *attribute = attributeNamed(ext, property->name.name);
        if (attribute == nullptr) {
            // The property places the message; its text is the names.
            error(ErrorType::ERR_TYPE_ERROR, "%3%No property name %1% in extern %2%",
                  property->name.name, ext->name.name, property->srcInfo);
            return property;
        }
        const auto *type = attribute->type;
        // The value of a string attribute is text. Pruning keeps the walk out of it, as a word in
        // it would otherwise be looked up as a name.
        if (type != nullptr && type->is<IR::Type_String>()) {
            prune();
            return property;
        }
        const char *kind = nullptr;
        const IR::Node *object = nullptr;
        const auto *value = property->value->to<IR::ExpressionValue>();
        // Anything but a bare name leaves `path` null. `object` then stays null as well, and the
        // property is reported below.
        const auto *path = value ? value->expression->to<IR::PathExpression>() : nullptr;
        cstring name = path ? path->path->name.name : cstring();
        if (type == nullptr) {
            return property;
        } else if (type->is<IR::Type_AnyTable>()) {
            kind = "table";
            object = path ? firstNamed<IR::V1Table>(program, name) : nullptr;
        } else if (type->is<IR::Type_Counter>()) {
            kind = "counter";
            object = path ? firstNamed<IR::Counter>(program, name) : nullptr;
        } else if (type->is<IR::Type_Meter>()) {
            kind = "meter";
            object = path ? firstNamed<IR::Meter>(program, name) : nullptr;
        } else if (type->is<IR::Type_Register>()) {
            kind = "register";
            object = path ? firstNamed<IR::Register>(program, name) : nullptr;
        } else {
            // Other attribute types place no demand on the kind of object; the names in the value
            // are resolved by the general rules when the walk reaches them.
            return property;
        }
        // Resolving here, by the class the attribute asks for, picks the right object when a
        // counter and a meter share a name. The new value holds a reference and no name, so the
        // general lookup does not choose again.
        if (object != nullptr)
            property->value =
                new IR::ExpressionValue(value->srcInfo, new IR::GlobalRef(path->srcInfo, object));
        else
            error(ErrorType::ERR_TYPE_ERROR, "property %s must be a %s", property, kind);
        return property;
    }

    const IR::Node *preorder(IR::ActionSelector *selector) override {
        // A link made by an earlier run is kept, so checking the same program again does not
        // change the selector.
        if (program == nullptr || selector->key_fields != nullptr) return selector;
        const auto *calculation =
            selector->key.name.isNullOrEmpty()
                ? nullptr
                : firstNamed<IR::FieldListCalculation>(program, selector->key.name);
        if (calculation != nullptr)
            selector->key_fields = calculation;
        else
            error(ErrorType::ERR_TYPE_ERROR,
                  "%s: Key must coordinate to a field_list_calculation", selector->srcInfo);
        return selector;
    }

    const IR::Node *preorder(IR::FieldListCalculation *calculation) override {
        if (program == nullptr || calculation->input_fields != nullptr) return calculation;
        const auto *input = calculation->input;
        if (input == nullptr || input->names.empty()) {
            error(ErrorType::ERR_TYPE_ERROR, "%s: no input in field_list_calculation",
                  calculation->srcInfo);
            return calculation;
        }
        // A single name that is a field list is used directly. Otherwise a new list is made with
        // one path per name, so that an input naming `a` and `b` becomes a list of two
        // expressions, to be resolved like those of a declared list.
        if (input->names.size() == 1)
            if (const auto *list = firstNamed<IR::FieldList>(program, input->names.at(0).name)) {
                calculation->input_fields = list;
                return calculation;
            }
        auto *list = new IR::FieldList();
        Util::SourceInfo where;
        // The new list's position is the sum of its names' positions, so that messages about it
        // point at the input.
        for (const auto &name : input->names) {
            list->fields.push_back(new IR::PathExpression(new IR::Path(name)));
            where += name.srcInfo;
        }
        list->srcInfo = where;
        calculation->input_fields = list;
        return calculation;
    }

    const IR::Node *postorder(IR::Expression *expression) override {
        // Types attached to expressions can contain type names; visiting them here resolves these
        // for the kinds of expression that have no handler of their own.
        visit(expression->type, "type");
        return expression;
    }
};

// ---- InferExpressionsBottomUp

class TypeCheck::InferExpressionsBottomUp : public Modifier {
    // Works from the leaves up: operands have their types before the operation that uses them is
    // handled. It may also rewrite operands, adding comparisons with zero and widening casts.
    void setType(IR::Expression *e, const IR::Type *t) {
        setTypeLogged(*this, e, t, "Inferred (up) type ");
    }
    // P4_16 has no conversion from bits to a condition, so a bit operand `h.f` becomes `h.f != 0`.
    // The comparison is typed Boolean at once, which keeps a later round from wrapping it a second
    // time.
    void logic_operand(const IR::Expression *&operand) {
        if (const auto *bits = operand->type->to<IR::Type_Bits>()) {
            auto *zero = new IR::Constant(operand->srcInfo, bits, 0);
            auto *compare = new IR::Neq(operand->srcInfo, operand, zero);
            compare->type = IR::Type_Boolean::get();
            LOG3("Inserted bool conversion for " << operand);
            operand = compare;
        }
    }

 public:
    InferExpressionsBottomUp() { setName("InferExpressionsBottomUp"); }
    void postorder(IR::LOr *e) override { logical(e); }
    void postorder(IR::LAnd *e) override { logical(e); }
    void logical(IR::Operation_Binary *e) {
        logic_operand(e->left);
        logic_operand(e->right);
        setType(e, IR::Type_Boolean::get());
    }
    void postorder(IR::LNot *e) override {
        logic_operand(e->expr);
        setType(e, IR::Type_Boolean::get());
    }
    void postorder(IR::Operation_Relation *e) override {
        // A relation is Boolean whatever its operands are. Different widths are not evened out
        // here; MakeImplicitCastsExplicit does that from the context rules.
        setType(e, IR::Type_Boolean::get());
        // A field is no condition; a constant compared with valid() is taken
        // as one.
        auto field = [](const IR::Expression *operand) {
            return !operand->is<IR::Constant>() && !isValidCall(operand) &&
                   operand->type != nullptr && operand->type->is<IR::Type_Bits>();
        };
        if ((isValidCall(e->left) && field(e->right)) || (isValidCall(e->right) && field(e->left)))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: not defined on operands of type %2%", e,
                  IR::Type_Boolean::get());
    }
    void postorder(IR::Neg *e) override { setType(e, e->expr->type); }
    void postorder(IR::Cmpl *e) override { setType(e, e->expr->type); }
    void postorder(IR::Operation_Binary *e) override {
        // Unknown operands pass, since a later round may still find their type; only types known
        // to be neither bits nor numbers are refused.
        auto acceptable = [](const IR::Type *t) {
            return isUnknown(t) || t->is<IR::Type_Bits>() || t->is<IR::Type_InfInt>();
        };
        const IR::Type *left = e->left->type, *right = e->right->type;
        // A masked valid() in a table's reads is a key.
        bool arithmetic = e->is<IR::Add>() || e->is<IR::Sub>() || e->is<IR::Mul>() ||
                          e->is<IR::Div>() || e->is<IR::Mod>() || e->is<IR::Shl>() ||
                          e->is<IR::Shr>() || e->is<IR::BAnd>() || e->is<IR::BOr>() ||
                          e->is<IR::BXor>();
        // Refused here, as written: the P4_16 check quotes the converted
        // operation (hdr.h.a % 0).
        if (const auto *divisor = e->right->to<IR::Constant>();
            divisor != nullptr && divisor->value == 0 && (e->is<IR::Div>() || e->is<IR::Mod>()))
            error(ErrorType::ERR_EXPRESSION,
                  e->is<IR::Div>() ? "%1%: Division by zero" : "%1%: Modulo by zero", e);
        // Returns without setting a type, which avoids a second message about the same operands
        // from the checks below.
        if (arithmetic && (isValidCall(e->left) || isValidCall(e->right))) {
            error(ErrorType::ERR_TYPE_ERROR, "%1%: not defined on operands of type %2%", e,
                  IR::Type_Boolean::get());
            return;
        }
        if (!acceptable(left))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: not defined on operands of type %2%", e, left);
        else if (!acceptable(right))
            error(ErrorType::ERR_TYPE_ERROR, "%1%: not defined on operands of type %2%", e, right);
        // An unsized number adapts to the other side: `5 + h.f` has the type of `h.f`.
        if (left->is<IR::Type_InfInt>()) {
            // A constant shifted by a field takes its width from where it is
            // used, never from the amount.
            setType(e, e->is<IR::Shl>() || e->is<IR::Shr>() ? left : right);
        } else if (right->is<IR::Type_InfInt>()) {
            setType(e, left);
        } else if (left == right) {
            setType(e, left);
        } else {
            const auto *lbits = left->to<IR::Type_Bits>();
            const auto *rbits = right->to<IR::Type_Bits>();
            if (lbits && rbits && lbits->size != rbits->size) {
                LOG3("Inserted cast in " << e);
                // The narrower operand is cast to the type of the wider one, which is also the
                // result: bit<8> + bit<16> casts the left side and gives bit<16>. The new operand
                // already has that type, so the next round finds both sides alike and adds no
                // further cast.
                if (lbits->size < rbits->size) {
                    e->left = makeP14Cast(right, e->left);
                    setType(e, right);
                } else if (e->is<IR::Shl>() || e->is<IR::Shr>()) {
                    // A shift amount keeps its type: cast to a signed value's
                    // type it would be refused as a negative amount.
                    setType(e, left);
                } else {
                    e->right = makeP14Cast(left, e->right);
                    setType(e, left);
                }
            }
        }
    }
};

// ---- InferExpressionsTopDown

class TypeCheck::InferExpressionsTopDown : public Modifier {
    // Works from the root down. A type set on a parent is seen by its children in the same pass,
    // so an expected width can travel through several nested operations at once.
    const IR::V1Program *program = nullptr;

 public:
    InferExpressionsTopDown() { setName("InferExpressionsTopDown"); }
    profile_t init_apply(const IR::Node *root) override {
        // Keeps the root as it was before this pass. Parameter types read through it are those
        // assigned at the end of the previous round, so a type that grows there reaches the
        // operands of calls one round later.
        program = programOf(root);
        return Modifier::init_apply(root);
    }
    // The type of an action parameter comes from all its uses and calls together, which the passes
    // over action arguments work out. Setting it from a single place would miss the others.
    bool preorder(IR::ActionArg *) override { return false; }
    /// Whether `e` is a constant passed to an action whose parameter has
    /// grown since the constant was typed, and which its old type cannot
    /// hold: cut to that type, it would pass another value.
    bool outgrownArgument(const IR::Expression *e, const IR::Type *t) const {
        const auto *constant = e->to<IR::Constant>();
        const auto *parent = getContext();
        // Built-in primitives do not count: only the parameters of declared actions get wider from
        // round to round.
        if (constant == nullptr || parent == nullptr || program == nullptr) return false;
        const auto *call = parent->node->to<IR::Primitive>();
        if (call == nullptr || firstNamed<IR::ActionFunction>(program, call->name) == nullptr)
            return false;
        const auto *now = e->type->to<IR::Type_Bits>();
        const auto *wider = t->to<IR::Type_Bits>();
        // The old and new type must have the same signedness and the new one must be wider;
        // otherwise the constant keeps the type it has.
        if (now == nullptr || wider == nullptr || now->size == 0 || wider->size <= now->size ||
            wider->isSigned != now->isSigned)
            return false;
        // The old type's range runs from `least` up to but not including `limit`: 0 to 255 for
        // bit<8>, -128 to 127 for int<8>. With a parameter grown from bit<8> to bit<16>, a
        // constant 300 is typed anew, while 200 keeps bit<8> and is cast later.
        big_int limit = big_int(1) << (now->isSigned ? now->size - 1 : now->size);
        big_int least = now->isSigned ? -limit : big_int(0);
        return constant->value < least || constant->value >= limit;
    }
    bool preorder(IR::Expression *e) override {
        // A type that is already definite is not overwritten from above; a mismatch is left for
        // the cast pass. The one exception is a constant argument that its type cannot hold.
        if (!isUnknown(e->type) && !e->type->is<IR::Type_InfInt>()) {
            if (e->is<IR::Constant>()) {
                const auto *t = inferTypeFromContext(getContext(), program);
                if (!isUnknown(t) && outgrownArgument(e, t))
                    setTypeLogged(*this, e, t, "Inferred (down) type ");
            }
            return true;
        }
        const auto *t = inferTypeFromContext(getContext(), program);
        if (isUnknown(t) || t == e->type) return true;
        setTypeLogged(*this, e, t, "Inferred (down) type ");
        return true;
    }
};

// ---- InferActionArgsBottomUp

class TypeCheck::InferActionArgsBottomUp : public Inspector {
    // Collects, for each parameter of a called action, the merged type of what the calls pass. The
    // map belongs to the TypeCheck object because the two passes that follow read it.
    TypeCheck *owner;
    const IR::V1Program *program = nullptr;

 public:
    explicit InferActionArgsBottomUp(TypeCheck *owner) : owner(owner) {
        setName("InferActionArgsBottomUp");
    }
    profile_t init_apply(const IR::Node *root) override {
        program = programOf(root);
        // The map is keyed by parameter nodes, and a round that changes a parameter replaces its
        // node. Entries of the last round would no longer match, so each round starts with an
        // empty map.
        owner->argTypeMap.clear();
        // Counting rounds lets wrong argument counts and primitive checks be reported in the first
        // round only, instead of again in each round.
        ++owner->roundNumber;
        return Inspector::init_apply(root);
    }
    void postorder(const IR::Primitive *p) override {
        // Only calls made inside an action body are considered.
        if (program == nullptr || findContext<IR::ActionFunction>() == nullptr) return;
        bool first = owner->roundNumber == 1;
        if (const auto *action = firstNamed<IR::ActionFunction>(program, p->name)) {
            auto arg = action->args.begin();
            for (const auto *operand : p->operands) {
                if (arg == action->args.end()) {
                    if (first)
                        error(ErrorType::ERR_TYPE_ERROR, "%s: too many arguments to action %s",
                              p->srcInfo, p->name);
                    return;
                }
                if (!isUnknown(operand->type)) {
                    // A new entry starts as null, which combineTypes treats as unknown. If one
                    // call passes bit<8> and another bit<16>, the entry goes from null to bit<8>
                    // to bit<16>.
                    auto &entry = owner->argTypeMap[*arg];
                    entry = combineTypes(p->srcInfo, entry, operand->type);
                }
                ++arg;
            }
            // The loop ends with `arg` on the first parameter that got no operand, so anything but
            // the end means the call passed too few.
            if (arg != action->args.end() && first)
                error(ErrorType::ERR_TYPE_ERROR, "%s: not enough arguments to action %s",
                      p->srcInfo, p->name);
        } else if (first) {
            p->typecheck();
        }
    }
};

// ---- InferActionArgsTopDown

class TypeCheck::InferActionArgsTopDown : public Inspector {
    // Adds to the collected types what each use of a parameter inside its action expects. It has
    // to follow InferActionArgsBottomUp on the same tree, as both use the parameter nodes as keys.
    TypeCheck *owner;
    const IR::V1Program *program = nullptr;

 public:
    explicit InferActionArgsTopDown(TypeCheck *owner) : owner(owner) {
        setName("InferActionArgsTopDown");
        // A parameter is one node shared by its declaration and its uses. Visiting it once would
        // show a single context, and the types wanted by the other places would be lost.
        visitSharedOnce = false;
    }
    profile_t init_apply(const IR::Node *root) override {
        program = programOf(root);
        return Inspector::init_apply(root);
    }
    // No type holds an action's argument; without sharing, the header type
    // of every field read would be walked again at each read.
    bool preorder(const IR::Type *) override { return false; }
    bool preorder(const IR::ActionArg *a) override {
        // Merges the present type, what the calls pass and what this place expects, and stores the
        // result for the next use to build on. If calls pass bit<8> and a use needs bit<16>, the
        // entry becomes bit<16>. An entry is written even when all three are unknown, which the
        // next pass relies on.
        auto it = owner->argTypeMap.find(a);
        const IR::Type *known = it == owner->argTypeMap.end() ? IR::Type_Unknown::get() : it->second;
        const auto *t = combineTypes(a->srcInfo, a->type, known);
        t = combineTypes(a->srcInfo, t, inferTypeFromContext(getContext(), program));
        owner->argTypeMap[a] = t;
        return true;
    }
};

// ---- AssignActionArgTypes

class TypeCheck::AssignActionArgTypes : public Modifier {
    // Writes the collected types into the parameter nodes, and marks a parameter as read or
    // written according to the call it is an operand of.
    TypeCheck *owner;
    const IR::V1Program *program = nullptr;

 public:
    explicit AssignActionArgTypes(TypeCheck *owner) : owner(owner) {
        setName("AssignActionArgTypes");
    }
    profile_t init_apply(const IR::Node *root) override {
        program = programOf(root);
        return Modifier::init_apply(root);
    }
    bool preorder(IR::ActionArg *a) override {
        const auto *parent = getContext();
        if (parent != nullptr)
            if (const auto *p = parent->node->to<IR::Primitive>()) {
                int index = parent->child_index;
                const auto *callee =
                    program ? firstNamed<IR::ActionFunction>(program, p->name) : nullptr;
                // For a call of another action the marks come from that action's parameter, as
                // recorded before this pass. Through nested calls they therefore move up by one
                // level per round. A primitive tells by itself which of its operands are outputs.
                if (callee != nullptr) {
                    if (index >= 0 && static_cast<size_t>(index) < callee->args.size()) {
                        const auto *param = callee->args.at(index);
                        if (param->write) a->write = true;
                        if (param->read) a->read = true;
                    }
                } else if (p->isOutput(index)) {
                    a->write = true;
                } else {
                    a->read = true;
                }
            }
        const auto *original = getOriginal();
        // The map holds the nodes of the tree before this pass, so the original is looked up, not
        // the copy being modified. A missing entry means the passes did not run on the same tree
        // in order.
        auto it = owner->argTypeMap.find(original);
        if (it == owner->argTypeMap.end())
            INTERNAL_BUG("Didn't compute a type for action arg %1%", original);
        // Nothing is written if the type is the same, so that an unchanged parameter leaves the
        // tree unchanged and the rounds can end.
        if (it->second != nullptr && a->type != it->second) {
            LOG3("Inferred type " << it->second << " for action argument " << a << " ["
                                  << a->id << "]");
            a->type = it->second;
        }
        return true;
    }
};

// ---- MakeImplicitCastsExplicit

class TypeCheck::MakeImplicitCastsExplicit : public Transform, public P4WriteContext {
    // Compares each expression's settled type with the type its place expects and wraps it in a
    // cast where they differ. Needs the rounds to be over, since it takes the types as final.
    const IR::V1Program *program = nullptr;

 public:
    MakeImplicitCastsExplicit() { setName("MakeImplicitCastsExplicit"); }
    // An operand of an action call whose parameter the action writes is
    // written too: a cast would make it no left-value.
    bool boundToWrittenParameter() const {
        const auto *parent = getContext();
        if (parent == nullptr || program == nullptr) return false;
        const auto *call = parent->node->to<IR::Primitive>();
        if (call == nullptr) return false;
        const auto *callee = firstNamed<IR::ActionFunction>(program, call->name);
        int index = parent->child_index;
        return callee != nullptr && index >= 0 &&
               static_cast<size_t>(index) < callee->args.size() && callee->args.at(index)->write;
    }
    profile_t init_apply(const IR::Node *root) override {
        program = programOf(root);
        return Transform::init_apply(root);
    }
    const IR::Node *preorder(IR::Annotation *annotation) override {
        // Expressions in annotations are not part of the computation and stay as written.
        prune();
        return annotation;
    }
    const IR::Node *postorder(IR::Expression *e) override {
        // A shared expression may need a cast in one place and none in another, so the result for
        // one place must not be reused for the next.
        visitAgain();
        // A written expression has to remain a left-value, so it stays without a cast even if the
        // widths differ.
        if (isWrite() || boundToWrittenParameter()) return e;
        const auto *t = inferTypeFromContext(getContext(), program);
        if (isUnknown(t) || t->is<IR::Type_InfInt>() || t == e->type) return e;
        const auto *original = getOriginal()->to<IR::Expression>();
        // If the copy is equal to the original, the original goes into the cast, which keeps the
        // node shared. If casts were added further down, the copy holds them and has to be used.
        const IR::Expression *x = (original && *original == *e) ? original : e;
        LOG3("Need cast " << e->type << " -> " << t << " on " << e);
        return makeP14Cast(t, x);
    }
};

// ---- TypeCheck

TypeCheck::InferenceRounds::InferenceRounds(std::initializer_list<VisitorRef> passes,
                                            unsigned limit)
    : PassRepeated(passes, limit), limit(limit) {
    // A round is carried through to its last pass even after an error, so the messages of all five
    // passes appear together; apply_visitor below looks at the error count after the round.
    setStopOnError(false);
    setName("P4::PassRepeated");
}

const IR::Node *TypeCheck::InferenceRounds::apply_visitor(const IR::Node *tree, const char *name) {
    unsigned initialErrors = errorCount();
    for (unsigned iterations = 1;; ++iterations) {
        startedByApply = true;
        const auto *result = PassManager::apply_visitor(tree, name);
        // Only errors raised since the start count. After one, the tree from before the failing
        // round is returned, as the new one may be typed only in part.
        if (errorCount() > initialErrors) return tree;
        // Passes hand back the same node when they change nothing, so an equal pointer means that
        // a whole round made no change and the types have settled.
        if (result == tree || result == nullptr) return result;
        // With a limit of 100 the warning comes after round 101, the first whose number exceeds
        // the limit. The tree is still returned and used, with the types reached so far.
        if (iterations > limit) {
            warning(ErrorType::WARN_TYPE_INFERENCE,
                    "P4_14 type inference stopped after %1% rounds before the types settled",
                    iterations);
            return result;
        }
        tree = result;
    }
}

// The three passes over action arguments get `this`, since the map and the round counter that
// connect them live in this object.
TypeCheck::TypeCheck() {
    auto *initial = new AssignInitialTypes();
    auto *up = new InferExpressionsBottomUp();
    auto *down = new InferExpressionsTopDown();
    auto *argsUp = new InferActionArgsBottomUp(this);
    auto *argsDown = new InferActionArgsTopDown(this);
    auto *assign = new AssignActionArgTypes(this);
    auto *casts = new MakeImplicitCastsExplicit();
    // The order inside a round matters: `argsUp` empties the map and enters what calls pass,
    // `argsDown` adds what uses expect and makes sure of an entry for each parameter, and `assign`
    // then looks up each one. The expression passes go first so that operands have types to
    // collect.
    addPasses({initial, new InferenceRounds({up, down, argsUp, argsDown, assign}, 100),
               casts});
    // Unlike in the rounds, an error ends the sequence after the pass that raised it, so no casts
    // are built on names or types that were refused.
    setStopOnError(true);
    setName("TypeCheck");
}

const IR::Node *TypeCheck::apply_visitor(const IR::Node *root, const char *name) {
    LOG5("Before Typecheck:\n" << dumpToString(root));
    const auto *result = PassManager::apply_visitor(root, name);
    // The result can be null, which the dump has to be kept from.
    LOG5("After Typecheck:\n" << (result ? dumpToString(result) : std::string()));
    return result;
}

}  // namespace P4
