/*
 * Drives enumerators that hand out elements one at a time: moveNext advances and reports whether
 * there is an element, getCurrent reads it, and reset starts again. Concatenation, filtering and
 * conversion wrap other enumerators and pull from them on demand, so the state of an input shows
 * through its wrapper. The tests walk through the states NotStarted, Valid and PastEnd, and check
 * that misuse throws with the exact message.
 */
#include "lib/enumerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "lib/castable.h"

namespace P4::Util {
namespace {

using E = Enumerator<const int *>;
using Vec = std::vector<const int *>;
using VecEnum = IteratorEnumerator<Vec::const_iterator>;

// Results are compared by address; the values matter only to the filters that look for odd
// numbers.
const int a = 1, b = 2, c = 3, d = 4, e = 5;

/// Any kind, with its state open to the test.
template <typename Base>
struct Peek : Base {
    using Base::Base;
    // Base is a template parameter, so `state` is found only through this->.
    EnumeratorState get() const { return this->state; }
    // The cast lets a test store numbers that name no state.
    void set(int value) { this->state = static_cast<EnumeratorState>(value); }
};

/// An enumerator over the positions of `v`, as the IR's containers make them.
template <typename T>
Enumerator<T> *over(const std::vector<T> &v) {
    // Holds iterators into `v` and no copy, so the vector must outlive the enumerator and must not
    // reallocate.
    return new IteratorEnumerator<typename std::vector<T>::const_iterator>(v.begin(), v.end(),
                                                                          typeid(v).name());
}

// Starts with moveNext, so an element that is already current is left out and only the remainder
// is returned. The enumerator is exhausted afterwards.
template <typename T>
std::vector<T> drain(Enumerator<T> *en) {
    std::vector<T> out;
    while (en->moveNext()) out.push_back(en->getCurrent());
    return out;
}

/// Runs `op` and returns "<kind>: <message>" of what it threw.
std::string thrown(const std::function<void()> &op) {
    // The two standard types are unrelated, so the prefix tells misuse from a broken state. An
    // exception of another family passes through.
    try {
        op();
    } catch (const std::logic_error &ex) {
        return std::string("logic: ") + ex.what();
    } catch (const std::runtime_error &ex) {
        return std::string("runtime: ") + ex.what();
    }
    return "nothing";
}

// These live as long as the program, so enumerators built from them anywhere below keep valid
// iterators.
const Vec abc = {&a, &b, &c};
const Vec none = {};

struct Odd {
    bool operator()(const int *p) const { return *p % 2 == 1; }
};

// The four kinds that keep an element of their own share the state checks.
template <typename K>
void poke(E *en, int value) {
    // The cast is unchecked: `en` must really be a Peek<K>, which holds when make and poke come
    // from the same KindCase.
    static_cast<Peek<K> *>(en)->set(value);
}
struct KindCase {
    const char *name;
    std::function<E *()> make;  // yields at least one element
    void (*poke)(E *, int);
};
// In each row, make and poke name the same kind, as the cast in poke needs. The concat and filter
// rows also cover a wrapper around other enumerators.
const KindCase kinds[] = {
    {"iterator", [] { return new Peek<VecEnum>(abc.begin(), abc.end(), "v"); }, poke<VecEnum>},
    {"single", [] { return new Peek<SingleEnumerator<const int *>>(&a); },
     poke<SingleEnumerator<const int *>>},
    {"concat", [] { return new Peek<ConcatEnumerator<const int *>>({over(abc), over(none)}); },
     poke<ConcatEnumerator<const int *>>},
    {"filter", [] { return new Peek<FilterEnumerator<const int *, Odd>>(over(abc), Odd()); },
     poke<FilterEnumerator<const int *, Odd>>},
};

TEST(Enumerator, GetCurrentMisuseAndExhaustion) {
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        E *en = k.make();
        EXPECT_EQ(thrown([&] { en->getCurrent(); }),
                  "logic: You cannot call 'getCurrent' before 'moveNext'");
        while (en->moveNext()) en->getCurrent();
        EXPECT_EQ(thrown([&] { en->getCurrent(); }),
                  "logic: You cannot call 'getCurrent' past the collection end");
        // Asking again after the end must keep returning false and not start over.
        EXPECT_FALSE(en->moveNext());
        EXPECT_FALSE(en->moveNext());
    }
}

TEST(Enumerator, ForeignStateIsRejected) {
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        // Neither number may pass for a known state. Each gets an enumerator of its own, since the
        // stored value stays broken.
        for (int value : {3, -1}) {
            E *en = k.make();
            k.poke(en, value);
            // A broken state is a runtime error, unlike the logic errors for calls made in the
            // wrong order.
            EXPECT_EQ(thrown([&] { en->moveNext(); }), "runtime: Unexpected enumerator state");
            EXPECT_EQ(thrown([&] { en->getCurrent(); }), "runtime: Unexpected enumerator state");
        }
    }
}

