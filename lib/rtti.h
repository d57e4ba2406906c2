#ifndef LIB_RTTI_H_
#define LIB_RTTI_H_

#include <cstdint>
#include <string_view>
#include <type_traits>

/// The program's own run-time type identity, independent of C++ RTTI: every
/// castable class has a 64-bit type id and answers isA / toImpl for itself
/// and its bases. IR classes use dense ids (and 1 or 2 in the top byte for
/// their containers); every other castable class gets an id whose top byte
/// is 0xff.
namespace P4::RTTI {

using TypeId = uint64_t;

inline constexpr TypeId InvalidTypeId = 0;

/// `id` with its top byte replaced by `top`.
constexpr TypeId withTopByte(uint8_t top, TypeId id) {
    return (static_cast<TypeId>(top) << 56) | (id & 0x00ffffffffffffffULL);
}

namespace Detail {

constexpr uint64_t fnv1a(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The compiler's spelling of T, namespaces included, so equal short names in
// different namespaces still get different ids.
template <typename T>
constexpr std::string_view qualifiedName() {
    constexpr std::string_view pretty = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "T = ";
    constexpr auto start = pretty.find(marker) + marker.size();
    constexpr auto end = pretty.find_first_of(";]", start);
    return pretty.substr(start, end - start);
}

template <typename T, typename = void>
struct has_static_type_name : std::false_type {};
template <typename T>
struct has_static_type_name<T, std::void_t<decltype(T::static_type_name())>> : std::true_type {};

}  // namespace Detail

/// The fixed id of a castable class outside the IR: a hash of its qualified
/// name with 0xff in the top byte. Stable for the whole run; never written out.
template <typename T>
constexpr TypeId externalTypeId() {
    return withTopByte(0xff, Detail::fnv1a(Detail::qualifiedName<T>()));
}

/// T's name for messages: its static_type_name() when it has one.
template <typename T>
std::string_view typeName() {
    if constexpr (Detail::has_static_type_name<T>::value)
        return std::string_view(T::static_type_name());
    else
        return Detail::qualifiedName<T>();
}

/// The type-identity operations of class `This` with castable bases
/// `Parents` (each declaring its own TypeInfo).
template <typename This, typename... Parents>
struct TypeInfo {
    /// True for This's id and, recursively, for every base's.
    static constexpr bool isA(TypeId id) noexcept {
        return id == This::static_typeId() || (Parents::TypeInfo::isA(id) || ...);
    }

    /// `ptr` adjusted to the part of the object whose class has type id `id`
    /// (This or any base, recursively); null when `id` names none of them or
    /// `ptr` is null.
    template <typename To>
    static const void *dyn_cast(TypeId id, const To *ptr) noexcept {
        if (ptr == nullptr) return nullptr;
        const This *self = static_cast<const This *>(ptr);
        if (id == This::static_typeId()) return self;
        const void *result = nullptr;
        // Each id names at most one part, so the order of the bases is moot.
        (void)((result = Parents::TypeInfo::dyn_cast(id, static_cast<const Parents *>(self))) ||
               ...);
        return result;
    }
};

}  // namespace P4::RTTI

/// Declares the type identity of castable class T with castable bases given
/// after `Id`. Leaves the declarations that follow public.
#define DECLARE_TYPEINFO_WITH_TYPEID(T, Id, ...)                                          \
 public:                                                                                 \
    using TypeInfo = ::P4::RTTI::TypeInfo<T, ##__VA_ARGS__>;                             \
    static constexpr ::P4::RTTI::TypeId static_typeId() noexcept { return Id; }          \
    static constexpr std::string_view static_type_name() noexcept { return #T; }         \
    ::P4::RTTI::TypeId typeId() const noexcept override { return static_typeId(); }      \
    bool isA(::P4::RTTI::TypeId id) const noexcept override { return TypeInfo::isA(id); } \
    const void *toImpl(::P4::RTTI::TypeId id) const noexcept override {                  \
        return TypeInfo::dyn_cast(id, this);                                             \
    }

/// As above, with the id derived from the class's qualified name.
#define DECLARE_TYPEINFO(T, ...) \
    DECLARE_TYPEINFO_WITH_TYPEID(T, ::P4::RTTI::externalTypeId<T>(), ##__VA_ARGS__)

#endif  // LIB_RTTI_H_
