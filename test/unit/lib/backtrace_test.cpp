/*
 * Checks that failures raised by the standard library can still be caught as their standard types
 * while what() also carries the stack. caught_text runs a thrower, checks the dynamic type and
 * returns the text; the failures table pairs throwers with the expected start of that text, and
 * one test walks it. The other tests call libstdc++'s throw helpers directly, or the functions
 * that format a single frame. The expected messages are libstdc++'s wording, so they hold for that
 * library only.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <locale>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "lib/backtrace_exception.h"

namespace P4 {
namespace {

// Catches what `raise` throws as the standard type E, checks that it is the
// stack-carrying kind, and returns its text.
template <class E>
std::string caught_text(const std::function<void()> &raise) {
    try {
        raise();
    } catch (const E &e) {
        // The catch is by reference, which keeps the dynamic type, and the pointer form of
        // dynamic_cast yields null for a plain E instead of throwing. An exception that is not an
        // E is not caught here and fails the test through gtest.
        EXPECT_NE(dynamic_cast<const backtrace_exception<E> *>(&e), nullptr)
            << "plain " << typeid(e).name();
        // Copied into the returned string before the exception object is destroyed at the end of
        // the handler.
        return e.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

struct Failure {
    const char *name;
    // Hides the exception type, which differs per row, so that all rows fit one array.
    std::function<std::string()> text;
    const char *starts_with;
};

// Volatile, so that the compiler does not see the failures coming.
volatile size_t bad_index = 7;
// The pointer itself is volatile, not the characters, so its null value is loaded at run time.
const char *volatile null_text = nullptr;

// A facet that is installed in no locale, so looking it up has to fail. The static id is what
// std::use_facet searches by, so it needs a definition too.
struct NoFacet : std::locale::facet {
    static std::locale::id id;
};
std::locale::id NoFacet::id;

// Building the table throws nothing: each failure sits in a lambda that runs only when the test
// calls text().
const Failure failures[] = {
    {"vector::at",
     [] {
         return caught_text<std::out_of_range>([] {
             std::vector<int> v(3);
             (void)v.at(bad_index);
         });
     },
     "vector::_M_range_check: __n (which is 7) >= this->size() (which is 3)"},
    {"string::substr",  // raised inside the shared C++ library
     [] {
         return caught_text<std::out_of_range>([] { (void)std::string("abc").substr(bad_index); });
     },
     "basic_string::substr: __pos (which is 7) > this->size() (which is 3)"},
    {"string reserve beyond max_size",
     [] {
         // max_size() lies far enough below SIZE_MAX that adding 7 goes over the limit without
         // wrapping round to a small number.
         return caught_text<std::length_error>([] {
             std::string s;
             s.reserve(s.max_size() + bad_index);
         });
     },
     "basic_string::_M_create"},
    {"stoi of a non-number",
     [] { return caught_text<std::invalid_argument>([] { (void)std::stoi("x"); }); }, "stoi"},
    {"bitset from a bad digit",
     [] { return caught_text<std::invalid_argument>([] { std::bitset<4> b("12"); }); },
     "bitset::_M_copy_from_ptr"},
    {"empty function object",
     [] {
         return caught_text<std::bad_function_call>([] {
             std::function<void()> f;
             f();
         });
     },
     "bad_function_call"},
    {"bad regular expression",
     [] { return caught_text<std::regex_error>([] { std::regex r("(", std::regex::ECMAScript); }); },
     ""},
    {"lock without a mutex",
     [] {
         return caught_text<std::system_error>([] {
             std::unique_lock<std::mutex> lock;
             lock.lock();
         });
     },
     "Operation not permitted"},
    {"string from null",
     [] { return caught_text<std::logic_error>([] { std::string s(null_text); }); },
     "basic_string: construction from null is not valid"},
    {"allocator beyond max_size",
     [] {
         // With a 64-bit size_t and 4-byte int this asks for 2^62 - 8 elements. That is above the
         // allocator's limit of 2^61 - 1, but the byte count still fits in size_t. A count too
         // large for that would raise std::bad_array_new_length instead of a plain std::bad_alloc.
         return caught_text<std::bad_alloc>(
             [] { (void)std::allocator<int>().allocate(SIZE_MAX / sizeof(int) - bad_index); });
     },
     "std::bad_alloc"},
    {"missing facet",
     [] { return caught_text<std::bad_cast>([] { (void)std::use_facet<NoFacet>(std::locale()); }); },
     "std::bad_cast"},
};

TEST(BacktraceException, StandardLibraryFailuresCarryTheirStack) {
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.name);
        std::string text = failure.text();
        EXPECT_EQ(text.rfind(failure.starts_with, 0), 0u) << text;
        // Each frame starts on a new line with its indented address, so one match proves that at
        // least one frame was recorded.
        EXPECT_NE(text.find("\n  0x"), std::string::npos) << text;
#if QZM_HAVE_LIBBACKTRACE
        // The frames are named and placed in our sources, test code included.
        EXPECT_NE(text.find("backtrace_test.cpp:"), std::string::npos) << text;
#endif
    }
}

TEST(BacktraceException, ThrowSiteNamedByItsCall) {
    // The throw helper ends in a call that never returns; its return address
    // lies past its end, and the frame must still be named after it.
    std::string text = caught_text<std::out_of_range>([] { std::__throw_out_of_range("m"); });
    // The leading space and the opening parenthesis match the demangled name as it is printed
    // after a frame's address.
    EXPECT_NE(text.find(" std::__throw_out_of_range("), std::string::npos) << text;
}

TEST(BacktraceException, WhatIsStable) {
    try {
        std::__throw_logic_error("twice");
    } catch (const std::logic_error &e) {
        // Kept as a copy, so the second call is compared with the text as it was after the first.
        // If each call added the stack again, the second text would be longer.
        std::string first = e.what();
        EXPECT_EQ(first, e.what());
        EXPECT_EQ(first.rfind("twice\n  0x", 0), 0u);
    }
}

TEST(BacktraceException, LongFormattedMessageIsCut) {
    std::string long_text(2000, 'x');
    try {
        std::__throw_out_of_range_fmt("%s", long_text.c_str());
    } catch (const std::out_of_range &e) {
        std::string text = e.what();
        // The position of the first other character equals the number of x's kept: 1023 of the
        // 2000. The newline found there begins the stack, so the cut message does not swallow it.
        EXPECT_EQ(text.find_first_not_of('x'), 1023u);
        EXPECT_EQ(text.substr(1023, 1), "\n");
    }
}

TEST(BacktraceException, FrameLines) {
    struct Case {
        const char *file;
        int line;
        const char *function;
        const char *expected;
    };
    // Address 0x10 names no symbol, so libbacktrace's name stands.
    const Case cases[] = {
        {"/src/a.cpp", 12, "fn", "\n  0x10 fn\n    /src/a.cpp:12"},
        {nullptr, 0, "fn", "\n  0x10 fn"},
        {"/src/a.cpp", 3, nullptr, "\n  0x10 ??\n    /src/a.cpp:3"},
        {nullptr, 0, nullptr, "\n  0x10 ??"},
    };
    for (const auto &c : cases) {
        // Text already present must survive, since frames are appended one after another to the
        // same message.
        std::string text = "head";
        EXPECT_EQ(append_message(&text, 0x10, c.file, c.line, c.function), 0);
        EXPECT_EQ(text, std::string("head") + c.expected);
    }
}

TEST(BacktraceException, FunctionNameIsDemangled) {
    // The returned name may point into this buffer, so the buffer has to outlive the comparison.
    char buf[1024];
    auto pc = reinterpret_cast<uintptr_t>(&backtrace_fill_stacktrace);
    // This address does have a symbol, so the name passed in is only a fallback and must not
    // appear. With 0x10 in the test above, the passed name is used.
    EXPECT_STREQ(frame_function_name(pc, "mangled", buf, sizeof buf),
                 "P4::backtrace_fill_stacktrace()");
}

}  // namespace
}  // namespace P4