TEST(Enumerator, IteratorWalksAndResets) {
    auto *en = new Peek<VecEnum>(abc.begin(), abc.end(), "v");
    EXPECT_EQ(en->get(), EnumeratorState::NotStarted);
    ASSERT_TRUE(en->moveNext());
    EXPECT_EQ(en->get(), EnumeratorState::Valid);
    EXPECT_EQ(en->getCurrent(), &a);
    EXPECT_EQ(en->getCurrent(), &a);  // reading does not advance
    ASSERT_TRUE(en->moveNext());
    // Reset in the middle, with the second element current, must bring back all three and not just
    // the rest.
    en->reset();
    EXPECT_EQ(en->get(), EnumeratorState::NotStarted);
    EXPECT_EQ(drain<const int *>(en), abc);
    EXPECT_EQ(en->get(), EnumeratorState::PastEnd);

    auto *empty = new Peek<VecEnum>(none.begin(), none.end(), "v");
    // Without elements the state goes straight from NotStarted to PastEnd.
    EXPECT_FALSE(empty->moveNext());
    EXPECT_EQ(empty->get(), EnumeratorState::PastEnd);
}

TEST(Enumerator, IteratorSeesTheContainerNotACopy) {
    Vec v = {&a, &b};
    E *en = over(v);
    // Replaces the element in place after the enumerator was made, which keeps its iterators
    // valid.
    v[1] = &e;
    EXPECT_EQ(drain(en), (Vec{&a, &e}));
}

TEST(Enumerator, SingleAndEmpty) {
    auto *one = new SingleEnumerator<const int *>(&d);
    EXPECT_EQ(drain<const int *>(one), Vec{&d});
    one->reset();
    EXPECT_EQ(drain<const int *>(one), Vec{&d});

    auto *empty = new Peek<EmptyEnumerator<const int *>>();
    const std::string msg = "logic: You cannot call 'getCurrent' on an EmptyEnumerator";
    EXPECT_EQ(thrown([&] { empty->getCurrent(); }), msg);
    EXPECT_FALSE(empty->moveNext());
    EXPECT_FALSE(empty->moveNext());
    // moveNext leaves the state alone here, so getCurrent gives this kind's own message before and
    // after it.
    EXPECT_EQ(empty->get(), EnumeratorState::NotStarted);
    EXPECT_EQ(thrown([&] { empty->getCurrent(); }), msg);
    int loops = 0;
    // Adds at least 1 per pass, so even a null element would be noticed.
    for (const int *p : *empty) loops += (p != nullptr) + 1;
    EXPECT_EQ(loops, 0);
}

TEST(Enumerator, ConcatIsFlatAndLazy) {
    const Vec ab = {&a, &b}, justC = {&c};
    E *first = over(ab);
    // The empty enumerator sits between the two real inputs and must not end the chain early.
    E *chain = first->concat(new EmptyEnumerator<const int *>());
    E *again = chain->concat(over(justC));
    EXPECT_EQ(again, chain);  // appended, not nested
    EXPECT_EQ(drain(chain), abc);
    chain->reset();  // resets every input
    EXPECT_EQ(drain(chain), abc);

    // An exhausted input contributes nothing; its state is not touched.
    E *spent = over(ab);
    drain(spent);
    EXPECT_EQ(drain(spent->concat(over(justC))), justC);

    // A partly used one contributes what remains.
    E *half = over(abc);
    // The current element &a counts as used, so the chain goes on with &b and &c before the second
    // input.
    half->moveNext();
    EXPECT_EQ(drain(half->concat(over(ab))), (Vec{&b, &c, &a, &b}));
}

