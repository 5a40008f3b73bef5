// The parts of the resource table, each defined in the file of its kind;
// for res/ itself (resources.cpp puts them together).
#pragma once

#include <span>

#include "platform/win/resource_table.h"

namespace res::parts {

std::span<const win::DialogTemplate> Dialogs();  // resources_dialogs.cpp
win::DialogUnits DialogUnits();                  // resources_dialogs.cpp
std::span<const win::StringResource> Strings();  // resources_strings.cpp
std::span<const win::ImageResource> Bitmaps();   // images.cpp
std::span<const win::ImageResource> Icons();     // images.cpp

}  // namespace res::parts
