// Recording: the target file, the start and stop with the right button, one
// line per tick of the sampling timer, the readout and the failures.
#include "app_fixture.h"

#include "platform/file/stdiofile.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace qp;

TEST_F(MainDialogTest, EachTickWritesTheCursorPositionInGridUnits) {
    const std::string path = dir + "/rec.txt";
    // Client pixel -> the line written for it.
    struct Case { int x, y; const char* line; } cases[] = {
        {933, 261, "0.000000\t-0.000000"},
        {1058, 136, "0.500000\t0.500000"},
        {683, 511, "-1.000000\t-1.000000"},
        {1183, 11, "1.000000\t1.000000"},
        {934, 260, "0.004000\t0.004000"},
        {0, 0, "-3.732000\t1.044000"},
        {-40, 700, "-3.892000\t-1.756000"},  // outside the window: unchanged
    };
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    for (const auto& c : cases) {
        hb.Step([this, c] { MoveTo(c.x, c.y); });
        hb.Step([this] { hb.Advance(50); });
    }
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();

    std::vector<std::string> expected;
    for (const auto& c : cases) expected.push_back(c.line);
    EXPECT_EQ(Lines(Read(path)), expected);
}

TEST_F(MainDialogTest, OneTickBetweenStartAndStopAddsOneLineAndNoneAddsNothing) {
    const std::string one = dir + "/one.txt", none = dir + "/none.txt";
    ChooseTarget(one);
    hb.Step([this] { RightClickAt(1058, 136); });
    hb.Step([this] { hb.Advance(50); });
    hb.Step([this] { RightClickAt(1058, 136); });
    ChooseTarget(none);
    hb.Step([this] { RightClickAt(1058, 136); });
    hb.Step([this] { hb.Advance(49); });
    hb.Step([this] {
        RightClickAt(1058, 136);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Read(one), "0.500000\t0.500000\r\n");
    struct stat st{};
    ASSERT_EQ(stat(none.c_str(), &st), 0) << "the confirmed file exists";
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(MainDialogTest, AnExistingFileIsConfirmedAndKeepsItsContentInFront) {
    const std::string path = dir + "/old.txt";
    std::ofstream(path, std::ios::binary) << "earlier\r\n";
    std::string question;
    hb.Step([this] { ClickItem(IDC_APPLY_SETTINGS); });
    hb.Step([this, path] {
        hb.Type(path);
        hb.Key(VK_RETURN);
    });
    hb.Step([&] {
        question = StaticTextOf(Active());
        hb.Key('Y');
    });
    // (683, 511) itself lies under edit 1011, which takes its own clicks.
    hb.Step([this] { RightClickAt(900, 300); });
    hb.Step([this] { MoveTo(683, 511); });
    hb.Step([this] { hb.Advance(50); });
    hb.Step([this] {
        RightClickAt(900, 300);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_NE(question.find("old.txt"), std::string::npos) << question;
    EXPECT_EQ(Read(path), "earlier\r\n-1.000000\t-1.000000\r\n");
}

TEST_F(MainDialogTest, AnAppliedPeriodTicksFromThatMomentRecordingOrNot) {
    const std::string path = dir + "/p20.txt";
    std::vector<size_t> counts;
    hb.Step([this] { TypeInto(IDC_EDIT_PERIOD, "20"); });
    ChooseTarget(path);       // applied at this moment: ticks at +20, +40, ...
    hb.Step([this] { hb.Advance(30); });  // one tick, not recording
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(9); });   // +39: nothing
    hb.Step([&] {
        counts.push_back(!recorder.Status().target.empty() ? 0 : 99);
        hb.Advance(1);                    // +40
    });
    hb.Step([this] { hb.Advance(200); }); // +60 ... +240: ten more
    hb.Step([this] {
        RightClickAt(933, 261);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(path)).size(), 11u);
}

TEST_F(MainDialogTest, ARightPressWithoutATargetOnlyShowsTheMessage) {
    std::vector<std::pair<std::string, std::string>> boxes;
    auto expectMessage = [&] {
        CWnd* box = Active();
        ASSERT_NE(box, dlg.get());
        boxes.emplace_back(box->GetWindowText().str(), StaticTextOf(box));
        EXPECT_FALSE(hb.MouseCaptured());
        hb.Key(VK_RETURN);
    };
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step(expectMessage);
    hb.Step([this] {
        EXPECT_NE(State(), RecorderState::Recording);
        EXPECT_EQ(hb.Cursor(), backend::CursorShape::Arrow);
    });
    // After a stop the message comes again until a new target is confirmed.
    ChooseTarget(dir + "/a.txt");
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step(expectMessage);
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& b : boxes) {
        EXPECT_EQ(b.first, "Target file name missing");
        EXPECT_EQ(b.second, "Please specify the target file name.");
    }
}

TEST_F(MainDialogTest, CancelInTheSaveDialogAppliesThePeriodAndNothingElse) {
    hb.Step([this] { TypeInto(IDC_EDIT_PERIOD, "20"); });
    hb.Step([this] { ClickItem(IDC_APPLY_SETTINGS); });
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    hb.Step([this] {
        EXPECT_EQ(recorder.PeriodMs(), 20);
        EXPECT_EQ(State(), RecorderState::NoTarget);
        EXPECT_FALSE(!recorder.Status().target.empty());
        EXPECT_EQ(Text(IDC_EDIT_TARGET), "");
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
}

TEST_F(MainDialogTest, TheReadoutShowsThePositionWhileATargetIsChosen) {
    hb.Step([this] { MoveTo(1058, 136); });
    hb.Step([this] {
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_X), "0") << "no target: computed, not shown";
        EXPECT_EQ(dlg->View().m_dCursorX, 0.5);
    });
    ChooseTarget(dir + "/r.txt");
    hb.Step([this] { MoveTo(933, 261); });
    hb.Step([this] {
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_X), "0");
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_Y), "-0");
        EXPECT_EQ(Text(IDC_EDIT_TARGET), dir + "/r.txt");
        TypeInto(IDC_EDIT_PERIOD, "99");
    });
    hb.Step([this] { MoveTo(934, 260); });
    hb.Step([this] {
        EXPECT_EQ(Text(IDC_EDIT_PERIOD), "50") << "a period not applied is replaced";
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_X), "0.004");
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_Y), "0.004");
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
}