TEST(Enumerator, ConcatAppendsWhileValidButNotWhenDone) {
    const Vec ab = {&a, &b}, de = {&d, &e};
    E *cat = over(ab)->concat(over(none));
    ASSERT_TRUE(cat->moveNext());
    EXPECT_EQ(cat->getCurrent(), &a);
    // Appending while &a is current keeps the position: what follows is &b, nothing from the empty
    // input, then &d and &e.
    EXPECT_EQ(cat->concat(over(de)), cat);
    EXPECT_EQ(drain(cat), (Vec{&b, &d, &e}));
    // After the drain the chain is past its end, and a further input is refused instead of
    // reviving it.
    EXPECT_EQ(thrown([&] { cat->concat(over(ab)); }),
              "runtime: Invalid enumerator state to concatenate");
    EXPECT_EQ(thrown([&] { over(ab)->concat(over(none))->concat(nullptr); }),
              "logic: Null iterator in concatenation");
}

TEST(Enumerator, ConcatWithNullIsRejectedByEveryOtherKind) {
    std::function<E *()> makers[] = {
        [] { return over(abc); },
        [] { return new SingleEnumerator<const int *>(&a); },
        [] { return new EmptyEnumerator<const int *>(); },
        [] { return over(abc)->where(Odd()); },
    };
    for (auto &make : makers) {
        E *en = make();
        EXPECT_EQ(thrown([&] { en->concat(nullptr); }), "logic: Null iterator in concatenation");
        // The failed call must leave the enumerator usable, so each one still yields elements,
        // apart from the empty kind.
        EXPECT_EQ(drain(en).empty(), dynamic_cast<EmptyEnumerator<const int *> *>(en) != nullptr);
    }
}

TEST(Enumerator, FilterKeepsOrderAndResetsItsInput) {
    const Vec all = {&a, &b, &c, &d, &e};
    int calls = 0;
    // Counts the calls of the predicate, to show that elements are tested one by one as they are
    // asked for.
    E *odd = over(all)->where([&calls](const int *const &p) {
        ++calls;
        return *p % 2 == 1;
    });
    EXPECT_EQ(calls, 0);  // lazy
    ASSERT_TRUE(odd->moveNext());
    // The first element is odd and accepted at once, so the second has not been looked at yet.
    EXPECT_EQ(calls, 1);
    // &a was already current, so the drain returns only the two odd elements after it.
    EXPECT_EQ(drain(odd), (Vec{&c, &e}));
    odd->reset();
    EXPECT_EQ(drain(odd), (Vec{&a, &c, &e}));
    EXPECT_EQ(drain(over(all)->where([](const int *) { return false; })), Vec{});
}

TEST(Enumerator, Single) {
    const Vec justA = {&a}, ab = {&a, &b};
    struct {
        const Vec *input;
        std::string outcome;
    } cases[] = {
        {&none, "logic: There is no element for `single()'"},
        {&justA, "nothing"},
        {&ab, "logic: There are multiple elements when calling `single()'"},
    };
    for (const auto &k : cases) {
        E *en = over(*k.input);
        const int *got = nullptr;
        // "nothing" is what thrown returns when no exception came, and only in that case has `got`
        // been assigned.
        EXPECT_EQ(thrown([&] { got = en->single(); }), k.outcome);
        if (k.outcome == "nothing") {
            EXPECT_EQ(got, &a);
        }
    }
}

