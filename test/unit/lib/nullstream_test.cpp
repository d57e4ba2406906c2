/*
 * Checks openFile, which turns a path into an output stream, and onullstream, the stream that
 * swallows whatever is written to it. The fixture gives each file test its own temporary directory
 * and its own compile context, so error counts start at zero. Its open helper runs openFile with
 * stderr captured, and the tests then compare the returned pointer, the captured text and the
 * error count. The last two tests use the discarding stream and its buffer directly, without files
 * or a context.
 */
#include "lib/nullstream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lib/compile_context.h"

namespace P4 {
namespace {

namespace fs = std::filesystem;

class OpenFileTest : public ::testing::Test {
 protected:
    // Declared before guard because members are built in order and destroyed in reverse: guard
    // holds this object's address and must go first.
    BaseCompileContext context;
    AutoCompileContext guard{&context};
    fs::path dir;

    void SetUp() override {
        // A writable array, since mkdtemp replaces the six X characters in place.
        char tmpl[] = "/tmp/nullstream_testXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }

    unsigned errors() { return context.errorReporter().getErrorCount(); }

    // Opens `name` with stderr captured; returns the stream, sets `diagnostics`.
    std::ostream *open(const fs::path &name, bool nullOnError, std::string &diagnostics) {
        testing::internal::CaptureStderr();
        std::ostream *result = openFile(name, nullOnError);
        diagnostics = testing::internal::GetCapturedStderr();
        return result;
    }

    static std::string contents(const fs::path &name) {
        std::ifstream in(name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(OpenFileTest, EmptyName) {
    std::string diagnostics;
    EXPECT_EQ(open("", false, diagnostics), nullptr);
    EXPECT_NE(diagnostics.find("Empty name for openFile"), std::string::npos) << diagnostics;
    EXPECT_EQ(errors(), 1u);

    // With nullOnError set, an empty name is a request for a discarding stream and not a mistake:
    // nothing is printed and the count stays at 1.
    std::ostream *null = open("", true, diagnostics);
    ASSERT_NE(null, nullptr);
    EXPECT_NE(dynamic_cast<onullstream<char> *>(null), nullptr);
    EXPECT_EQ(diagnostics, "");
    EXPECT_EQ(errors(), 1u);
}

// The second path holds a quote and a backslash, so a"b\c must appear in the message as a\"b\\c.
// The third names the directory itself, which exists but cannot be opened for writing.
TEST_F(OpenFileTest, FailuresNameFileAndReason) {
    struct Case {
        fs::path name;
        std::string quoted;  // the path as the message shows it
        const char *reason;
    } cases[] = {
        {dir / "missing" / "out.json", "\"" + (dir / "missing" / "out.json").string() + "\"",
         "No such file or directory"},
        {dir / "a\"b\\c" / "x", "\"" + dir.string() + "/a\\\"b\\\\c/x\"",
         "No such file or directory"},
        {dir, "\"" + dir.string() + "\"", "Is a directory"},
    };
    // Runs on through both loops, so three paths tried in two modes end at 6.
    unsigned expectedErrors = 0;
    for (const auto &c : cases) {
        for (bool nullOnError : {false, true}) {
            const std::string label = c.name.string() + (nullOnError ? " (null stream)" : "");
            std::string diagnostics;
            std::ostream *result = open(c.name, nullOnError, diagnostics);
            const std::string message =
                "Error writing output to file " + c.quoted + ": " + c.reason + "\n";
            EXPECT_NE(diagnostics.find(message), std::string::npos) << label << diagnostics;
            // Counted as an error whichever way the caller carries on.
            EXPECT_EQ(errors(), ++expectedErrors) << label;
            if (nullOnError) {
                ASSERT_NE(result, nullptr) << label;
                EXPECT_NE(dynamic_cast<onullstream<char> *>(result), nullptr) << label;
                *result << "discarded" << std::endl;
                EXPECT_TRUE(result->good()) << label;
            } else {
                EXPECT_EQ(result, nullptr) << label;
            }
        }
    }
}

TEST_F(OpenFileTest, WritesAndTruncates) {
    fs::path name = dir / "out.txt";
    std::ofstream(name) << "old contents that are longer";
    std::string diagnostics;
    std::ostream *file = open(name, false, diagnostics);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(diagnostics, "");
    // Read before anything is written: the old text must already be gone when openFile returns.
    EXPECT_EQ(contents(name), "");
    *file << "new";
    // Without the flush the text could still sit in the stream's buffer, and contents, which opens
    // the file separately, would not see it.
    file->flush();
    EXPECT_EQ(contents(name), "new");
    delete file;
    EXPECT_EQ(errors(), 0u);
}

TEST(NullStream, DiscardsEverythingAndStaysGood) {
    onullstream<char> out;
    EXPECT_TRUE(out.good());
    std::string big(1 << 20, 'x');
    out << big << 42 << 3.5 << std::endl;
    out.write(big.data(), static_cast<std::streamsize>(big.size()));
    out.put('\0');
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_NE(dynamic_cast<basic_nullbuf<char> *>(out.rdbuf()), nullptr);
}

TEST(NullStream, OverflowReportsSuccess) {
    // The using-declaration makes overflow public here, so that its return value can be checked
    // directly.
    struct Probe : basic_nullbuf<char> {
        using basic_nullbuf<char>::overflow;
    } buffer;
    using Traits = std::char_traits<char>;
    EXPECT_EQ(buffer.overflow('a'), 'a');
    // Returning eof would signal failure and make a stream set its bad bit, so an eof argument has
    // to come back as some other value, here 0.
    EXPECT_EQ(buffer.overflow(Traits::eof()), 0);
    EXPECT_EQ(buffer.sputc('z'), 'z');
}

}  // namespace
}  // namespace P4
