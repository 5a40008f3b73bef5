// The main dialog as a user meets it: fields shown at start, the layout the
// recorded coordinates assume, ending it, data exchange refusals, the system
// menu and the about box.
#include "app_fixture.h"
#include "locale_env.h"

#include "platform/win/controls/control_styles.h"

#include <algorithm>
#include <filesystem>

namespace {

using namespace qp;

CRect ClientRectOf(CWnd* dlg, int id) {
    CRect r;
    dlg->GetDlgItem(id)->GetWindowRect(&r);
    dlg->ScreenToClient(&r);
    return r;
}

}  // namespace

TEST_F(MainDialogTest, StartsWithItsFieldsShownAndTheGridWhereTheMappingAssumes) {
    hb.Step([this] {
        EXPECT_EQ(dlg->GetWindowText(), "quillPath1_v1");
        EXPECT_EQ(Text(IDC_EDIT_PERIOD), "50");
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_X), "0");
        EXPECT_EQ(Text(IDC_EDIT_CURSOR_Y), "0");
        EXPECT_EQ(Text(IDC_EDIT_TARGET), "");
        // The grid picture: 500 x 500 with its top-left at (683, 11), so its
        // centre (the axes' crossing) is client pixel (933, 261).
        EXPECT_EQ(ClientRectOf(dlg.get(), IDC_GRID), CRect(683, 11, 1183, 511));
        EXPECT_EQ(ClientPixel(933, 261), RGB(0, 0, 0));
        EXPECT_EQ(ClientPixel(933 + 12, 261 - 12), RGB(255, 255, 255));
        // The focus starts on the first tab stop, "Close".
        EXPECT_EQ(CWnd::GetFocus(), dlg->GetDlgItem(IDOK));
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
}

TEST_F(MainDialogTest, EnterWhileTypingThePeriodEndsTheTool) {
    hb.Step([this] { TypeInto(IDC_EDIT_PERIOD, "75"); });
    hb.Step([this] { hb.Key(VK_RETURN); });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(dlg->View().m_nPlotPeriod, 75u) << "OK reads the edits out";
    EXPECT_EQ(recorder.PeriodMs(), 50) << "only button 1002 applies the period";
}

// Button 1002 puts in force a whole number from 1 to 2147483647 (spaces
// around it allowed) and nothing else: any other text is refused with the
// edit's message, the period in force stays, and the save dialog opens all
// the same.
TEST_F(MainDialogTest, ThePeriodButtonAppliesOnlyAWholeNumberInRange) {
    struct Case { const char* text; bool refused; int inForce; } cases[] = {
        {"20", false, 20}, {" 7 ", false, 7}, {"1", false, 1}, {"2147483647", false, 2147483647},
        {"-5", true, 50}, {"99999999999", true, 50}, {"4294967296", true, 50}, {"2.5", true, 50},
        {"0", true, 50}, {"20ms", true, 50}, {"abc", true, 50}, {"", true, 50},
    };
    for (const Case& c : cases) {
        dlg = std::make_unique<CquillPath1_v1Dlg>(recorder);
        std::string shown;
        bool saveDialogOpened = false;
        hb.Step([this, &c] { TypeInto(IDC_EDIT_PERIOD, c.text); });
        hb.Step([this] { ClickItem(IDC_APPLY_SETTINGS); });
        if (c.refused) {
            hb.Step([&] {
                shown = StaticTextOf(Active());
                hb.Key(VK_RETURN);  // dismisses the message
            });
        }
        hb.Step([&] {
            saveDialogOpened = Active() && Active() != dlg.get();
            hb.Key(VK_ESCAPE);
        });
        hb.Step([&] {
            EXPECT_EQ(recorder.PeriodMs(), c.inForce) << c.text;
            hb.Key(VK_ESCAPE);
        });
        EXPECT_EQ(RunAndDestroy(), IDCANCEL) << c.text;
        EXPECT_TRUE(saveDialogOpened) << c.text;
        EXPECT_EQ(shown, c.refused ? "Enter a positive whole number." : "") << c.text;
    }
}

