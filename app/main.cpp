#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "app/analysis/bids_export.h"
#include "app/analysis/measures.h"
#include "app/analysis/replay.h"
#include "app/analysis/trajectories.h"
#include "app/cli/command_line.h"
#include "app/common/one_line.h"
#include "app/common/paths.h"
#include "app/common/version.h"
#include "app/control/control_client.h"
#include "app/recording/target_check.h"
#include "app/ui/app.h"
#include "app/ui/replay_dialog.h"
#include "app/validation/validation_run.h"
#include "platform/file/replace_file.h"
#include "platform/ipc/line_server.h"

// The one application object; AfxWinMain runs its InitInstance.
CquillPath1_v1App theApp;

using qp::CommandLineOptions;

namespace {

// Standard input, output and error stay taken while the program runs: one
// that was closed gets /dev/null, so no file the program opens takes its
// number. Standard output's is opened for reading only, so that what is
// written to it fails (EBADF) and is reported as when it was closed.
void KeepStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Standard output through a buffer of its own that keeps the first error of
// its writes (a full disk, a closed output): after one, the rest is dropped
// and Finish tells it, so nothing is lost without a word.
class StandardOutput : public std::streambuf {
public:
    StandardOutput() { setp(m_buffer, m_buffer + sizeof m_buffer); }
    // Writes what is left and closes standard output: the first error of
    // all (0 when everything reached it).
    int Finish() {
        Drain();
        if (::close(1) != 0 && !m_error) m_error = errno;
        return m_error;
    }

protected:
    int_type overflow(int_type c) override {
        Drain();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        Drain();
        return m_error ? -1 : 0;
    }

private:
    void Drain() {
        for (const char* at = pbase(); at < pptr() && !m_error;) {
            const ssize_t n = ::write(1, at, static_cast<size_t>(pptr() - at));
            if (n > 0) at += n;
            else if (n < 0 && errno != EINTR) m_error = errno;
        }
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }

    char m_buffer[1 << 16];
    int m_error = 0;
};

// Ends a run that wrote to `out`: the exit status the work gave, or 1 with a
// message when its output did not reach standard output whole.
int FinishStandardOutput(StandardOutput& out, int status) {
    if (const int err = out.Finish()) {
        std::fprintf(stderr, QP_PROGRAM_NAME ": cannot write to standard output: %s\n", std::strerror(err));
        return status == 0 ? 1 : status;
    }
    return status;
}

// The replay: the file is read before any window, so its errors end the
// program without a display; the snapshot needs no display at all. A
// snapshot's target is checked first: a pipe or device there is refused at
// once, before a large file is read.
int RunReplay(const CommandLineOptions& options, int argc, char** argv) {
    file::FileReplacement snapshot;
    if (options.snapshot) {
        if (file::ReplaceResult e = snapshot.Begin(*options.snapshot)) {
            std::fprintf(stderr, QP_PROGRAM_NAME ": %s\n", e->Message().c_str());
            return 1;
        }
    }
    auto loaded = qp::LoadReplay(*options.replay, options.recording, options.periodMs);
    if (const auto* failure = std::get_if<qp::FileReadError>(&loaded)) {
        std::fprintf(stderr, QP_PROGRAM_NAME ": %s\n", failure->message.c_str());
        return failure->exitCode;
    }
    qp::ReplayData& data = std::get<qp::ReplayData>(loaded);
    if (options.snapshot) return qp::RunSnapshot(data, snapshot, std::cerr, options.snapshotScale.value_or(1));
    theApp.SetOptions(options);
    theApp.SetReplay(std::move(data));
    return AfxWinMain(argc, argv);
}

}  // namespace

// The command line is read first: help, version and every mistake in it are
// answered without a display; the measures, the trajectories, the BIDS
// export and the snapshot need none either.
int main(int argc, char** argv) {
    // A file-size limit (ulimit -f) makes a write past it fail with EFBIG
    // instead of killing the program in the middle of a line: every output
    // then ends as on a full disk, with whole lines and its failure told.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every message names the program one way, whatever name or path it was
    // started by: the platform's own messages take this name too.
    program_invocation_short_name = const_cast<char*>(QP_PROGRAM_NAME);
    KeepStandardDescriptors();
    const qp::CommandLineResult parsed = qp::ParseCommandLine(argc, argv, qp::CurrentDirectory());
    StandardOutput stdoutBuffer;
    std::ostream out(&stdoutBuffer);
    if (const auto* outcome = std::get_if<qp::CommandLineOutcome>(&parsed)) {
        out << outcome->out;
        std::fputs(outcome->err.c_str(), stderr);
        return FinishStandardOutput(stdoutBuffer, outcome->exitCode);
    }
    const CommandLineOptions& options = std::get<CommandLineOptions>(parsed);
    if (options.measures)
        return FinishStandardOutput(stdoutBuffer,
                                    qp::RunMeasures(*options.measures, options.periodMs, out, std::cerr, options.Frame()));
    if (options.trajectories)
        return FinishStandardOutput(stdoutBuffer, qp::RunTrajectories(*options.trajectories, options.periodMs,
                                                                      options.normalizeSteps, out, std::cerr,
                                                                      options.Frame()));
    if (options.send)
        return FinishStandardOutput(stdoutBuffer,
                                    qp::SendControlRequest(*options.control, *options.send, out, std::cerr));
    if (options.exportBids) {
        const qp::BidsExportOptions bids{*options.exportBids, options.periodMs, *options.bidsDir,
                                         *options.subject,    *options.task,    options.session,
                                         options.recording,   options.firstRun, options.force,
                                         options.Frame()};
        return FinishStandardOutput(stdoutBuffer, qp::RunBidsExport(bids, out, std::cerr));
    }
    if (options.replay) return RunReplay(options, argc, argv);
    if (options.validate)
        return FinishStandardOutput(
            stdoutBuffer, qp::RunValidateCommand(options.Period(), options.durationLines, options.realtime, out, std::cerr));
    // A target that cannot be used ends the program before any window, with
    // the checks the dialog makes when it opens it. Nothing is created or
    // changed here: the target is opened once the window is up.
    if (options.output) {
        if (SampleWriter::Error e = qp::CheckTarget(*options.output)) {
            std::fprintf(stderr, QP_PROGRAM_NAME ": %s\n", qp::OneLine(e->Message().GetString()).c_str());
            return 1;
        }
    }
    // The control socket too: a program already listening there, or a file
    // that is not a socket, is refused before any window. The socket file
    // goes when the server does, at every end that returns here.
    std::unique_ptr<ipc::LineServer> control;
    if (options.control) {
        ipc::ListenError error;
        control = ipc::LineServer::Listen(*options.control, error);
        if (!control) {
            std::fprintf(stderr, QP_PROGRAM_NAME ": %s\n", error.message.c_str());
            return 1;
        }
    }
    theApp.SetOptions(options);
    theApp.SetControlServer(control.get());
    return AfxWinMain(argc, argv);
}
