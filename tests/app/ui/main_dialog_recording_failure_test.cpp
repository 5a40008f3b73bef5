// Recording when the file fails: a write that fails (each class of error, a
// real file size limit, a real full disk), a close that fails (at a stop, when
// a new target replaces the old one, at the end), targets that are no regular
// file, a file whose last line has no end, and why each recording ended.
#include "app_fixture.h"

#include <optional>
#include <regex>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file/failing_io.h"
#include "locale_env.h"

namespace {

using namespace qp;

using qp::StopReason;

std::string Stopped(const std::string& message, int lines) {
    return message + "\n기록을 멈췄습니다. 파일에 " + std::to_string(lines) + "줄이 있습니다.";
}

std::string MessageOf(const SampleFileError& e) { return e.Message().str(); }

}  // namespace

// For each class of error: one message, the recording stopped, no message
// again while time goes on; with no room the file stays the target and a
// right press appends again, otherwise there is no target any more.
TEST_F(MainDialogTest, AFailedWriteStopsTheRecordingWithOneMessage) {
    const LocaleEnv korean("ko_KR.UTF-8");
    struct Case { int err; bool keepsTarget; } cases[] = {
        {ENOSPC, true}, {EDQUOT, true}, {EFBIG, true}, {EIO, false}, {EACCES, false},
    };
    FailingIo io;
    recorder.UseIo(&io);
    std::vector<std::string> texts;
    for (const auto& c : cases) {
        const std::string path = dir + "/w" + std::to_string(c.err) + ".txt";
        RecordUntilTheThirdLineFails(io, path, c.err);
        hb.Step([&, c] {
            ASSERT_NE(Active(), dlg.get()) << "the failure is shown";
            texts.push_back(StaticTextOf(Active()));
            EXPECT_NE(State(), RecorderState::Recording);
            EXPECT_EQ(State(), c.keepsTarget ? RecorderState::TargetReady : RecorderState::NoTarget);
            EXPECT_EQ(!recorder.Status().target.empty(), c.keepsTarget);
            EXPECT_EQ(recorder.LastRecording().reason, StopReason::WriteFailed);
            EXPECT_EQ(hb.Cursor(), backend::CursorShape::Arrow);
            hb.Advance(500);  // ticks under the message add nothing
        });
        hb.Step([this] { hb.Key(VK_RETURN); });
        hb.Step([this] {
            EXPECT_EQ(Active(), dlg.get());
            hb.Advance(500);
        });
        hb.Step([this, &io] {
            EXPECT_EQ(Active(), dlg.get()) << "no message comes back";
            io.room = -1;  // room again
            RightClickAt(933, 261);
        });
        if (c.keepsTarget) {
            hb.Step([this] {
                EXPECT_EQ(State(), RecorderState::Recording) << "appends again";
                hb.Advance(50);
            });
            hb.Step([this] { RightClickAt(933, 261); });
        } else {
            hb.Step([this] {
                EXPECT_EQ(Active()->GetWindowText(), "Target file name missing");
                hb.Key(VK_RETURN);
            });
        }
    }
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL) << "Escape ends the tool";
    ASSERT_EQ(texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir + "/w" + std::to_string(cases[i].err) + ".txt";
        EXPECT_EQ(texts[i], Stopped(MessageOf(SampleFileError::FromErrno(cases[i].err, path)), 2));
        EXPECT_EQ(Lines(Read(path)),
                  std::vector<std::string>(cases[i].keepsTarget ? 3 : 2, "0.000000\t-0.000000"));
    }
}

// The real system, no root needed: a file size limit stops a write inside a
// line (EFBIG, as a full disk gives ENOSPC).
// The message in each language: the file error's text and the line that
// says the recording stopped.
struct LimitCase {
    const char* locale;
    const char* diskFull;  // %s: the path
    const char* stopped;   // after the file error's text
};

