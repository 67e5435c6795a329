// A scratch directory of the test program's own under GoogleTest's
// TempDir(), named for its process, and removed with all
// it holds when the program ends: tests that run children which write
// files (replay files, an explorer's findings) put them here.
//
// Include it in one test file of a program: it registers the removal once.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace scratch_dir {

// The root: "bikeshare-scratch-<pid>" under TempDir().
inline std::filesystem::path root() {
    return std::filesystem::path(testing::TempDir()) /
           ("bikeshare-scratch-" + std::to_string(getpid()));
}

class RemoveAtEnd : public testing::Environment {
  public:
    void TearDown() override { std::filesystem::remove_all(root()); }
};

inline const testing::Environment *const kRemoveAtEnd =
    testing::AddGlobalTestEnvironment(new RemoveAtEnd);

// An empty directory `name` under the root, made anew.
inline std::filesystem::path fresh(const std::string &name) {
    const std::filesystem::path dir = root() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace scratch_dir
