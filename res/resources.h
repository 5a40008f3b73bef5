// The tool's resources (dialog templates, strings, the icon and the grid
// bitmap) as a table in the window system's format, built into the program.
#pragma once

#include "platform/win/resource_table.h"

namespace res {

// The table the application installs with win::UseResources.
const win::ResourceTable& Table();

}  // namespace res
