/*
 * Checks how the path of the running program is found: from a list of links in order, then from a
 * suggested path, with an empty result when nothing resolves. The fallback tests use a temporary
 * file and a symbolic link to it.
 */
#include "lib/exename.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace P4 {
namespace {

namespace fs = std::filesystem;

TEST(ExecutablePath, ResolvesOwnExecutable) {
    fs::path self = getExecutablePath();
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(self.is_absolute());
    EXPECT_FALSE(fs::is_symlink(self));
    EXPECT_TRUE(fs::equivalent(self, "/proc/self/exe"));
    // The /proc link wins over any suggestion.
    EXPECT_EQ(getExecutablePath("no/such/file"), self);

    const char *name = exename(nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(fs::path(name), self);
}

class ExecutableFallback : public ::testing::Test {
 protected:
    void SetUp() override {
        // mkdtemp() replaces the X characters in place, so the template must be a writable array.
        char tmpl[] = "/tmp/exename_testXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        // Canonical, because /tmp may itself be a link and the results are compared as resolved
        // paths.
        dir = fs::canonical(tmpl);
        std::ofstream(dir / "real") << "x";
        fs::create_symlink(dir / "real", dir / "link");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    const std::vector<fs::path> missing = {"/no/such/link", "/no/other/link"};
};

TEST_F(ExecutableFallback, RelativeSuggestionBecomesCanonical) {
    fs::path relative = fs::relative(dir / "link", fs::current_path());
    ASSERT_TRUE(relative.is_relative());
    EXPECT_EQ(Detail::resolveExecutable(missing, relative), dir / "real");
}

TEST_F(ExecutableFallback, FirstResolvableLinkWins) {
    // The missing link is passed over, and /proc/self/exe is not reached because the second entry
    // resolves.
    EXPECT_EQ(Detail::resolveExecutable({"/no/such/link", dir / "link", "/proc/self/exe"}, {}),
              dir / "real");
}

TEST_F(ExecutableFallback, NothingResolvesGivesEmpty) {
    EXPECT_TRUE(Detail::resolveExecutable(missing, dir / "absent").empty());
    EXPECT_TRUE(Detail::resolveExecutable(missing, {}).empty());
    EXPECT_TRUE(Detail::resolveExecutable({}, {}).empty());
}

}  // namespace
}  // namespace P4
