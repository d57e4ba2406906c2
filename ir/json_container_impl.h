#ifndef IR_JSON_CONTAINER_IMPL_H_
#define IR_JSON_CONTAINER_IMPL_H_

// The IR JSON members of the container templates. Only the generated
// ir-containers-json.cpp includes this: it instantiates them once for every
// container instance.

#include <map>
#include <string_view>
#include <type_traits>

#include "ir/indexed_vector.h"
#include "ir/json_generator.h"
#include "ir/json_loader.h"
#include "ir/namemap.h"
#include "ir/vector.h"

namespace P4::IR {

namespace JsonContainerDetail {
inline std::string_view key(cstring name) { return name.isNull() ? "" : name.string_view(); }
}  // namespace JsonContainerDetail

// -- Vector -------------------------------------------------------------------

template <class T>
Vector<T>::Vector(JSONLoader& json) : VectorBase(json) {
    if (!json.load("vec", vec)) json.error("missing field vec");
    json.check_elements("vec", vec);
}

template <class T>
Node* Vector<T>::fromJSON(JSONLoader& json) {
    return new Vector<T>(json);
}

template <class T>
void Vector<T>::toJSON(JSONGenerator& json) const {
    Node::toJSON(json);
    json.emit_tag("vec");
    auto guard = json.begin_vector();
    for (const T* e : vec) json.emit(e);
    json.end_vector(guard);
}

// -- IndexedVector ------------------------------------------------------------

template <class T>
IndexedVector<T>::IndexedVector(JSONLoader& json) : Vector<T>(json) {
    // The index as stored; its agreement with the elements is for validate.
    if (!json.load("declarations", declarations.mutate()))
        json.error("missing field declarations");
    this->validate();
    json.check_index("vec", this->vec, declarations.get());
}

template <class T>
Node* IndexedVector<T>::fromJSON(JSONLoader& json) {
    return new IndexedVector<T>(json);
}

template <class T>
void IndexedVector<T>::toJSON(JSONGenerator& json) const {
    Vector<T>::toJSON(json);
    json.emit_tag("declarations");
    auto guard = json.begin_object();
    for (const auto& [name, decl] : declarations) json.emit_member(JsonContainerDetail::key(name), decl);
    json.end_object(guard);
}

// -- NameMap ------------------------------------------------------------------

#define IRNODE_NAMEMAP_TEMPLATE                                                         \
    template <class T, template <class K, class V, class COMP, class ALLOC> class MAP, \
              class COMP, class ALLOC>
#define IRNODE_NAMEMAP NameMap<T, MAP, COMP, ALLOC>

IRNODE_NAMEMAP_TEMPLATE
IRNODE_NAMEMAP::NameMap(JSONLoader& json) : Node(json) {
    JSONLoader field(json, "symbols");
    if (field.current == nullptr)
        json.error("missing field symbols");
    else
        field.unpack_symbols(symbols);
}

IRNODE_NAMEMAP_TEMPLATE
Node* IRNODE_NAMEMAP::fromJSON(JSONLoader& json) {
    return new NameMap(json);
}

IRNODE_NAMEMAP_TEMPLATE
void IRNODE_NAMEMAP::toJSON(JSONGenerator& json) const {
    Node::toJSON(json);
    json.emit_tag("symbols");
    bool repeated = false;
    if constexpr (std::is_same_v<map_t, std::multimap<cstring, const T*, COMP, ALLOC>>) {
        for (auto it = symbols.begin(); it != symbols.end(); ++it)
            if (std::next(it) != symbols.end() && std::next(it)->first == it->first)
                repeated = true;
    }
    if (repeated) {
        // The members of one object must have distinct names: a name bound
        // more than once goes into the array form, which the loader reads
        // with every binding.
        auto guard = json.begin_vector();
        for (const auto& entry : symbols) json.emit(entry);
        json.end_vector(guard);
        return;
    }
    auto guard = json.begin_object();
    for (const auto& [name, value] : symbols) json.emit_member(JsonContainerDetail::key(name), value);
    json.end_object(guard);
}

#undef IRNODE_NAMEMAP
#undef IRNODE_NAMEMAP_TEMPLATE

}  // namespace P4::IR

#endif  // IR_JSON_CONTAINER_IMPL_H_
