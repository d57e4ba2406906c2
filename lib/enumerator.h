#ifndef LIB_ENUMERATOR_H_
#define LIB_ENUMERATOR_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

/// Lazy, forward-only sequences: the IR hands out the elements of its
/// containers and scopes through these without copying them. Each is a small
/// heap object walked with an explicit protocol: `moveNext` advances and says
/// whether an element is there, `getCurrent` returns it. Misuse throws the
/// plain standard exceptions (no backtrace): callers treat it as a bug in
/// their own loop, not as a compiler failure to report.
namespace P4::Util {

enum class EnumeratorState : int32_t {
    NotStarted = 0,  ///< created or reset; no element found yet
    Valid = 1,       ///< the last moveNext found an element
    PastEnd = 2,     ///< exhausted
};

template <typename T>
class Enumerator;
template <typename T, typename Filter>
class FilterEnumerator;
template <typename T, typename S>
class AsEnumerator;

/// Lets a range-for loop or a standard algorithm walk the remaining elements
/// of an enumerator; only the comparison of a bound handle with `end()` is
/// meaningful.
template <typename T>
class EnumeratorHandle {
    Enumerator<T> *enumerator = nullptr;  // null for the end handle

 public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T *;
    using reference = T;

    EnumeratorHandle() = default;
    explicit EnumeratorHandle(Enumerator<T> *enumerator) : enumerator(enumerator) {}

    /// True while the bound enumerator holds an element; the loop test.
    bool operator!=(const EnumeratorHandle &other) const {
        if (other.enumerator != nullptr && other.enumerator != enumerator)
            throw std::logic_error("Comparison with different iterator");
        if (other.enumerator != nullptr || enumerator == nullptr) return false;
        return enumerator->state == EnumeratorState::Valid;
    }
    bool operator==(const EnumeratorHandle &other) const { return !(*this != other); }

    T operator*() const {
        if (enumerator == nullptr) throw std::logic_error("Dereferencing end() iterator");
        return enumerator->getCurrent();
    }

    EnumeratorHandle &operator++() {
        enumerator->moveNext();
        return *this;
    }
};

/// The root of all enumerator kinds; T is a pointer to a const IR class or
/// interface. Enumerators never own their inputs.
template <typename T>
class Enumerator {
    friend class EnumeratorHandle<T>;

 protected:
    EnumeratorState state = EnumeratorState::NotStarted;

    [[noreturn]] static void unexpectedState() {
        throw std::runtime_error("Unexpected enumerator state");
    }
    /// The state checks shared by the kinds that hold an element of their own.
    void checkCurrent() const {
        switch (state) {
            case EnumeratorState::Valid:
                return;
            case EnumeratorState::PastEnd:
                throw std::logic_error("You cannot call 'getCurrent' past the collection end");
            case EnumeratorState::NotStarted:
                break;
            default:
                unexpectedState();
        }
        throw std::logic_error("You cannot call 'getCurrent' before 'moveNext'");
    }

 public:
    Enumerator() = default;
    virtual ~Enumerator() = default;

    /// Advances; true when an element is there.
    virtual bool moveNext() = 0;
    /// The current element; only after moveNext returned true.
    virtual T getCurrent() const = 0;
    /// Starts over: the next moveNext yields the first element again.
    virtual void reset() { state = EnumeratorState::NotStarted; }
    /// The remaining elements of this one, then those of `other`.
    virtual Enumerator<T> *concat(Enumerator<T> *other);

    /// Calls moveNext once, so that the handle points at the first element.
    EnumeratorHandle<T> begin() {
        moveNext();
        return EnumeratorHandle<T>(this);
    }
    EnumeratorHandle<T> end() { return EnumeratorHandle<T>(); }

    /// The one remaining element.
    T single() {
        if (!moveNext()) throw std::logic_error("There is no element for `single()'");
        T result = getCurrent();
        if (moveNext())
            throw std::logic_error("There are multiple elements when calling `single()'");
        return result;
    }

    /// The elements the predicate accepts.
    template <typename Filter>
    Enumerator<T> *where(Filter filter);
    /// Each element seen as an S (null when it is not one).
    template <typename S>
    Enumerator<S> *as();
};

/// Walks the positions [begin, end) of a container; the container must stay
/// unchanged and alive while this is in use.
template <typename Iter>
class IteratorEnumerator
    : public Enumerator<typename std::iterator_traits<Iter>::value_type> {
    using T = typename std::iterator_traits<Iter>::value_type;

 protected:
    Iter begin_;
    Iter end_;
    Iter current;
    /// The run-time type name of the container, for inspection only.
    const char *name;

 public:
    IteratorEnumerator(Iter begin, Iter end, const char *name)
        : begin_(begin), end_(end), current(begin), name(name) {}

    bool moveNext() override {
        switch (this->state) {
            case EnumeratorState::NotStarted:
                current = begin_;
                break;
            case EnumeratorState::Valid:
                ++current;
                break;
            case EnumeratorState::PastEnd:
                return false;
            default:
                this->unexpectedState();
        }
        if (current == end_) {
            this->state = EnumeratorState::PastEnd;
            return false;
        }
        this->state = EnumeratorState::Valid;
        return true;
    }

    T getCurrent() const override {
        this->checkCurrent();
        return *current;
    }
};

template <typename T>
class SingleEnumerator : public Enumerator<T> {
 protected:
    T value;

