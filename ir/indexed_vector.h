#ifndef IR_INDEXED_VECTOR_H_
#define IR_INDEXED_VECTOR_H_

#include <string_view>

#include "ir/vector.h"
#include "lib/string_map.h"

namespace P4::IR {

/// A vector of declarations with an index from name to declaration.
template <class T>
class IndexedVector : public Vector<T> {
 public:
    /// Name to declaration, in the order the entries were made.
    string_map<const IDeclaration*> declarations;
    /// Set when a name was entered twice.
    bool hasDuplicates = false;

    using typename Vector<T>::const_iterator;
    using typename Vector<T>::iterator;

    IndexedVector() = default;
    explicit IndexedVector(Util::SourceInfo srcInfo) : Vector<T>(srcInfo) {}

    static constexpr RTTI::TypeId static_typeId() noexcept {
        return RTTI::withTopByte(2, T::static_typeId());
    }
    static cstring static_type_name();
    RTTI::TypeId typeId() const noexcept override;
    bool isA(RTTI::TypeId id) const noexcept override;
    const void* toImpl(RTTI::TypeId id) const noexcept override;
    cstring node_type_name() const override;

    /// The declaration entered under `name`, or null.
    const IDeclaration* getDeclaration(cstring name) const {
        auto it = declarations.find(name);
        return it == declarations.end() ? nullptr : it->second;
    }
    /// The same for a text; a text never interned names nothing.
    const IDeclaration* getDeclaration(std::string_view name) const {
        cstring interned = cstring::get_cached(name);
        return interned ? getDeclaration(interned) : nullptr;
    }
    /// A new lazy enumeration of the declarations, in entry order.
    Util::Enumerator<const IDeclaration*>* getDeclarations() const;

    // Appending keeps the name index; these hide the unindexed forms of Vector.
    void push_back(T* a);
    void push_back(const T* a);
    iterator insert(const_iterator pos, const T* a);

    IndexedVector* clone() const override;
    bool operator==(const Node& a) const override;
    bool operator==(const Vector<T>& a) const override;
    /// The same element pointers in the same order; the index takes no part.
    bool operator==(const IndexedVector<T>& a) const override;
    void visit_children(Visitor& v, const char* name) override;
    void visit_children(Visitor& v, const char* name) const override;
};

}  // namespace P4::IR

#endif  // IR_INDEXED_VECTOR_H_