class FileSizeLimitTest : public MainDialogTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FileSizeLimitTest, StopsTheRecordingAtTheLastWholeLine) {
    const LocaleEnv locale(GetParam().locale);
    const std::string path = dir + "/limit.txt";
    std::optional<FileSizeLimit> limit;
    std::string text;
    // The limit holds for the sidecar as well: this is about the sample file.
    hb.Step([this] { recorder.SetSidecarEnabled(false); });
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([&] {
        limit.emplace(100);  // five lines of 20 bytes
        hb.Advance(1000);
    });
    hb.Step([&] {
        limit.reset();
        text = StaticTextOf(Active());
        hb.Key(VK_RETURN);
    });
    RecordFor(50);
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    std::string expected = GetParam().diskFull;
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(text, expected + "\n" + GetParam().stopped);
    EXPECT_EQ(Lines(Read(path)), std::vector<std::string>(6, "0.000000\t-0.000000"));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, FileSizeLimitTest,
    ::testing::Values(LimitCase{"ko_KR.UTF-8", "%s에 액세스하는 동안 디스크가 꽉 찼습니다.",
                                "기록을 멈췄습니다. 파일에 5줄이 있습니다."},
                      LimitCase{"en_US.UTF-8", "The disk became full while accessing %s.",
                                "Recording stopped; the file holds 5 lines."}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.locale).substr(0, 2); });

// A small file system that fills up at 1 ms: one message, the recording
// stopped, every line whole; once there is room a right press appends again.
TEST_F(MainDialogTest, AFullDiskStopsTheRecordingAndARightPressResumesWhenThereIsRoom) {
    const LocaleEnv korean("ko_KR.UTF-8");
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string mnt = dir + "/small";
    mkdir(mnt.c_str(), 0755);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "tmpfs not available";
    const std::string filler = mnt + "/filler", path = mnt + "/rec.txt";
    {
        std::ofstream f(filler, std::ios::binary);
        std::string block(4096, 'x');
        for (int i = 0; i < 15 && f; ++i) f << block;  // one page of 16 left
    }
    std::vector<std::string> texts;
    std::int64_t whole = 0;
    hb.Step([this] {
        // The sidecar would take the last free page itself: this is about the
        // sample file alone.
        recorder.SetSidecarEnabled(false);
        TypeInto(IDC_EDIT_PERIOD, "1");
    });
    ChooseTarget(path);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(1000); });
    hb.Step([&] {
        ASSERT_NE(Active(), dlg.get()) << "the write error is shown";
        texts.push_back(StaticTextOf(Active()));
        whole = recorder.Status().fileLines;
        EXPECT_NE(State(), RecorderState::NoTarget);
        EXPECT_NE(State(), RecorderState::Recording);
        hb.Advance(1000);
    });
    hb.Step([&] {
        unlink(filler.c_str());  // room again
        hb.Key(VK_RETURN);
    });
    hb.Step([this] {
        EXPECT_EQ(Active(), dlg.get()) << "one message, not one per tick";
        RightClickAt(933, 261);
    });
    hb.Step([this] { hb.Advance(100); });
    // The chart is fed at the display's pace; a stop hands it the rest.
    hb.Step([this] { RightClickAt(933, 261); });
    int fed = 0;
    hb.Step([&] {
        fed = dlg->View().m_pScope->m_pChannels[0].lstHistory.GetCount() - 1;  // less the initial 0.0
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    const auto lines = Lines(Read(path));
    umount(mnt.c_str());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], Stopped(path + "에 액세스하는 동안 디스크가 꽉 찼습니다.", static_cast<int>(whole)));
    EXPECT_GT(whole, 100) << "the page left was used";
    EXPECT_GE(lines.size(), static_cast<size_t>(whole) + 99) << "appended again";
    // The chart got exactly the samples the file got: none of a failed tick.
    EXPECT_EQ(static_cast<size_t>(fed), lines.size());
    for (const auto& l : lines) ASSERT_EQ(l, "0.000000\t-0.000000");
}

