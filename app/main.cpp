#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/command_line.h"

// The one application object; AfxWinMain runs its InitInstance.
CquillPath1_v1App theApp;

namespace {

std::string CurrentDirectory() {
    std::string dir(4096, '\0');
    while (!getcwd(dir.data(), dir.size())) {
        if (errno != ERANGE) return "/";  // gone or unreadable: names stay rooted
        dir.resize(dir.size() * 2);
    }
    dir.resize(dir.find('\0'));
    return dir;
}

// TODO(measures): the measures module provides RunMeasures(file, period, out,
// err); until it is on main, --measures says it is not there and ends.
int RunMeasuresPending(const CommandLineOptions& options) {
    std::fprintf(stderr, "quillPath1_v1: --measures is not available in this build\n");
    return 1;
}

// TODO(replay): the replay and its snapshot are wired here when they land.
int RunReplayPending(const CommandLineOptions& options) {
    std::fprintf(stderr, "quillPath1_v1: --replay is not available in this build\n");
    return 1;
}

}  // namespace

// The command line is read first: help, version and every mistake in it are
// answered without a display; the measures need none either.
int main(int argc, char** argv) {
    const CommandLineResult parsed = ParseCommandLine(argc, argv, CurrentDirectory());
    if (const auto* outcome = std::get_if<CommandLineOutcome>(&parsed)) {
        std::fputs(outcome->out.c_str(), stdout);
        std::fputs(outcome->err.c_str(), stderr);
        return outcome->exitCode;
    }
    const CommandLineOptions& options = std::get<CommandLineOptions>(parsed);
    if (options.measures) return RunMeasuresPending(options);
    if (options.replay) return RunReplayPending(options);
    theApp.SetOptions(options);
    return AfxWinMain(argc, argv);
}
