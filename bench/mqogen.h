// Generated MQO models for measuring the converter: a rolling height field
// of quads (two triangles each) with texture coordinates and a facet line,
// its columns striped over several materials, optionally cut into several
// objects.
#pragma once
#include <cstdint>
#include <string>

struct mqogenoptions {
    uint64_t triangles = 100000;
    uint32_t materials = 4;
    uint32_t objects = 1;
    float facetdegrees = 59.5f;
};

// The whole model as MQO text.
std::string mqogenerate(const mqogenoptions& options);

// Writes it to path; false when the file cannot be written.
bool mqogeneratefile(const std::string& path, const mqogenoptions& options);
