#ifndef LIB_CASTABLE_H_
#define LIB_CASTABLE_H_

#include <string_view>

#include "lib/rtti.h"

namespace P4 {

/// Base of every object of the program's own type scheme. Each class
/// defines the three virtuals (DECLARE_TYPEINFO, or the IR generator); the
/// casts below rest on them. Callers cast only non-null objects.
class ICastable {
 public:
    virtual ~ICastable() = default;

    virtual RTTI::TypeId typeId() const noexcept = 0;
    /// True for the id of the object's class and of each of its bases.
    virtual bool isA(RTTI::TypeId id) const noexcept = 0;
    /// The part of the object of the class with that id, or null.
    virtual const void *toImpl(RTTI::TypeId id) const noexcept = 0;

    template <typename T>
    bool is() const noexcept {
        return isA(T::static_typeId());
    }

    /// The object as a T, or null when it is not one.
    template <typename T>
    const T *to() const noexcept {
        return static_cast<const T *>(toImpl(T::static_typeId()));
    }
    template <typename T>
    T *to() noexcept {
        return const_cast<T *>(static_cast<const ICastable *>(this)->to<T>());
    }

    /// The object as a T; an internal failure when it is not one.
    template <typename T>
    const T *checkedTo() const {
        const T *result = to<T>();
        if (result == nullptr) castFailed(RTTI::typeName<T>());
        return result;
    }
    template <typename T>
    T *checkedTo() {
        return const_cast<T *>(static_cast<const ICastable *>(this)->checkedTo<T>());
    }

 private:
    // Out of line so that this header stays free of the exception machinery.
    [[noreturn]] void castFailed(std::string_view target) const;
};

}  // namespace P4

#endif  // LIB_CASTABLE_H_
