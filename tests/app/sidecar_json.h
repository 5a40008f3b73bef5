// A sidecar as it lands on disk, parsed with the tests' own JSON library, so
// that what the tool writes is checked apart from how it reads it back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/sidecar/sidecar_document.h"

// The sidecar beside `target`, parsed; null when there is none.
inline nlohmann::json SidecarOf(const std::string& target) {
    const std::string path = qp::SidecarPathFor(target);
    if (!std::filesystem::exists(path)) return nlohmann::json();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << path << " does not parse:\n" << text.str();
    return j;
}
