// The scene's part of the static start-up: each function is one step of the
// start-up table (scene/qxxglstartupsteps.cpp) and brings the scene's
// process-wide objects into being.
#pragma once

namespace qxxglstartup {
// The texture registry with its mutex, before any texture can be shared.
void textureregistry();
// Descriptors of the run-time scene types and of the two texture types.
void runtimetypes();
// Descriptors of the animation types: frame, bone, sequence, animation.
void animationtypes();
// Descriptors of the eight export scene types.
void exporttypes();
}  // namespace qxxglstartup
