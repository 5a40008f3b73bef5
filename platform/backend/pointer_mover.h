// Moving the pointer as an input device would, for the validation
// (--validate): the display server takes each move as device input, so
// whatever reads the pointer afterwards sees it as it sees a mouse.
//
// One thread at a time uses a mover. Coordinates are device pixels of the
// screen, as a sampling source reads them (sampling_source.h).
//
// Made by Backend::CreatePointerMover: the SDL backend moves with the X
// server's XTest extension over a connection of its own, so the moves never
// queue behind the sampling thread's pointer queries or the interface's
// drawing.
#pragma once

#include "../base/types.h"

namespace backend {

class PointerMover {
public:
    virtual ~PointerMover() = default;

    // Where the pointer is now; false when the display cannot tell (gone).
    virtual bool Position(POINT& screen) = 0;
    // Sends the pointer to `screen` and waits for a round trip to the
    // display server, so the move has been taken when this returns; gives
    // where the pointer is then in `reached` (a server that ignores
    // synthesised input leaves it where it was). False when the display is
    // gone.
    virtual bool MoveTo(POINT screen, POINT& reached) = 0;
    // Whether another client holds the pointer grabbed now (a menu, a game,
    // a drag): moves made then may not take.
    virtual bool GrabbedByAnother() { return false; }
};

}  // namespace backend
