// Every test of this program sees the tool's resource table installed, as the
// program has it from the start.
#include <gtest/gtest.h>

#include "res/resources.h"

namespace {

class ToolResources : public ::testing::Environment {
public:
    void SetUp() override { win::UseResources(&res::Table()); }
};

[[maybe_unused]] const ::testing::Environment* const kInstalled =
    ::testing::AddGlobalTestEnvironment(new ToolResources);

}  // namespace
