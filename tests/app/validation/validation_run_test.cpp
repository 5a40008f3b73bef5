// Whole validation runs on a pointer of the test's own: a steady clock, a
// mover that sets the pointer, a sampling source that reads it, shifted by a
// pixel when asked, and a display that ignores the moves.
#include "app/validation/validation_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>

#include "../steady_source.h"
#include "temp_folder.h"

namespace {

using namespace qp;

// The pointer the test's display has, shared by its mover and its sources.
struct FakeDisplay {
    std::atomic<int> x{7}, y{9};
    std::atomic<int> shift{0};            // what the sampling source adds to x
    std::atomic<bool> ignoresMoves{false};
    std::atomic<bool> grabbed{false};     // another client holds the pointer
};

class FakeSource : public SteadyClockSource {
public:
    explicit FakeSource(FakeDisplay& display) : m_display(display) {}
    bool QueryPointer(POINT& screen, std::optional<POINT>&, unsigned&) override {
        screen = POINT{m_display.x.load() + m_display.shift.load(), m_display.y.load()};
        return true;
    }

private:
    FakeDisplay& m_display;
};

class FakeMover : public backend::PointerMover {
public:
    explicit FakeMover(FakeDisplay& display) : m_display(display) {}
    bool Position(POINT& screen) override {
        screen = POINT{m_display.x.load(), m_display.y.load()};
        return true;
    }
    bool MoveTo(POINT screen, POINT& reached) override {
        if (!m_display.ignoresMoves) {
            // Each move of the path changes one coordinate: a reading between
            // the two stores sees the old place or the new one.
            m_display.y = screen.y;
            m_display.x = screen.x;
        }
        return Position(reached);
    }
    bool GrabbedByAnother() override { return m_display.grabbed; }

private:
    FakeDisplay& m_display;
};

class ValidationRunTest : public ::testing::Test {
protected:

    int Run() {
        qp::ValidationDevices devices{std::make_unique<FakeSource>(m_display), std::make_unique<FakeSource>(m_display),
                                      std::make_unique<FakeMover>(m_display)};
        qp::ValidationSetup setup;
        setup.periodMs = 2;
        setup.lines = 60;
        setup.screen = SIZE{1024, 768};
        setup.folder = m_dir.Path();
        setup.realtime = false;  // the test's threads keep ordinary scheduling
        m_out.str("");
        m_err.str("");
        return qp::RunValidation(std::move(devices), setup, m_out, m_err);
    }
    bool FolderEmpty() const { return std::filesystem::is_empty(m_dir.Path()); }

    TempFolder m_dir{"validation"};
    FakeDisplay m_display;
    std::ostringstream m_out, m_err;
};

}  // namespace

TEST_F(ValidationRunTest, AFaithfulChainPassesEveryLineAndLeavesNothingBehind) {
    EXPECT_EQ(Run(), 0) << m_out.str() << m_err.str();
    EXPECT_NE(m_out.str().find("60 lines"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("matching no move:          0\n"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("Every line passed."), std::string::npos) << m_out.str();
    EXPECT_EQ(m_err.str(), "");
    EXPECT_EQ(m_display.x, 7);  // the pointer is back
    EXPECT_EQ(m_display.y, 9);
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ValidationRunTest, PositionsShiftedByAPixelFailWithTheMismatchesNamed) {
    m_display.shift = 1;
    EXPECT_EQ(Run(), 1) << m_out.str() << m_err.str();
    EXPECT_NE(m_out.str().find("matching no move:          60\n"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("largest position error:    1.0 px"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("mismatch: line 1 (deadline +0.000 ms): recorded ("), std::string::npos)
        << m_out.str();
    EXPECT_NE(m_out.str().find("FAILED: 60 of 60 lines matched no move."), std::string::npos) << m_out.str();
    EXPECT_EQ(m_display.x, 7);
    EXPECT_TRUE(FolderEmpty());
}

TEST_F(ValidationRunTest, ADisplayThatIgnoresTheMovesEndsWithStatus2) {
    m_display.ignoresMoves = true;
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_NE(m_err.str().find("the pointer did not move to"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("(it stayed at (7, 9))"), std::string::npos) << m_err.str();
    EXPECT_NE(m_err.str().find("needs an X11 session"), std::string::npos) << m_err.str();
    EXPECT_TRUE(FolderEmpty());
}

// The same refusal on an X11 display whose pointer another program holds
// grabbed names the grab, not the session.
TEST_F(ValidationRunTest, APointerGrabbedByAnotherProgramIsNamed) {
    m_display.ignoresMoves = true;
    m_display.grabbed = true;
    EXPECT_EQ(Run(), 2);
    EXPECT_NE(m_err.str().find("another program holds the pointer grabbed"), std::string::npos) << m_err.str();
    EXPECT_EQ(m_err.str().find("X11 session"), std::string::npos) << m_err.str();
    EXPECT_TRUE(FolderEmpty());
}