TEST(Enumerator, HandlesMakeAnInputRange) {
    Vec seen;
    for (const int *p : *over(abc)) seen.push_back(p);
    EXPECT_EQ(seen, abc);

    E *en = over(abc);
    Vec collected;
    collected.insert(collected.end(), en->begin(), en->end());
    EXPECT_EQ(collected, abc);

    // A handle reads the state; it never advances by itself.
    E *one = new SingleEnumerator<const int *>(&b);
    // begin() already moves to the first element: *it can be read below without a ++ before it.
    // The comparisons may be repeated because they do not advance.
    auto it = one->begin();
    EXPECT_TRUE(it != one->end());
    EXPECT_TRUE(it != one->end());
    EXPECT_EQ(*it, &b);
    ++it;
    EXPECT_FALSE(it != one->end());

    EXPECT_EQ(thrown([&] { *en->end(); }), "logic: Dereferencing end() iterator");
    E *other = over(abc);
    // Handles can be compared only when they belong to the same enumerator; with two different
    // ones even an end handle throws.
    EXPECT_EQ(thrown([&] { (void)(it != other->begin()); }),
              "logic: Comparison with different iterator");
    EXPECT_EQ(thrown([&] { (void)(en->end() != other->begin()); }),
              "logic: Comparison with different iterator");
}

// A small castable hierarchy standing in for nodes and an interface.
class INamed : public virtual ICastable {
    DECLARE_TYPEINFO(INamed);
};
class Thing : public virtual ICastable {
    DECLARE_TYPEINFO(Thing);
};
// INamed is the second base, so converting a Thing pointer to it can change the address. The
// virtual ICastable base exists once in the object.
class NamedThing : public Thing, public INamed {
    DECLARE_TYPEINFO(NamedThing, Thing, INamed);
};

TEST(Enumerator, AsConvertsAndFilterDropsTheRest) {
    Thing plain;
    NamedThing named1, named2;
    const std::vector<const Thing *> things = {&plain, &named1, nullptr, &named2};
    // Converts element by element and keeps the length: `plain` is no INamed and becomes null, a
    // null input stays null, so four inputs give four outputs.
    auto *conv = over(things)->as<const INamed *>();
    std::vector<const INamed *> all = drain(conv);
    EXPECT_EQ(all, (std::vector<const INamed *>{nullptr, &named1, nullptr, &named2}));
    // Compared as raw addresses, to show that the result points at the INamed part and was not
    // merely relabelled.
    EXPECT_EQ(static_cast<const void *>(all[1]),
              static_cast<const void *>(static_cast<const INamed *>(&named1)));

    // The drain above used up the input, so it has to be rewound before the filter can pull from
    // it again.
    conv->reset();
    auto *named = conv->where([](const INamed *n) { return n != nullptr; });
    EXPECT_EQ(drain(named), (std::vector<const INamed *>{&named1, &named2}));
}

TEST(Enumerator, AsReportsThroughItsInputAndAsksItAgain) {
    const std::vector<const Thing *> nothing;
    auto *conv = new Peek<AsEnumerator<const Thing *, const INamed *>>(over(nothing));
    // The message is the input's own, as the conversion passes the call on to it.
    EXPECT_EQ(thrown([&] { conv->getCurrent(); }),
              "logic: You cannot call 'getCurrent' before 'moveNext'");
    EXPECT_FALSE(conv->moveNext());
    EXPECT_EQ(conv->get(), EnumeratorState::PastEnd);
    EXPECT_EQ(thrown([&] { conv->getCurrent(); }),
              "logic: You cannot call 'getCurrent' past the collection end");

    NamedThing n;
    const std::vector<const Thing *> one = {&n};
    auto *src = new Peek<IteratorEnumerator<std::vector<const Thing *>::const_iterator>>(
        one.begin(), one.end(), "v");
    auto *view = new Peek<AsEnumerator<const Thing *, const INamed *>>(src);
    EXPECT_EQ(drain<const INamed *>(view).size(), 1u);
    EXPECT_EQ(view->get(), EnumeratorState::PastEnd);
    // Resets the input behind the view's back; the view still says PastEnd until its next
    // moveNext.
    src->reset();  // from PastEnd the input is asked again
    EXPECT_TRUE(view->moveNext());
    EXPECT_EQ(view->get(), EnumeratorState::Valid);
}

}  // namespace
}  // namespace P4::Util
