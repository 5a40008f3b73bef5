// A move of the recording window's client area during a recording: from
// file line `line` on (1-based, counting every line of the file), the lines
// were mapped with the client area at `clientOrigin` (device pixels of the
// screen). The sampler finds them, the sidecar lists them, the analyses use
// them to give positions on the screen.
#pragma once

#include <array>
#include <cstdint>

namespace qp {

struct WindowMove {
    std::int64_t line = 0;
    std::array<int, 2> clientOrigin{};
    bool operator==(const WindowMove&) const = default;
};

}  // namespace qp
