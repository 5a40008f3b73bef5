// File names made absolute as the command line and the control channel take
// them, and the current folder they are joined to.
#include "app/common/paths.h"

#include <unistd.h>

#include <filesystem>

#include "temp_folder.h"

namespace {

using namespace qp;

TEST(Paths, AbsolutePathJoinsAndTidiesWithoutResolving) {
    struct Case {
        const char* name;
        const char* currentDir;
        const char* expected;
    } cases[] = {
        {"/data/t.txt", "/home/lab", "/data/t.txt"},
        {"t.txt", "/home/lab", "/home/lab/t.txt"},
        {"./sub//t.txt", "/home/lab", "/home/lab/sub/t.txt"},
        {"//data/./t.txt", "/home/lab", "/data/t.txt"},
        // ".." stays: the folder before it may be a link
        {"../t.txt", "/home/lab", "/home/lab/../t.txt"},
        // a name of a folder keeps its slash, for the check that says so
        {"sub/", "/home/lab", "/home/lab/sub/"},
        {".", "/home/lab", "/home/lab"},
        {"/", "/home/lab", "/"},
        {"t.txt", "/", "/t.txt"},
        {"./", "/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsolutePath(c.name, c.currentDir), c.expected) << c.name << " in " << c.currentDir;
}

TEST(Paths, CurrentDirectoryIsWhereTheProcessIsAndRootOnceThatIsGone) {
    const std::filesystem::path before = std::filesystem::current_path();
    TempFolder folder("paths");
    const std::string gone = folder.Path() + "/gone";
    std::filesystem::create_directory(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), gone);
    std::filesystem::remove(gone);
    EXPECT_EQ(CurrentDirectory(), "/") << "names joined to it stay rooted";
    std::filesystem::current_path(before);
}

}  // namespace
