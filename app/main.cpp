#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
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
    const qp::CommandLineResult parsed = qp::ParseCommandLine(argc, argv, qp::CurrentDirectory());
    if (const auto* outcome = std::get_if<qp::CommandLineOutcome>(&parsed)) {
        std::fputs(outcome->out.c_str(), stdout);
        std::fputs(outcome->err.c_str(), stderr);
        return outcome->exitCode;
    }
    const CommandLineOptions& options = std::get<CommandLineOptions>(parsed);
    if (options.measures)
        return qp::RunMeasures(*options.measures, options.periodMs, std::cout, std::cerr);
    if (options.trajectories)
        return qp::RunTrajectories(*options.trajectories, options.periodMs, options.normalizeSteps,
                                   std::cout, std::cerr);
    if (options.send) return qp::SendControlRequest(*options.control, *options.send, std::cout, std::cerr);
    if (options.exportBids) {
        const qp::BidsExportOptions bids{*options.exportBids, options.periodMs, *options.bidsDir,
                                         *options.subject,    *options.task,    options.session,
                                         options.recording,   options.firstRun, options.force};
        return qp::RunBidsExport(bids, std::cout, std::cerr);
    }
    if (options.replay) return RunReplay(options, argc, argv);
    if (options.validate)
        return qp::RunValidateCommand(options.Period(), options.durationLines, options.realtime, std::cout, std::cerr);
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
