// The shared data folder (MQO models and codec vectors), as the build was
// told by its QX_SHARED_DIR setting.
#pragma once
#include <filesystem>

namespace qxtest {

std::filesystem::path shareddir();

// The shared folder of real MQO models.
std::filesystem::path mqocorpusdir();

}  // namespace qxtest