 public:
    explicit SingleEnumerator(T value) : value(value) {}

    bool moveNext() override {
        switch (this->state) {
            case EnumeratorState::NotStarted:
                this->state = EnumeratorState::Valid;
                return true;
            case EnumeratorState::Valid:
                this->state = EnumeratorState::PastEnd;
                return false;
            case EnumeratorState::PastEnd:
                return false;
            default:
                this->unexpectedState();
        }
    }

    T getCurrent() const override {
        this->checkCurrent();
        return value;
    }
};

template <typename T>
class EmptyEnumerator : public Enumerator<T> {
 public:
    bool moveNext() override { return false; }
    T getCurrent() const override {
        throw std::logic_error("You cannot call 'getCurrent' on an EmptyEnumerator");
    }
};

/// The inputs one after the other. Every step asks the inputs from the first
/// on; exhausted ones keep answering false, so this costs one call per
/// exhausted input but needs no position of its own.
template <typename T>
class ConcatEnumerator : public Enumerator<T> {
 protected:
    std::vector<Enumerator<T> *> inputs;
    T current{};

 public:
    explicit ConcatEnumerator(std::vector<Enumerator<T> *> inputs) : inputs(std::move(inputs)) {}

    bool moveNext() override {
        switch (this->state) {
            case EnumeratorState::NotStarted:
            case EnumeratorState::Valid:
                break;
            case EnumeratorState::PastEnd:
                return false;
            default:
                this->unexpectedState();
        }
        this->state = EnumeratorState::Valid;
        for (Enumerator<T> *input : inputs) {
            if (input->moveNext()) {
                current = input->getCurrent();
                return true;
            }
        }
        this->state = EnumeratorState::PastEnd;
        return false;
    }

    T getCurrent() const override {
        this->checkCurrent();
        return current;
    }

    void reset() override {
        for (Enumerator<T> *input : inputs) input->reset();
        Enumerator<T>::reset();
    }

    /// Appends to this list instead of nesting, so chains stay flat.
    Enumerator<T> *concat(Enumerator<T> *other) override {
        if (this->state == EnumeratorState::PastEnd)
            throw std::runtime_error("Invalid enumerator state to concatenate");
        if (other == nullptr) throw std::logic_error("Null iterator in concatenation");
        inputs.push_back(other);
        return this;
    }
};

template <typename T, typename Filter>
class FilterEnumerator : public Enumerator<T> {
 protected:
    Enumerator<T> *input;
    Filter predicate;
    T current{};

 public:
    FilterEnumerator(Enumerator<T> *input, Filter predicate)
        : input(input), predicate(std::move(predicate)) {}

    bool moveNext() override {
        switch (this->state) {
            case EnumeratorState::NotStarted:
            case EnumeratorState::Valid:
                break;
            case EnumeratorState::PastEnd:
                return false;
            default:
                this->unexpectedState();
        }
        this->state = EnumeratorState::Valid;
        while (input->moveNext()) {
            current = input->getCurrent();
            if (predicate(current)) return true;
        }
        this->state = EnumeratorState::PastEnd;
        return false;
    }

    T getCurrent() const override {
        this->checkCurrent();
        return current;
    }

    void reset() override {
        input->reset();
        Enumerator<T>::reset();
    }
};

/// Each element of the input cast to S through the IR's own type scheme;
/// holds nothing, so misuse is reported by the input.
template <typename T, typename S>
class AsEnumerator : public Enumerator<S> {
    static_assert(std::is_pointer_v<T> && std::is_pointer_v<S>,
                  "enumerators convert between pointers to castable classes");
    using Target = std::remove_cv_t<std::remove_pointer_t<S>>;

 protected:
    Enumerator<T> *input;

 public:
    explicit AsEnumerator(Enumerator<T> *input) : input(input) {}

    bool moveNext() override {
        bool found = input->moveNext();
        this->state = found ? EnumeratorState::Valid : EnumeratorState::PastEnd;
        return found;
    }

    S getCurrent() const override {
        T element = input->getCurrent();
        if (element == nullptr) return nullptr;
        return element->template to<Target>();
    }

    void reset() override {
        Enumerator<S>::reset();
        input->reset();
    }
};

template <typename T>
Enumerator<T> *Enumerator<T>::concat(Enumerator<T> *other) {
    if (other == nullptr) throw std::logic_error("Null iterator in concatenation");
    return new ConcatEnumerator<T>({this, other});
}

template <typename T>
template <typename Filter>
Enumerator<T> *Enumerator<T>::where(Filter filter) {
    return new FilterEnumerator<T, Filter>(this, std::move(filter));
}

template <typename T>
template <typename S>
Enumerator<S> *Enumerator<T>::as() {
    return new AsEnumerator<T, S>(this);
}

}  // namespace P4::Util

#endif  // LIB_ENUMERATOR_H_