TEST_F(MainDialogTest, RecordingCapturesOnlyWhileTheButtonIsHeldAndShowsTheCross) {
    ChooseTarget(dir + "/c.txt");
    hb.Step([this] {
        MoveTo(900, 300);
        hb.MouseDown(3);
    });
    hb.Step([this] {
        EXPECT_TRUE(hb.MouseCaptured());
        EXPECT_EQ(hb.Cursor(), backend::CursorShape::Cross);
        hb.MouseUp(3);
    });
    hb.Step([this] {
        EXPECT_FALSE(hb.MouseCaptured());
        MoveTo(950, 320);
    });
    hb.Step([this] {
        EXPECT_EQ(hb.Cursor(), backend::CursorShape::Cross) << "set again on every move";
        // The trail: teal, 2 pixels wide, from the press point to the move.
        EXPECT_EQ(ClientPixel(925, 310), RGB(0, 120, 120));
        RightClickAt(950, 320);
    });
    hb.Step([this] {
        EXPECT_EQ(hb.Cursor(), backend::CursorShape::Arrow);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
}

TEST_F(MainDialogTest, RecordingGoesOnWhileTheSaveDialogIsOpen) {
    const std::string path = dir + "/on.txt";
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { ClickItem(IDC_APPLY_SETTINGS); });
    hb.Step([this] { hb.Advance(200); });
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    hb.Step([this] {
        EXPECT_EQ(State(), RecorderState::Recording);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(path)).size(), 4u);
}

TEST_F(MainDialogTest, EndingTheDialogWhileRecordingKeepsEveryLine) {
    const std::string path = dir + "/end.txt";
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(900, 300); });
    hb.Step([this] { MoveTo(683, 511); });
    hb.Step([this] { hb.Advance(500); });
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(path)), std::vector<std::string>(10, "-1.000000\t-1.000000"));
}

TEST_F(MainDialogTest, AQuitRequestEndsTheDialogAndKeepsEveryLine) {
    const std::string path = dir + "/quit.txt";
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(900, 300); });
    hb.Step([this] { hb.Advance(150); });
    hb.Step([this] { hb.RequestQuit(); });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
    EXPECT_EQ(Lines(Read(path)).size(), 3u);
}

TEST_F(MainDialogTest, AFailedOpenIsReportedAndLeavesNoTarget) {
    const std::string held = dir + "/held.txt";
    CStdioFile holder;  // another copy of the tool holding its target
    ASSERT_TRUE(holder.Open(held.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    mkdir((dir + "/locked").c_str(), 0500);
    const bool root = geteuid() == 0;

    std::vector<std::string> paths = {held, dir + "/missing/x.txt"};
    if (!root) paths.push_back(dir + "/locked/x.txt");  // root may write anywhere
    std::vector<std::string> texts;
    for (const std::string& p : paths) {
        const bool missingFolder = p.find("/missing/") != std::string::npos;
        ChooseTarget(p, p == held);
        hb.Step([&] {
            texts.push_back(StaticTextOf(Active()));
            hb.Key(VK_RETURN);
        });
        // The save dialog refuses a folder that does not exist and stays open,
        // the main dialog disabled under it; cancelling it chooses nothing.
        if (missingFolder) {
            hb.Step([this] {
                ASSERT_NE(Active(), nullptr);
                EXPECT_EQ(Active()->GetWindowText(), "Save As");
                EXPECT_FALSE(dlg->IsWindowEnabled());
                hb.Key(VK_ESCAPE);
            });
        }
        hb.Step([this] {
            EXPECT_EQ(State(), RecorderState::NoTarget);
            EXPECT_FALSE(!recorder.Status().target.empty());
            RightClickAt(933, 261);  // no recording: the missing-target message
        });
        hb.Step([this] {
            EXPECT_EQ(Active()->GetWindowText(), "Target file name missing");
            hb.Key(VK_RETURN);
        });
    }
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    ASSERT_EQ(texts.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        // The save dialog names the missing folder; the tool names the file.
        const size_t missing = paths[i].find("/missing/");
        const std::string named = missing != std::string::npos ? paths[i].substr(0, missing + 8) : paths[i];
        EXPECT_NE(texts[i].find(named), std::string::npos) << texts[i];
    }
}

TEST_F(MainDialogTest, ANewTargetWhileOneIsOpenClosesTheOldOneWithItsLines) {
    const std::string first = dir + "/first.txt", second = dir + "/second.txt";
    ChooseTarget(first);
    hb.Step([this] { RightClickAt(1058, 136); });
    hb.Step([this] { hb.Advance(100); });
    ChooseTarget(second);  // recording goes on, into the new file
    hb.Step([this] { hb.Advance(50); });
    hb.Step([this] {
        EXPECT_EQ(State(), RecorderState::Recording);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Lines(Read(first)).size(), 2u);
    EXPECT_EQ(Lines(Read(second)).size(), 1u);
}
