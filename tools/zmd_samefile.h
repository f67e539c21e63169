// Comparing and copying the batch's outputs in bounded pieces, so that what
// a running job holds does not grow with the size of the model's files.
#pragma once
#include <filesystem>

#include "foundation/qxfile.h"

// Whether both paths are regular files (not links) with the same bytes.
bool zmd_samefile(const std::filesystem::path& a, const std::filesystem::path& b);

// Stages a copy of the regular file from to be put at target on commit;
// links as qxstagedfiles::open takes them.
bool zmd_stagecopy(qxstagedfiles& staged, const std::filesystem::path& from, const std::filesystem::path& target,
                   qxlinks links = qxlinks::follow);
