// The key of encrypted files comes from a file, never from the command line,
// where every user of the machine can read it.
#pragma once
#include <string>

#include "foundation/qxstring.h"

// The file's text as the key: UTF-8 decoded to 16-bit units (a file that is
// not UTF-8 gives one unit per byte), one trailing line end dropped. False
// with a reason when the file cannot be read or holds no key.
bool zmd_readkeyfile(const char* path, qxstring& key, std::string& error);
