// The log sources of the converter's messages. Every converter file logs
// under one of these names, so a line's source is decided here alone.
#pragma once
#include "foundation/qxhash.h"

// The program's own messages: banner, reading, channels, geometries, files.
inline constexpr qxhashedtext convertersource = qxht("gurdo_mqo_to_zmd");

// The remarks of the patch builder on a patch's vertex format.
inline constexpr qxhashedtext exportersource = qxht("gurdo-exporter");
