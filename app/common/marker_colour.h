// The colours of the round target markers: chosen with the colour buttons,
// drawn on the grid, written to the sidecar by name and read back from it.
#pragma once

#include <string_view>

namespace qp {

// White until a colour button is pressed.
enum class MarkerColour { White, Red, Green, Blue };

// The sidecar's name of a colour: "white", "red", "green", "blue".
constexpr const char* MarkerColourName(MarkerColour colour) {
    switch (colour) {
    case MarkerColour::Red: return "red";
    case MarkerColour::Green: return "green";
    case MarkerColour::Blue: return "blue";
    case MarkerColour::White: break;
    }
    return "white";
}

// The colour a sidecar's name stands for; white for any other text.
constexpr MarkerColour MarkerColourNamed(std::string_view name) {
    for (MarkerColour c : {MarkerColour::Red, MarkerColour::Green, MarkerColour::Blue})
        if (name == MarkerColourName(c)) return c;
    return MarkerColour::White;
}

}  // namespace qp
