// Mouse buttons as recordings keep them: a mask of the logical buttons the
// desktop reports (after its own mapping: a left-handed desktop swaps left
// and right before we see them), and the changes of that mask.
//
//   bit  button   name
//   0    1        "left"
//   1    2        "middle"
//   2    3        "right"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qp {

inline constexpr int kButtonCount = 3;
inline constexpr unsigned kButtonsMask = (1u << kButtonCount) - 1;

// The name of button bit `bit` (0..2).
constexpr const char* ButtonName(int bit) {
    constexpr const char* kNames[kButtonCount] = {"left", "middle", "right"};
    return bit >= 0 && bit < kButtonCount ? kNames[bit] : "";
}

// The bit of a button's name; none for another name.
constexpr std::optional<int> ButtonBit(std::string_view name) {
    for (int bit = 0; bit < kButtonCount; ++bit)
        if (name == ButtonName(bit)) return bit;
    return std::nullopt;
}

// A button went down or up; `line` is the first file line written from the
// reading that first saw it (1-based, counting every line of the file).
struct ButtonChange {
    std::int64_t line = 0;
    int button = 0;  // its bit
    bool down = false;
    bool operator==(const ButtonChange&) const = default;
};

}  // namespace qp
