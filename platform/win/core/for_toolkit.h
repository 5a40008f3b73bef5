// What the toolkit inside platform/win (dialogs, data exchange, controls,
// menus, message boxes, the save dialog) and the window system's white-box
// tests use of the window core: the window records, the tree and its
// geometry, modal loops, focus and activation. The tool itself includes the
// public headers of platform/win only.
#pragma once

#include "../window.h"
#include "dispatch.h"
#include "input.h"
#include "message_loop.h"
#include "paint.h"
#include "window_class.h"
#include "window_lifecycle.h"
#include "window_record.h"
#include "window_tree.h"
