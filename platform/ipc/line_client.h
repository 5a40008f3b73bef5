// The other end of a line server (line_server.h): one line out, one line
// back, for a program that asks once and ends.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace ipc {

struct Exchange {
    enum class Outcome {
        Answered,     // `text` holds the line that came back, without "\n"
        NoListener,   // nothing listens at the path (or no such file)
        Closed,       // the server closed the connection without answering
        TimedOut,     // no answer within the time given
        Impostor,     // the socket's owner failed the peer check: nothing sent
        Failed,       // anything else the system refused
    };
    Outcome outcome = Outcome::Failed;
    std::string text;     // the answer
    std::string message;  // what went wrong, naming the path
};

// Connects to the socket at `path`, checks who listens there (SO_PEERCRED:
// `acceptPeer` of the listener's uid; null: the process's own uid or root),
// sends `line` and a "\n", and waits up to `timeoutMs` for one line back.
// A socket in a shared folder may have been made by anyone: a request, and
// the reply taken for the tool's, go only to a listener the check passes.
Exchange ExchangeLine(const std::string& path, std::string_view line, int timeoutMs,
                      const std::function<bool(uid_t)>& acceptPeer = {});

}  // namespace ipc
