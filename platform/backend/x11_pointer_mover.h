// The SDL backend's pointer mover (x11_pointer_mover.cpp), private to
// platform/backend.
#pragma once

#include <memory>
#include <string>

#include "pointer_mover.h"

namespace backend::detail {

// A mover on a connection to the X server of its own. Null, with the reason
// in `error`, when no display can be opened or the server lacks XTest.
std::unique_ptr<PointerMover> CreateX11PointerMover(std::string& error);

}  // namespace backend::detail
