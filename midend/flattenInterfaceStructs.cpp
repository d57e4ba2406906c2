/*
 * Flattens the structs given as type arguments to package instances, so that parser, control and
 * action parameters of those types have one field per leaf. StructTypeReplacement handles one
 * type: it builds the flat type and keeps a tree from the old nesting to the new field names.
 * FindTypesToReplace stores such replacements in a NestedStructMap, which ReplaceStructs reads to
 * swap the declarations, note the affected parameters and rewrite the member chains that start at
 * them. A chain that ends at a leaf becomes one flat field; one that ends at a nested struct
 * becomes a struct expression.
 */
#include "midend/flattenInterfaceStructs.h"

#include <algorithm>
#include <string>

#include "ir/annotations.h"
#include "lib/error.h"
#include "lib/log.h"
#include "midend/muxMembers.h"
#include "midend/writtenAt.h"

namespace P4 {

// Starts the walk at the type itself, with an empty path and no parent. The flat type keeps the
// name of the old one, so references by name still find it; a type that is neither struct nor
// header is an internal bug.
template <class T>
StructTypeReplacement<T>::StructTypeReplacement(const TypeMap* typeMap,
                                                const IR::Type_StructLike* type,
                                                AnnotationSelectionPolicy* policy,
                                                const std::set<cstring>* takenInstances)
    : takenInstances(takenInstances) {
    IR::IndexedVector<IR::StructField> fields;
    std::string path;
    flatten(typeMap, path, nullptr, cstring::empty, type, type->annotations, fields, policy);
    if (type->is<IR::Type_Struct>())
        flatType = new IR::Type_Struct(type->srcInfo, type->name, fields);
    else if (type->is<IR::Type_Header>())
        flatType = new IR::Type_Header(type->srcInfo, type->name, fields);
    else
        INTERNAL_BUG("Unexpected type %1%", type);
}

// Walks the nesting depth first. A type of class T is opened and adds no field itself; anything
// else becomes a leaf named by its path, with underscores for dots, plus a running number. A
// struct with a field s of type {x, y} and a field a of plain type gives _s_x0, _s_y1 and _a2.
template <class T>
void StructTypeReplacement<T>::flatten(const TypeMap* typeMap, std::string& path, Opened* parent,
                                       cstring name, const IR::Type* type,
                                       const IR::Vector<IR::Annotation>& annotations,
                                       IR::IndexedVector<IR::StructField>& fields,
                                       AnnotationSelectionPolicy* policy,
                                       const Util::SourceInfo& position) {
    auto handed = IR::Annotations::withoutNameAnnotation(annotations);
    if (const auto* opened = type->to<T>()) {
        const auto* structLike = opened->template to<IR::Type_StructLike>();
        // Annotations travel downwards: a leaf gets those the policy keeps from the types around
        // it, those of the fields on its path, and its own. Name annotations are taken off at each
        // step by handed, as one name cannot serve several leaves.
        IR::Vector<IR::Annotation> kept;
        if (policy != nullptr)
            for (const auto* annotation : structLike->annotations)
                if (policy->keep(annotation)) kept.push_back(annotation);
        auto* node = new Opened;
        node->type = structLike;
        if (parent == nullptr)
            root = node;
        else
            parent->inner.emplace(name, node);
        for (const auto* field : structLike->fields) {
            IR::Vector<IR::Annotation> fieldAnnotations = kept;
            for (const auto* annotation : handed) fieldAnnotations.push_back(annotation);
            for (const auto* annotation : field->annotations)
                fieldAnnotations.push_back(annotation);
            // path is one buffer shared by the recursion; the length noted here lets this field's
            // part be cut off again before the next field.
            std::size_t length = path.size();
            path += '.';
            path += field->name.name.string_view();
            flatten(typeMap, path, node, field->name.name, typeMap->getType(field, true),
                    fieldAnnotations, fields, policy, field->srcInfo);
            path.resize(length);
        }
        return;
    }
    std::string flat = path;
    std::replace(flat.begin(), flat.end(), '.', '_');
    flat += std::to_string(leafCount++);
    // Paths can give equal names (".a1" numbered 0 and ".a" numbered 10):
    // the later one takes the first free numbered variant. A header, union
    // or stack is an instance named by its field on the target, so it also
    // avoids the names of the instances of the structs flattened before
    // (the headers' i.h and the metadata's i.h both give "_i_h0").
    bool instance = type->is<IR::Type_StructLike>() || type->is<IR::Type_Array>();
    auto taken = [&](const std::string& candidate) {
        return fields.getDeclaration(cstring(candidate)) != nullptr ||
               (instance && takenInstances != nullptr &&
                takenInstances->count(cstring(candidate)) != 0);
    };
    // In the case of .a1 and .a both start out as _a10; the second becomes _a10_0, and a third
    // clash would take _a10_1.
    if (taken(flat)) {
        for (unsigned suffix = 0;; suffix++) {
            std::string candidate = flat + "_" + std::to_string(suffix);
            if (!taken(candidate)) {
                flat = candidate;
                break;
            }
        }
    }
    cstring flatName(flat);
    // createReplacement adds these names to the ones that the next struct must avoid.
    if (instance) instances.push_back(flatName);
    if (parent == nullptr)
        rootLeaf = flatName;
    else
        parent->leaves.emplace(name, flatName);
    fields.push_back(new IR::StructField(position, IR::ID(position, flatName, flatName), handed,
                                         type->getP4Type()));
    LOG3("Flatten: " << type << " | " << path);
}

template <class T>
auto StructTypeReplacement<T>::find(std::string_view path, cstring* leaf) const -> const Opened* {
    if (leaf != nullptr) *leaf = cstring();
    if (path.empty()) {
        if (root == nullptr && leaf != nullptr) *leaf = rootLeaf;
        return root;
    }
    if (path.front() != '.') return nullptr;
    // Goes down one level per part. For .s.t the first round takes s, follows inner and leaves .t;
    // the second has no dot left and ends at an opened value or at a leaf. A part on the way that
    // is not opened makes at null, so a path that goes below a leaf finds nothing.
    const Opened* at = root;
    while (at != nullptr) {
        path.remove_prefix(1);
        std::size_t dot = path.find('.');
        cstring name(path.substr(0, dot));
        if (dot == std::string_view::npos) {
            auto in = at->inner.find(name);
            if (in != at->inner.end()) return in->second;
            auto it = at->leaves.find(name);
            if (it != at->leaves.end() && leaf != nullptr) *leaf = it->second;
            return nullptr;
        }
        auto in = at->inner.find(name);
        at = in == at->inner.end() ? nullptr : in->second;
        path.remove_prefix(dot);
    }
    return nullptr;
}

template <class T>
const IR::StructExpression* StructTypeReplacement<T>::explode(const IR::Expression* root,
                                                              std::string_view path) const {
    const Opened* opened = find(path, nullptr);
    INTERNAL_CHECK(opened != nullptr, "No field for %1%", path);
    return explode(root, opened);
}

template <class T>
const IR::StructExpression* StructTypeReplacement<T>::explode(const IR::Expression* root,
                                                              const Opened* opened) const {
    IR::IndexedVector<IR::NamedExpression> components;
    // Rebuilds the nested value with its old field names: for a struct s of x and y it gives {x =
    // root._s_x0, y = root._s_y1}. Inner structs recurse with the same root, since their leaves
    // are fields of the flat type too.
    for (const auto* field : opened->type->fields) {
        cstring name = field->name.name;
        const IR::Expression* value = nullptr;
        if (auto leaf = opened->leaves.find(name); leaf != opened->leaves.end()) {
            value = new IR::Member(root, IR::ID(leaf->second));
        } else {
            auto inner = opened->inner.find(name);
            INTERNAL_CHECK(inner != opened->inner.end(), "No field for %1%", name);
            value = explode(root, inner->second);
        }
        components.push_back(new IR::NamedExpression(field->name, value));
    }
    const auto* type = opened->type->getP4Type();
    return new IR::StructExpression(root->srcInfo, type, type, components);
}

template <class T>
void StructTypeReplacement<T>::dbprint(std::ostream& out) const {
    if (flatType == nullptr)
        out << "<null>";
    else
        out << flatType;
}

template class StructTypeReplacement<IR::Type_StructLike>;
template class StructTypeReplacement<IR::Type_Struct>;

void NestedStructMap::createReplacement(const IR::Type_Struct* type) {
    // One replacement per type node: a struct used by several package instances is flattened once,
    // and its names stay the same.
    if (get(type) != nullptr) return;
    auto* replacement = new StructTypeReplacement<IR::Type_Struct>(
        typeMap, type, new AnnotationSelectionPolicy(), &instanceLeaves);
    // Added after the construction, which reads the same set: a struct avoids the instance names
    // of the ones before it, not its own.
    instanceLeaves.insert(replacement->instances.begin(), replacement->instances.end());
    LOG3("Replacement for " << type << " is " << replacement);
    replacements.emplace(type, replacement);
}

bool FindTypesToReplace::preorder(const IR::Declaration_Instance* instance) {
    const auto* type = map->typeMap->getTypeType(instance->type, true);
    const auto* specialized = type->to<IR::Type_SpecializedCanonical>();
    if (specialized == nullptr || !specialized->baseType->is<IR::Type_Package>()) return false;
    // Of the type arguments, a struct is flattened when at least one direct field is a struct; one
    // with plain fields and headers alone stays as it is.
    for (const auto* argument : *specialized->arguments) {
        const auto* st = argument->to<IR::Type_Struct>();
        if (st == nullptr) continue;
        for (const auto* field : st->fields) {
            if (map->typeMap->getType(field, true)->is<IR::Type_Struct>()) {
                map->createReplacement(st);
                break;
            }
        }
    }
    return false;
}

const IR::Node* ReplaceStructs::preorder(IR::P4Program* program) {
    if (map->replacements.empty()) prune();
    return program;
}

const IR::Node* ReplaceStructs::postorder(IR::Type_Struct* type) {
    const auto* canonical = map->typeMap->getTypeType(getOriginal(), true);
    if (const auto* replacement = map->get(canonical)) return replacement->flatType;
    return type;
}

const IR::Node* ReplaceStructs::recordParameters(const IR::ParameterList* parameters,
                                                 const IR::Node* node) {
    // Runs before the body is walked, so that the members met there find their parameter in the
    // map. The key is the parameter node, which getDeclaration returns for a path.
    for (const auto* parameter : parameters->parameters) {
        auto* replacement = map->get(map->typeMap->getType(parameter, true));
        if (replacement == nullptr) continue;
        replacedParameters.emplace(parameter, replacement);
        LOG3("Replacing parameter " << IR::dbp(parameter) << " of " << IR::dbp(node));
    }
    return node;
}

const IR::Node* ReplaceStructs::preorder(IR::P4Parser* parser) {
    return recordParameters(parser->getApplyParameters(), parser);
}

const IR::Node* ReplaceStructs::preorder(IR::P4Control* control) {
    return recordParameters(control->getApplyParameters(), control);
}

// An action parameter of a replaced type gets the flat type as well: its
// reads must follow, or they name fields the type no longer has.
const IR::Node* ReplaceStructs::preorder(IR::P4Action* action) {
    return recordParameters(action->parameters, action);
}

const IR::Node* ReplaceStructs::postorder(IR::Member* expression) {
    std::string path;
    const IR::Expression* base = expression;
    while (const auto* member = base->to<IR::Member>()) {
        path = "." + member->member.name.string() + path;
        base = member->expr;
    }
    const auto* root = base->to<IR::PathExpression>();
    if (root == nullptr) return expression;
    const auto* parameter = getDeclaration(root->path, true)->to<IR::Parameter>();
    if (parameter == nullptr) return expression;
    auto it = replacedParameters.find(parameter);
    if (it == replacedParameters.end()) return expression;
    const auto* replacement = it->second;
    // For a parameter m with a leaf at .s.x this gives m._s_x0. A field of a header h in m is no
    // leaf: the inner member m.h has been rewritten already, and the outer one falls through
    // unchanged.
    if (cstring leaf = replacement->leafName(path)) {
        // The access keeps its position: a message about it quotes what
        // the program wrote, not the parameter alone. It keeps its type
        // too: made from the parameter alone it would take the struct's,
        // and the passes before the next type check read it (a signed
        // select key's width).
        auto* result = new IR::Member(expression->srcInfo, expression->type, root, IR::ID(leaf));
        LOG3("Replacing " << expression << " with " << result);
        return result;
    }
    if (!map->typeMap->getType(getOriginal(), true)->is<IR::Type_Struct>()) return expression;
    // An inner step of a longer chain; the outer member is rewritten as a whole.
    const auto* parent = getContext();
    if (parent != nullptr && parent->node->is<IR::Member>()) return expression;
    if (writtenAt(getChildContext(), map->typeMap)) {
        error(ErrorType::ERR_UNSUPPORTED,
              "%1%: writing to a structure is not supported on this target", expression);
        return expression;
    }
    // Placed where the program wrote the member, not at the parameter: a
    // message about the value quotes the member.
    auto* result = replacement->explode(root, path)->clone();
    result->srcInfo = expression->srcInfo;
    LOG3("Replacing " << expression << " with " << result);
    return result;
}

FlattenInterfaceStructs::FlattenInterfaceStructs(TypeMap* typeMap) : sm(typeMap) {
    // sm belongs to this pass manager, and both workers hold its address: the finder fills it and
    // the rewriter reads it next. Type checking must come first, and the type map is cleared last
    // because it describes the old types.
    setName("FlattenInterfaceStructs");
    // The target reads fields of named instances only: the flattening (a
    // conditional struct becomes one of struct literals) and the comparisons
    // before it leave reads of fields of conditional values.
    addPasses({new TypeChecking(nullptr, typeMap), new FindTypesToReplace(&sm),
               new ReplaceStructs(&sm), new MuxMembers(), new ClearTypeMap(typeMap)});
}

}  // namespace P4
