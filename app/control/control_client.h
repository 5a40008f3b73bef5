// The tool as a client of its own control channel (--control PATH --send
// JSON): one request, its reply on standard output, no display needed.
#pragma once

#include <ostream>
#include <string>

namespace qp {

// How long the client waits for a reply.
inline constexpr int kControlReplyTimeoutMs = 30000;

// Sends `request` to the tool listening at `path` and writes the reply and
// a line end to `out`. Returns the exit status: 0 when the reply says
// "ok": true; 1 when it says false, or when no reply came (nothing listens
// at `path`, the connection was closed, the time ran out), told on `err`.
int SendControlRequest(const std::string& path, const std::string& request, std::ostream& out, std::ostream& err,
                       int timeoutMs = kControlReplyTimeoutMs);

}  // namespace qp
