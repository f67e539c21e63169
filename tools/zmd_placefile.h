// The files gurdo_zmd writes (reports, previews, dumps, the batch's
// outputs) go in as the converter's own outputs do: staged beside the
// target and renamed over it, so a reader never sees half a file, a
// device, FIFO or folder of that name is refused rather than written into,
// and a replaced file keeps its mode.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/qxfile.h"

// Replaces the file at path (UTF-8) with the bytes. links says whether a
// symbolic link of that name is written through (a name the user typed) or
// refused (a name the program made up). False with why in reason.
bool zmd_placefile(const std::string& path, const void* bytes, uint64_t n, qxlinks links, std::string& reason);

// Why a file at path could not be staged or placed: what is there instead
// of a writable regular file, or the system's word for the failure.
std::string zmd_placefailure(const std::string& path, qxlinks links, int error);
