// JSON text for the reports of gurdo_zmd: strings that are valid UTF-8
// JSON whatever bytes they are made from, and the head every document
// starts with.
#pragma once
#include <string>

// Whether bytes are UTF-8: well formed, shortest form, no surrogates.
bool zmd_isutf8(const std::string& bytes);

// A JSON string of bytes: UTF-8 goes through as it is, quotes, backslashes
// and control characters are escaped, and a byte that is no part of UTF-8
// becomes \u00XX of its value (so a Latin-1 name reads as meant).
std::string zmd_jsonstring(const std::string& bytes);

// `"key": "text"`, followed by `, "key_bytes": "HEX"`, the exact bytes in
// hex, when they are not UTF-8 and the string alone would not give them back.
std::string zmd_jsonname(const char* key, const std::string& bytes);

// `"tool": "gurdo_zmd", "version": "...", "schema": 1`.
std::string zmd_jsonhead();