// A close that fails at a stop: the file is closed all the same, so the tool
// has no target (a right press asks for one), told once.
TEST_F(MainDialogTest, AFailedCloseAtAStopLeavesNoTarget) {
    const LocaleEnv korean("ko_KR.UTF-8");
    const std::string a = dir + "/a.txt", b = dir + "/b.txt";
    FailingIo io;
    recorder.UseIo(&io);
    std::string text;
    ChooseTarget(a);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(100); });
    hb.Step([&] {
        io.closeErr = EIO;
        RightClickAt(933, 261);
    });
    hb.Step([&] {
        text = StaticTextOf(Active());
        EXPECT_NE(State(), RecorderState::Recording);
        EXPECT_EQ(State(), RecorderState::NoTarget);
        EXPECT_FALSE(!recorder.Status().target.empty());
        EXPECT_EQ(recorder.LastRecording().reason, StopReason::RightButton);
        io.closeErr = 0;
        hb.Key(VK_RETURN);
    });
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] {
        EXPECT_EQ(Active()->GetWindowText(), "Target file name missing");
        hb.Key(VK_RETURN);
    });
    ChooseTarget(b);
    RecordFor(50);
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    RunAndDestroy();
    EXPECT_EQ(text, MessageOf(SampleFileError::FromErrno(EIO, a)));
    EXPECT_EQ(Lines(Read(a)).size(), 2u);
    EXPECT_EQ(Lines(Read(b)).size(), 1u);
}

