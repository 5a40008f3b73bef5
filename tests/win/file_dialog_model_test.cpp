#include "platform/win/file_dialog_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "temp_folder.h"

using namespace filedlg;

namespace {

// A scratch folder with a few files and sub-folders.
class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir((root + "/Beta").c_str(), 0755);
        mkdir((root + "/alpha").c_str(), 0755);
        mkdir((root + "/.hidden").c_str(), 0755);
        for (const char* f : {"b.txt", "A.TXT", "c.csv", "noext", ".dot.txt"}) {
            std::ofstream(root + "/" + f) << "x";
        }
    }
    TempFolder folder{"filedlg"};
    const std::string root = folder.Path();
};

std::vector<std::string> Names(const std::vector<Entry>& entries) {
    std::vector<std::string> names;
    for (const Entry& e : entries) names.push_back((e.folder ? "[" : "") + e.name + (e.folder ? "]" : ""));
    return names;
}

}  // namespace

TEST(FileDialogFilter, ParsesPairsEndedByBar) {
    auto f = ParseFilter("All Files (*.*)|*.*|Text Files (*.txt)|*.txt|");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, "All Files (*.*)");
    EXPECT_EQ(f[0].masks, std::vector<std::string>{"*.*"});
    EXPECT_EQ(f[1].description, "Text Files (*.txt)");
    EXPECT_EQ(f[1].masks, std::vector<std::string>{"*.txt"});

    auto several = ParseFilter("Data|*.txt; *.csv|Lonely");
    ASSERT_EQ(several.size(), 1u);
    EXPECT_EQ(several[0].masks, (std::vector<std::string>{"*.txt", "*.csv"}));
    EXPECT_TRUE(ParseFilter(nullptr).empty());
}

TEST(FileDialogFilter, MasksMatchCaseInsensitivelyAndStarDotStarMatchesAll) {
    struct Case { const char* name; std::vector<std::string> masks; bool match; } cases[] = {
        {"a.txt", {"*.txt"}, true},
        {"A.TXT", {"*.txt"}, true},
        {"a.txt.bak", {"*.txt"}, false},
        {"noext", {"*.*"}, true},
        {"c.csv", {"*.txt", "*.csv"}, true},
        {"c.csv", {"*.txt"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchesAny(c.name, c.masks), c.match) << c.name;
}

TEST_F(FolderFixture, ListsFoldersFirstThenMatchingFilesWithoutHiddenOnes) {
    std::vector<Entry> entries;
    std::string error;
    ASSERT_TRUE(ListFolder(root, {"*.txt"}, entries, error));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"[alpha]", "[Beta]", "A.TXT", "b.txt"}));

    ASSERT_TRUE(ListFolder(root, {"*.*"}, entries, error));
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{"[alpha]", "[Beta]", "A.TXT", "b.txt", "c.csv", "noext"}));

    EXPECT_FALSE(ListFolder(root + "/missing", {"*"}, entries, error));
    EXPECT_FALSE(error.empty());
}

TEST(FileDialogPaths, JoinAndNormalise) {
    EXPECT_EQ(JoinPath("/a/b", "c"), "/a/b/c");
    EXPECT_EQ(JoinPath("/", "c"), "/c");
    EXPECT_EQ(JoinPath("/a", "/abs/x"), "/abs/x");
    EXPECT_EQ(NormalisePath("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(NormalisePath("/.."), "/");
    EXPECT_EQ(ParentFolder("/a/b"), "/a");
    EXPECT_EQ(ParentFolder("/"), "/");
}

TEST_F(FolderFixture, ResolveTypedNames) {
    // Wildcards filter the list instead of confirming.
    Decision d = Resolve(root, "*.csv", "txt");
    EXPECT_EQ(d.kind, Decision::SetFilter);
    EXPECT_EQ(d.masks, std::vector<std::string>{"*.csv"});

    // A folder name moves into it, relative or absolute.
    d = Resolve(root, "alpha", "txt");
    EXPECT_EQ(d.kind, Decision::EnterFolder);
    EXPECT_EQ(d.folder, root + "/alpha");
    d = Resolve("/", root + "/Beta/", "txt");
    EXPECT_EQ(d.kind, Decision::EnterFolder);
    EXPECT_EQ(d.folder, root + "/Beta");

    // The default extension is added to a name without one.
    d = Resolve(root, "new", "txt");
    EXPECT_EQ(d.kind, Decision::Choose);
    EXPECT_EQ(d.folder, root);
    EXPECT_EQ(d.name, "new.txt");
    EXPECT_FALSE(d.exists);

    d = Resolve(root, "b.txt", "txt");
    EXPECT_EQ(d.kind, Decision::Choose);
    EXPECT_TRUE(d.exists);

    // A full path chooses that path.
    d = Resolve("/", root + "/alpha/rec.txt", "txt");
    EXPECT_EQ(d.kind, Decision::Choose);
    EXPECT_EQ(d.folder, root + "/alpha");
    EXPECT_EQ(d.name, "rec.txt");

    // A missing folder is an error, not a choice.
    d = Resolve(root, "nowhere/rec.txt", "txt");
    EXPECT_EQ(d.kind, Decision::Error);

    EXPECT_EQ(Resolve(root, "   ", "txt").kind, Decision::Nothing);
}

TEST(FileDialogPaths, AFileAtTheRootHasTheRootAsFolder) {
    Decision d = Resolve("/", "qp_surely_missing_name", "txt");
    EXPECT_EQ(d.kind, Decision::Choose);
    EXPECT_EQ(d.folder, "/");
    EXPECT_EQ(d.name, "qp_surely_missing_name.txt");
}