// Choosing a file that exists asks first and says what will happen: the new
// lines go at its end; Yes chooses it as it is, in either language.
TEST_F(MainDialogTest, TheQuestionForAnExistingFileSaysTheNewLinesGoAtItsEnd) {
    struct Case { const char* locale; const char* question; } cases[] = {
        {"ko_KR.UTF-8", "old.txt이(가) 이미 있습니다.\n새 줄은 파일 끝에 추가됩니다. 계속하시겠습니까?"},
        {"en_US.UTF-8", "old.txt already exists.\nThe new lines will be added at its end. Continue?"},
    };
    const std::string path = dir + "/old.txt";
    for (const Case& c : cases) {
        const LocaleEnv env(c.locale);
        WriteFile(path, "0.5\t0.5\r\n");
        dlg = std::make_unique<CquillPath1_v1Dlg>(recorder);
        std::string shown;
        hb.Step([this] { ClickItem(IDC_APPLY_SETTINGS); });
        hb.Step([&] {
            hb.Type(path);
            hb.Key(VK_RETURN);
        });
        hb.Step([&] {
            shown = StaticTextOf(Active());
            hb.Key('Y');
        });
        hb.Step([this] {
            EXPECT_EQ(State(), RecorderState::TargetReady);
            hb.Key(VK_ESCAPE);
        });
        RunAndDestroy();
        EXPECT_EQ(shown, c.question) << c.locale;
        EXPECT_EQ(Read(path), "0.5\t0.5\r\n") << "kept, to be appended to";
    }
}

