#include "app/common/one_line.h"

namespace qp {

std::string OneLine(std::string_view text) {
    std::string line;
    for (char c : text) {
        if (c != '\n') line += c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    return line;
}

}  // namespace qp
