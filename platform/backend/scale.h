// The display's scale: how many device pixels the tool draws for each of its
// logical pixels, a whole number from 1 to 4. The first source that gives a
// valid value decides:
//
//   source        valid values                          meaning
//   QP_SCALE      a whole number 1..4                   the tool's own setting
//   GDK_SCALE     a whole number 1..4                   the desktop's scale for
//                                                       GTK programs (GNOME, Xfce)
//   Xft.dpi       a positive number (the root window's  dots per inch; /96, rounded
//                 resource database, as desktops and    half up, clamped to 1..4
//                 xrdb set it)
//   (none)                                              1
//
// An unset or empty variable is no source. A value that is set but not
// valid is passed over with one complaint (for stderr), and the next source
// decides.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace backend {

struct ScaleSources {
    std::optional<std::string> qpScale;   // QP_SCALE
    std::optional<std::string> gdkScale;  // GDK_SCALE
    std::optional<std::string> xftDpi;    // the Xft.dpi resource
};

// The scale, and a line for each source passed over as invalid.
int ChooseScale(const ScaleSources& sources, std::vector<std::string>& complaints);

// QP_SCALE and GDK_SCALE from the environment (Xft.dpi left empty).
ScaleSources ScaleSourcesFromEnvironment();

}  // namespace backend
