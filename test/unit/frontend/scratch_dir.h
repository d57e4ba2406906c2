/*
 * Gives a running test its own directory under the system's temporary path, named from the process
 * id and test name.
 */
#ifndef TEST_UNIT_FRONTEND_SCRATCH_DIR_H_
#define TEST_UNIT_FRONTEND_SCRATCH_DIR_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace P4::Test {

/// An empty directory of the running test, removed with the object.
class ScratchDir {
 public:
    const std::filesystem::path path;

    // Needs a running test, whose name it reads. A second object in the same test gets the same
    // path and empties it.
    ScratchDir()
        : path(std::filesystem::temp_directory_path() /
               ("qzm-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    // A copy would delete the directory while the other object still used it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // A file that cannot be opened reads as an empty string.
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace P4::Test

#endif  // TEST_UNIT_FRONTEND_SCRATCH_DIR_H_
