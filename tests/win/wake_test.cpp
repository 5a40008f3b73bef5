// Work handed to the interface thread by another thread: its wake ends the
// wait, and the handlers run on the interface thread, inside a modal loop
// too; wakes that come together make one run; a removed handler stays quiet.
#include <thread>

#include "platform/win/wake.h"
#include "win/dialog_test_util.h"

namespace {

using WakeTest = ControlTest;

TEST_F(WakeTest, AnotherThreadsWakeRunsTheHandlersOnTheInterfaceThread) {
    int runs = 0;
    std::thread::id ranOn;
    bool inModalLoop = false;
    const int token = win::AddWakeHandler([&] {
        ++runs;
        ranOn = std::this_thread::get_id();
        inModalLoop = ActiveTopLevel() != &host;
    });
    const auto waker = win::InterfaceWaker();
    hb.Step([&] {
        std::thread other([&] {
            waker();
            waker();
        });
        other.join();
        EXPECT_TRUE(hb.AwaitWake(5000));
    });
    hb.Step([&] { hb.Key(VK_RETURN); });
    MessageBoxOwned(&host, "waiting", nullptr, MB_OK);
    EXPECT_EQ(runs, 1) << "two wakes before the loop looked: one run";
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(inModalLoop) << "ran while the message box was open";

    win::RemoveWakeHandler(token);
    std::thread([&] { waker(); }).join();
    EXPECT_TRUE(hb.AwaitWake(5000));
    Pump();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(hb.AwaitWake(0)) << "the wake was taken";
}

TEST_F(WakeTest, AHandlerMayRemoveItself) {
    int runs = 0;
    int token = 0;
    token = win::AddWakeHandler([&] {
        ++runs;
        win::RemoveWakeHandler(token);
    });
    for (int i = 0; i < 2; ++i) {
        hb.Wake();
        Pump();
    }
    EXPECT_EQ(runs, 1);
}

}  // namespace
