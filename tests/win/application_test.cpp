// Ending: a quit (script end, PostQuitMessage, a quit signal) ends every
// modal loop; the main window going away ends the application's loop; the
// start-up without a display fails clearly.
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "win/window_test_util.h"

namespace {

TEST_F(WindowTest, QuitEndsEveryNestedModalLoop) {
    bool outerDone = false, innerDone = false;
    bool innerReturned = false;
    hb.Step([&] {
        // Inside the outer loop: start an inner one, then ask to quit.
        hb.Step([&] { hb.RequestQuit(); });
        win::RunModalLoop(innerDone);
        innerReturned = true;
    });
    win::RunModalLoop(outerDone);
    EXPECT_TRUE(innerReturned);
    EXPECT_TRUE(win::QuitRequested());
    EXPECT_FALSE(innerDone);
    EXPECT_FALSE(outerDone);
    win::RunModalLoop(outerDone);  // returns at once while the quit stands
}

TEST_F(WindowTest, TheScriptRunningOutEndsTheLoop) {
    bool done = false;
    int steps = 0;
    hb.Step([&] { ++steps; });
    hb.Step([&] { ++steps; });
    win::RunModalLoop(done);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(win::QuitRequested());
}

TEST_F(WindowTest, ANewBackendStartsWithoutTheOldQuit) {
    PostQuitMessage(3);
    EXPECT_TRUE(win::QuitRequested());
    EXPECT_EQ(win::QuitCode(), 3);
    {
        backend::HeadlessBackend fresh;
        EXPECT_FALSE(win::QuitRequested());
    }
}

TEST_F(WindowTest, MainWindowGoingAwayEndsTheApplicationsLoop) {
    class App : public CWinApp {
    public:
        App() : CWinApp("app") {}
    } app;
    EXPECT_EQ(AfxGetApp(), &app);
    Probe main("main", nullptr), other("other", nullptr);
    ASSERT_TRUE(main.Create(kTopStyle, RECT{0, 0, 100, 100}));
    ASSERT_TRUE(other.Create(kTopStyle, RECT{200, 0, 300, 100}));
    app.m_pMainWnd = &main;
    EXPECT_EQ(AfxGetMainWnd(), &main);
    other.DestroyWindow();
    EXPECT_FALSE(win::QuitRequested());
    hb.Step([&] { main.PostMessage(WM_CLOSE); });
    hb.Step([&] { ADD_FAILURE() << "the loop went on after the main window closed"; });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// In a child process: a quit signal reaches the loop as Quit before any step.
TEST(QuitSignalDeathTest, ASignalEndsTheLoop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                backend::HeadlessBackend hb;
                backend::InstallQuitSignals();
                int steps = 0;
                for (int i = 0; i < 5; ++i) hb.Step([&] { ++steps; });
                raise(sig);
                bool done = false;
                win::RunModalLoop(done);
                _exit(steps == 0 && win::QuitRequested() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "signal " << sig;
    }
}

[[noreturn]] void StartWithoutDisplay() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    char name[] = "quillPath1_v1";
    char* argv[] = {name, nullptr};
    _exit(AfxWinMain(1, argv));
}

TEST(StartupDeathTest, WithoutADisplayItSaysHowToRunIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartWithoutDisplay(), ::testing::ExitedWithCode(1), "no display could be opened(.|\n)*xvfb-run");
}

}  // namespace
