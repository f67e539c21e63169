// Text for the JSON documents gurdo_zmd writes: names as UTF-8 string
// literals and numbers that read back as the values written.
#pragma once
#include <string>

// A stored name's bytes as UTF-8: the bytes themselves when they already
// are valid UTF-8, else each byte taken as its Latin-1 character.
std::string zmd_utf8name(const std::string& bytes);

// The UTF-8 text as a JSON string literal, quotes included.
std::string zmd_jsonstring(const std::string& utf8);

// A float as the shortest decimal that reads back as the same float.
std::string zmd_jsonfloat(float value);
