// The export scene as the reader library hands it out: plain copies in
// standard types, names as the bytes stored, vertex data in floats.
#pragma once
#include "gurdo/zmd.h"
#include "scene/qxxglexport.h"

gurdo::zmd_scene zmd_plainscene(const qxxglscene_impexp& scene);
