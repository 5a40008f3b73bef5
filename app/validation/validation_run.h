// The validation's run (--validate): the tool records into a temporary file
// while a thread of its own moves the pointer along the known path
// (validation.h), one move per period, half a period before each deadline;
// then every line of the file is checked and the report printed.
//
//   1. the pointer's place is noted, and the pointer sent to move 0; when it
//      does not get there (a server that ignores synthesised input, such as
//      XWayland under some compositors), the run ends with exit status 2
//   2. a recording of `lines` lines starts through the recorder, as any
//      recording does (its own sampling thread, writer and sidecar), into a
//      file of a folder made for it; the client origin is the one that
//      puts the grid in the middle of the screen
//   3. the mover thread makes moves 1 .. lines - 1 at their times, each
//      confirmed by a round trip and timestamped on the sampling clock
//   4. once the recording has ended: the pointer is put back, the file read
//      back through the reader, the lines checked, the folder removed
//
// Exit status: 0 every line passed; 1 a line failed, or the recording or
// its file did (told on `err`); 2 the pointer could not be moved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/backend/pointer_mover.h"
#include "platform/backend/sampling_source.h"
#include "platform/base/types.h"

namespace qp {

// What the validation works with: the recorder's sampling source, a source
// whose clock and waits the mover thread uses (the same clock), the mover.
struct ValidationDevices {
    std::unique_ptr<backend::SamplingSource> sampling;
    std::unique_ptr<backend::SamplingSource> moverClock;
    std::unique_ptr<backend::PointerMover> mover;
};

struct ValidationSetup {
    int periodMs = 1;
    std::int64_t lines = 10000;
    SIZE screen{};        // in the pixels the sources and the mover use
    std::string folder;   // where the temporary folder is made
    bool realtime = true; // the sampling thread asks for real-time scheduling, as recordings do
    // Asked while recording: true ends the run early (a quit signal).
    std::function<bool()> interrupted;
};

int RunValidation(ValidationDevices devices, const ValidationSetup& setup, std::ostream& out, std::ostream& err);

// --validate on the display: the backend's sources and mover, the temporary
// folder under $TMPDIR (or /tmp); `realtime` false: --no-realtime.
int RunValidateCommand(int periodMs, std::int64_t lines, bool realtime, std::ostream& out, std::ostream& err);

}  // namespace qp
