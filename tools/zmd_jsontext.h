// Text for the JSON documents gurdo_zmd writes: names as UTF-8 string
// literals and numbers that read back as the values written.
#pragma once
#include <string>

#include "tools/zmd_json.h"

// A stored name's bytes as UTF-8: the bytes themselves when they already
// are valid UTF-8, else each byte taken as its Latin-1 character.
std::string zmd_utf8name(const std::string& bytes);

// zmd_jsonstring (tools/zmd_json.h) makes the JSON string literal of it.

// A float as the shortest decimal that reads back as the same float.
std::string zmd_jsonfloat(float value);