TEST_F(MainDialogTest, CloseWithARefusedPeriodStaysOpenAndEscapeEndsItRegardless) {
    const LocaleEnv korean("ko_KR.UTF-8");
    std::string shown;
    hb.Step([this] { TypeInto(IDC_EDIT_PERIOD, "abc"); });
    hb.Step([this] { ClickItem(IDOK); });
    hb.Step([&] {
        shown = StaticTextOf(Active());
        hb.Key(VK_RETURN);  // dismisses the message
    });
    hb.Step([this] {
        EXPECT_TRUE(dlg->IsWindowVisible()) << "the dialog stays";
        EXPECT_EQ(CWnd::GetFocus(), dlg->GetDlgItem(IDC_EDIT_PERIOD));
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(shown, "양의 정수를 입력하십시오.");
}

TEST_F(MainDialogTest, TheCloseBoxEndsTheDialogAsCancel) {
    hb.Step([this] {
        CRect caption = win::CloseBoxRect(dlg->m_hWnd);
        CRect wr;
        dlg->GetWindowRect(&wr);
        hb.Click(POINT{wr.left + (caption.left + caption.right) / 2, wr.top + (caption.top + caption.bottom) / 2});
    });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
}

TEST_F(MainDialogTest, SystemMenuEndsWithTheAboutEntry) {
    hb.Step([this] {
        CMenu* menu = dlg->GetSystemMenu(FALSE);
        ASSERT_NE(menu, nullptr);
        const int n = menu->GetMenuItemCount();
        ASSERT_GE(n, 2);
        EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u) << "a separator";
        EXPECT_EQ(menu->GetMenuItemID(n - 1), IDM_ABOUTBOX);
        EXPECT_EQ(menu->GetMenuString(n - 1), "quillPath1_v1 정보(&A)...");
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
}

TEST_F(MainDialogTest, SystemCommandsSixteenToThirtyOneOpenTheAboutBox) {
    // Each way of ending the about box: its button, Escape, its close box.
    enum class End { Button, Escape, CloseBox };
    const UINT commands[] = {16, 23, 31};
    const End ends[] = {End::Button, End::Escape, End::CloseBox};
    std::vector<std::string> captions;
    for (int i = 0; i < 3; ++i) {
        hb.Step([this, i, commands] { dlg->PostMessage(WM_SYSCOMMAND, commands[i], 0); });
        hb.Step([&, i] {
            CWnd* about = Active();
            ASSERT_NE(about, dlg.get());
            captions.push_back(about->GetWindowText().str());
            EXPECT_NE(about->GetDlgItem(IDOK), nullptr);
            switch (ends[i]) {
            case End::Button: hb.Click(CenterOfWnd(about->GetDlgItem(IDOK))); break;
            case End::Escape: hb.Key(VK_ESCAPE); break;
            case End::CloseBox: {
                CRect box = win::CloseBoxRect(about->m_hWnd), wr;
                about->GetWindowRect(&wr);
                hb.Click(POINT{wr.left + (box.left + box.right) / 2, wr.top + (box.top + box.bottom) / 2});
                break;
            }
            }
        });
        hb.Step([this] { EXPECT_EQ(Active(), dlg.get()) << "the about box is gone"; });
    }
    // 32 is not the about entry.
    hb.Step([this] { dlg->PostMessage(WM_SYSCOMMAND, 32, 0); });
    hb.Step([this] {
        EXPECT_EQ(Active(), dlg.get());
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(captions, (std::vector<std::string>(3, "quillPath1_v1 정보")));
}

TEST_F(MainDialogTest, GoOriginDoesNothing) {
    hb.Step([this] {
        ClickItem(IDC_GO_ORIGIN);
    });
    hb.Step([this] {
        EXPECT_EQ(Active(), dlg.get());
        EXPECT_NE(State(), RecorderState::Recording);
        EXPECT_EQ(State(), RecorderState::NoTarget);
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
}

// ---------------------------------------------------------- the command line

// The command line's target is opened once the window is up: a run that
// ends before (here a quit asked for at start-up) creates nothing and leaves
// an existing target as it was, its unended last line included.
TEST_F(MainDialogTest, TheCommandLinesTargetIsLeftAloneByARunThatEndsBeforeTheWindow) {
    const std::string unended = dir + "/unended.txt";
    std::ofstream(unended, std::ios::binary) << "0.100000\t0.200000";
    for (const std::string& target : {dir + "/new.txt", unended}) {
        SCOPED_TRACE(target);
        dlg = std::make_unique<CquillPath1_v1Dlg>(recorder);
        CommandLineOptions options;
        options.output = target;
        options.record = true;
        options.durationLines = 10;
        dlg->SetCommandLine(options);
        win::ResetQuit();
        PostQuitMessage(0);
        app.RunMainDialog(*dlg);
        dlg.reset();
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"unended.txt"});
        EXPECT_EQ(Read(unended), "0.100000\t0.200000");
    }
}

// Beside a file of the sidecar's name that is not this tool's, an unattended
// recording runs to its end without a sidecar: one warning on stderr, every
// line, the other file untouched, and no failure for the exit status.
TEST_F(MainDialogTest, AnUnattendedRecordingBesideAForeignSidecarRunsToItsEnd) {
    const std::string target = dir + "/trial.txt", foreign = dir + "/trial.json";
    std::ofstream(foreign, std::ios::binary) << "hello";
    CommandLineOptions options;
    options.periodMs = 10;
    options.output = target;
    options.record = true;
    options.durationLines = 100;
    dlg->SetCommandLine(options);
    hb.Step([this] { hb.Advance(1000); });
    hb.Step([this] { hb.Advance(100); });
    testing::internal::CaptureStderr();
    Run();
    const bool failed = dlg->UnattendedRunFailed();
    dlg.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(failed);
    EXPECT_EQ(Lines(Read(target)).size(), 100u);
    EXPECT_EQ(Read(foreign), "hello");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("warning: The file " + foreign + " is not this tool's description"), std::string::npos) << err;
}
