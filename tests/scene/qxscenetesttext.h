// Small text helpers shared by the scene tests.
#pragma once
#include <string>

#include "foundation/qxstring.h"
#include "tests/support/logtext.h"

using qxtest::loggedsince;
using qxtest::logmark;
using qxtest::narrowed;

inline qxstring widened(const std::string& s) { return qxstring(s.c_str(), s.size()); }
