#include "lib/indent.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iomanip>
#include <new>

#ifdef QZM_GC
#include <gc.h>
#endif

namespace P4 {

int indent_t::tabsz = 2;

namespace {

int indentctl_index = -1;

// The collector does not scan the streams' slot arrays, so a level must
// live in uncollectable memory.
indent_t *allocLevel(const indent_t &init) {
#ifdef QZM_GC
    void *mem = GC_malloc_uncollectable(sizeof(indent_t));
#else
    void *mem = std::malloc(sizeof(indent_t));
#endif
    if (mem == nullptr) throw std::bad_alloc();
    return new (mem) indent_t(init);
}

void freeLevel(void *p) {
#ifdef QZM_GC
    GC_free(p);
#else
    std::free(p);
#endif
}

void delete_indent(std::ios_base::event event, std::ios_base &out, int index) {
    void *&slot = out.pword(index);
    switch (event) {
        case std::ios_base::erase_event:
            freeLevel(slot);
            slot = nullptr;
            break;
        case std::ios_base::copyfmt_event:
            // copyfmt copied the other stream's pointer; give this stream a
            // level of its own so the two stay independent.
            if (slot != nullptr) slot = allocLevel(*static_cast<indent_t *>(slot));
            break;
        case std::ios_base::imbue_event:
            break;
    }
}

}  // namespace

indent_t &indent_t::getindent(std::ostream &out) {
    if (indentctl_index < 0) indentctl_index = std::ios_base::xalloc();
    void *&slot = out.pword(indentctl_index);
    if (slot == nullptr) {
        slot = allocLevel(indent_t());
        out.register_callback(delete_indent, indentctl_index);
    }
    return *static_cast<indent_t *>(slot);
}

std::ostream &operator<<(std::ostream &out, const indent_t &i) {
    // Deeper levels stay at the widest fill: a long chain of operators nests
    // its JSON thousands of levels deep, and a fill that kept growing made
    // the file grow with the square of the chain (gigabytes of spaces).
    constexpr int widest = 256;
    int width = std::min(i.indent * indent_t::tabsz, widest);
    if (width <= 0) return out;
    // A padded insertion puts its fill one character at a time; a big file
    // writes millions of these lines, so spaces go as one block.
    static const auto spaces = [] {
        std::array<char, widest> fill;
        fill.fill(' ');
        return fill;
    }();
    if (out.fill() == ' ' && out.width() == 0)
        out.write(spaces.data(), width);
    else
        out << std::setw(width) << "";
    return out;
}

namespace IndentCtl {

std::ostream &endl(std::ostream &out) {
    return out << std::endl << indent_t::getindent(out);
}

std::ostream &indent(std::ostream &out) {
    ++indent_t::getindent(out);
    return out;
}

std::ostream &unindent(std::ostream &out) {
    --indent_t::getindent(out);
    return out;
}

}  // namespace IndentCtl

}  // namespace P4
