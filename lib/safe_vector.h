#ifndef LIB_SAFE_VECTOR_H_
#define LIB_SAFE_VECTOR_H_

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace P4 {

/// std::vector whose indexing is range-checked: an index past the end raises
/// std::out_of_range instead of reading or writing beyond the storage.
template <class T, class Alloc = std::allocator<T>>
class safe_vector : public std::vector<T, Alloc> {
 public:
    using std::vector<T, Alloc>::vector;
    using typename std::vector<T, Alloc>::reference;
    using typename std::vector<T, Alloc>::const_reference;
    using typename std::vector<T, Alloc>::size_type;

    safe_vector() = default;
    safe_vector(const std::vector<T, Alloc> &v) : std::vector<T, Alloc>(v) {}  // NOLINT
    safe_vector(std::vector<T, Alloc> &&v) : std::vector<T, Alloc>(std::move(v)) {}  // NOLINT

    // at() raises the standard library's out_of_range with its own text.
    reference operator[](size_type n) { return this->at(n); }
    const_reference operator[](size_type n) const { return this->at(n); }
};

}  // namespace P4

#endif  // LIB_SAFE_VECTOR_H_
