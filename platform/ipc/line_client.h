// The other end of a line server (line_server.h): one line out, one line
// back, for a program that asks once and ends.
#pragma once

#include <string>
#include <string_view>

namespace ipc {

struct Exchange {
    enum class Outcome {
        Answered,     // `text` holds the line that came back, without "\n"
        NoListener,   // nothing listens at the path (or no such file)
        Closed,       // the server closed the connection without answering
        TimedOut,     // no answer within the time given
        Failed,       // anything else the system refused
    };
    Outcome outcome = Outcome::Failed;
    std::string text;     // the answer
    std::string message;  // what went wrong, naming the path
};

// Connects to the socket at `path`, sends `line` and a "\n", and waits up to
// `timeoutMs` for one line back.
Exchange ExchangeLine(const std::string& path, std::string_view line, int timeoutMs);

}  // namespace ipc
