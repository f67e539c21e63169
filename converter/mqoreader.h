// The MQO reader. It does not parse the MQO grammar: it looks for a few
// keywords anywhere in a line and reads the lines that follow them with
// fixed scan patterns (converter/mqoscan.h). It only reads: the caller pulls
// one event after the other, each material line as it is read and each
// object once its closing brace is read, until the end of the file.
#pragma once
#include <cstdint>
#include <memory>

#include "converter/mqoobject.h"
#include "converter/mqoscan.h"
#include "foundation/qxfile.h"
#include "foundation/qxstring.h"

enum mqoeventkind : uint32_t {
    mqoevent_end = 0,   // the file is read, closed, and an object left open dropped
    mqoevent_material,  // one line of a "Material" chunk, already logged
    mqoevent_object,    // an object whose closing brace was read
};

struct mqoevent {
    mqoeventkind kind = mqoevent_end;
    mqomaterialline material;           // mqoevent_material
    std::unique_ptr<mqoobject> object;  // mqoevent_object
};

struct mqoreader {
    qxfile file;
    double scale = 1.0;
    std::unique_ptr<mqoobject> object;  // the open object, if any
    // Face lines that leave out their indices keep those of the line before,
    // across chunks and objects; -1 before the first face line.
    mqofaceline face;
    // The material chunk being delivered: its line count and the lines taken.
    int32_t materialcount = 0;
    int32_t materialtaken = 0;
    // Faces of three or four corners read in the whole file, kept or not:
    // whether the model had any geometry to lose.
    uint64_t facesread = 0;
    // For a progress display: the file's size (0 when nobody listens) and
    // the lines read since the last report.
    int64_t filesize = 0;
    uint32_t linessincereport = 0;
    // Pieces of a line longer than the file's line limit read so far.
    uint32_t linepieces = 0;
};

// Opens filename for reading; false when it cannot be opened (nothing is
// logged). scale applies to every vertex read.
bool mqoreaderopen(mqoreader& reader, const qxstring& filename, double scale);

// Reads on up to the next event. Once the end is delivered, every further
// call delivers it again.
mqoevent mqoreadnext(mqoreader& reader);