// A new target while recording, and the old file's close fails: the samples
// go to the new file, and edit 1011 shows it; the failure is told once.
TEST_F(MainDialogTest, AFailedCloseOfTheOldTargetStillMovesTheRecordingToTheNewOne) {
    const LocaleEnv korean("ko_KR.UTF-8");
    const std::string a = dir + "/a.txt", b = dir + "/b.txt";
    FailingIo io;
    recorder.UseIo(&io);
    std::string text;
    std::int64_t linesInB = 0;
    ChooseTarget(a);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([&] {
        hb.Advance(100);
        io.closeErr = EIO;
    });
    ChooseTarget(b);
    hb.Step([&] {
        text = StaticTextOf(Active());
        io.closeErr = 0;
        // The old file's recording ended (the apply button's period began a
        // second one, the new target ended that); a third runs in the new file.
        EXPECT_EQ(recorder.LastRecording().number, 3);
        EXPECT_EQ(recorder.LastRecording().target, b);
        hb.Key(VK_RETURN);
    });
    hb.Step([this] { hb.Advance(100); });
    hb.Step([&] {
        EXPECT_EQ(State(), RecorderState::Recording);
        EXPECT_NE(State(), RecorderState::NoTarget);
        EXPECT_EQ(recorder.Status().target, b);
        EXPECT_EQ(Text(IDC_EDIT_TARGET), b);
        RightClickAt(933, 261);
        linesInB = recorder.Status().fileLines;
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(text, MessageOf(SampleFileError::FromErrno(EIO, a)));
    EXPECT_EQ(Lines(Read(a)).size(), 2u);
    EXPECT_GE(linesInB, 2);
    // Every line whole; the positions are the cursor's over the save dialog.
    const auto lines = Lines(Read(b));
    EXPECT_EQ(lines.size(), static_cast<size_t>(linesInB));
    const std::regex sample(R"(-?\d+\.\d{6}\t-?\d+\.\d{6})");
    for (const auto& l : lines) EXPECT_TRUE(std::regex_match(l, sample)) << l;
}

// The old file's close fails and the new target is refused (a named pipe):
// one message tells both; no target, nothing recording, edit 1011 empty; the
// tool goes on.
TEST_F(MainDialogTest, AFailedCloseAndARefusedNewTargetAreToldInOneMessage) {
    const LocaleEnv korean("ko_KR.UTF-8");
    const std::string a = dir + "/a.txt", fifo = dir + "/pipe.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    FailingIo io;
    recorder.UseIo(&io);
    std::vector<std::string> texts;
    ChooseTarget(a);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([&] {
        hb.Advance(50);
        io.closeErr = EIO;
    });
    ChooseTarget(fifo, true);
    hb.Step([&] {
        texts.push_back(StaticTextOf(Active()));
        EXPECT_NE(State(), RecorderState::Recording);
        EXPECT_EQ(State(), RecorderState::NoTarget);
        EXPECT_FALSE(!recorder.Status().target.empty());
        EXPECT_EQ(Text(IDC_EDIT_TARGET), "");
        hb.Key(VK_RETURN);
    });
    hb.Step([&] {
        hb.Advance(200);
        EXPECT_EQ(Active(), dlg.get()) << "told once";
        hb.Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], MessageOf(SampleFileError::FromErrno(EIO, a)) + "\n\n" + fifo +
                            "은(는) 일반 파일이 아니어서(파이프, 장치, 소켓 또는 폴더) 대상 파일로 쓸 수 없습니다.");
    EXPECT_EQ(Lines(Read(a)).size(), 1u);
}

// The end of the dialog with a close that fails: one line on stderr, and the
// caller learns of it (the tool then ends with status 1).
TEST_F(MainDialogTest, AFailedCloseAtTheEndGoesToStderrInOneLine) {
    const LocaleEnv korean("ko_KR.UTF-8");
    const std::string a = dir + "/a.txt";
    FailingIo io;
    recorder.UseIo(&io);
    ChooseTarget(a);
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([&] { hb.Advance(100); });
    hb.Step([&] {
        io.closeErr = EIO;
        hb.Key(VK_ESCAPE);
    });
    dlg->DoModal();
    testing::internal::CaptureStderr();
    const bool closed = dlg->CloseTargetAtExit();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(closed);
    EXPECT_EQ(recorder.LastRecording().reason, StopReason::Closed);
    EXPECT_FALSE(!recorder.Status().target.empty());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(a + "에 액세스하는 동안 하드웨어 입출력 오류가 발생했습니다. ("), std::string::npos) << err;
    testing::internal::CaptureStderr();
    dlg.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "told once";
    EXPECT_EQ(Lines(Read(a)).size(), 2u);
}

TEST_F(MainDialogTest, AQuitRequestEndsTheRecordingAsALostDisplay) {
    const LocaleEnv korean("ko_KR.UTF-8");
    ChooseTarget(dir + "/q.txt");
    hb.Step([this] { RightClickAt(933, 261); });
    hb.Step([this] { hb.Advance(50); });
    hb.Step([this] { hb.RequestQuit(); });
    dlg->DoModal();
    EXPECT_TRUE(dlg->CloseTargetAtExit());
    // A quit that no signal asked for comes from the display going away.
    EXPECT_EQ(recorder.LastRecording().reason, StopReason::DisplayLost);
}

// A pipe, a device or a folder as target: refused at once with the path, no
// target; the tool goes on.
TEST_F(MainDialogTest, ATargetThatIsNoRegularFileIsRefusedAtOnce) {
    const LocaleEnv korean("ko_KR.UTF-8");
    const std::string fifo = dir + "/pipe.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string text;
    ChooseTarget(fifo, true);
    hb.Step([&] {
        text = StaticTextOf(Active());
        EXPECT_EQ(State(), RecorderState::NoTarget);
        hb.Key(VK_RETURN);
    });
    hb.Step([this] { hb.Key(VK_ESCAPE); });
    EXPECT_EQ(RunAndDestroy(), IDCANCEL);
    EXPECT_EQ(text, fifo + "은(는) 일반 파일이 아니어서(파이프, 장치, 소켓 또는 폴더) 대상 파일로 쓸 수 없습니다.");
}

TEST_F(MainDialogTest, AFileWhoseLastLineHasNoEndGetsOneBeforeTheFirstSample) {
    const LocaleEnv korean("ko_KR.UTF-8");
    const std::string path = dir + "/unended.txt";
    std::ofstream(path, std::ios::binary) << "earlier\r\nlast";
    ChooseTarget(path, true);
    hb.Step([this] { RightClickAt(900, 300); });
    hb.Step([this] { MoveTo(683, 511); });
    hb.Step([this] { hb.Advance(50); });
    hb.Step([this] {
        EXPECT_EQ(recorder.Status().fileLines, 3) << "the old last line ended, one sample";
        RightClickAt(900, 300);
        hb.Key(VK_ESCAPE);
    });
    RunAndDestroy();
    EXPECT_EQ(Read(path), "earlier\r\nlast\r\n-1.000000\t-1.000000\r\n");
}
