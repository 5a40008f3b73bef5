#include "scale.h"

#include <cmath>
#include <cstdlib>

namespace backend {

namespace {

constexpr int kMaxScale = 4;

// A whole number from 1 to kMaxScale, digits only.
std::optional<int> WholeScale(const std::string& text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kMaxScale) return std::nullopt;
    return value;
}

// A positive decimal number (digits with at most one point: no sign,
// exponent or words), read without the locale; /96 rounded half up.
std::optional<int> DpiScale(const std::string& text) {
    double dpi = 0, unit = 1;
    bool digit = false, point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
            if (point) dpi += (c - '0') * (unit /= 10);
            else dpi = dpi * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    if (!digit || !(dpi > 0) || !std::isfinite(dpi)) return std::nullopt;
    const double scale = std::floor(dpi / 96.0 + 0.5);
    return scale < 1 ? 1 : scale > kMaxScale ? kMaxScale : static_cast<int>(scale);
}

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

}  // namespace

int ChooseScale(const ScaleSources& sources, std::vector<std::string>& complaints) {
    struct Source {
        const char* name;
        const std::optional<std::string>& value;
        std::optional<int> (*parse)(const std::string&);
        const char* wants;
    };
    const Source order[] = {
        {"QP_SCALE", sources.qpScale, WholeScale, "a whole number from 1 to 4"},
        {"GDK_SCALE", sources.gdkScale, WholeScale, "a whole number from 1 to 4"},
        {"the X resource Xft.dpi", sources.xftDpi, DpiScale, "a positive number of dots per inch"},
    };
    for (const Source& s : order) {
        if (!s.value || s.value->empty()) continue;
        if (std::optional<int> scale = s.parse(*s.value)) return *scale;
        complaints.push_back(std::string(s.name) + " is \"" + *s.value + "\", not " + s.wants + "; ignored");
    }
    return 1;
}

ScaleSources ScaleSourcesFromEnvironment() {
    ScaleSources s;
    s.qpScale = Variable("QP_SCALE");
    s.gdkScale = Variable("GDK_SCALE");
    return s;
}

}  // namespace backend
