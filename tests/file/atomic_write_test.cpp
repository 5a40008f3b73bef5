// Replacing a file whole: the new content in place, no temporary left behind,
// and on failure the old file untouched with the reason told.
#include "platform/file/atomic_write.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_folder.h"

namespace {

int Entries(const std::string& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    TempFolder folder("atomic");
    const std::string path = folder / "s.json";
    WriteFile(path, "old");
    ASSERT_TRUE(WriteFileAtomically(path, "new content"));
    EXPECT_EQ(ReadFile(path), "new content");
    EXPECT_EQ(Entries(folder.Path()), 1) << "no temporary file is left beside it";
    ASSERT_TRUE(WriteFileAtomically(folder / "fresh.json", ""));
    EXPECT_EQ(ReadFile(folder / "fresh.json"), "");
}

TEST(AtomicWrite, AFailureLeavesTheOldFileAndSaysWhy) {
    TempFolder folder("atomic");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder / "no/such/s.json", "x", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    // The target is a folder: the rename fails, and the temporary goes.
    std::filesystem::create_directory(folder / "taken");
    WriteFile(folder / "taken/inside", "kept");
    EXPECT_FALSE(WriteFileAtomically(folder / "taken", "x", &error));
    EXPECT_NE(error.find(folder / "taken"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(folder / "taken/inside"), "kept");
    EXPECT_EQ(Entries(folder.Path()), 1) << "no temporary file is left beside it";

    // A folder that refuses new files (root may write anyway).
    if (::geteuid() == 0) return;
    WriteFile(folder / "s.json", "old");
    ::chmod(folder.Path().c_str(), 0555);
    EXPECT_FALSE(WriteFileAtomically(folder / "s.json", "new", &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(folder / "s.json"), "old");
}

}  // namespace
