// The text property format: a readable dump of an object tree, one line per
// value, nested blocks for objects and lists of objects.
//
//     <[file][][]
//         <[qxxglmesh][][]
//             <[list_vector3_float32][point_list][(0 0 0) (1 0 0.5) ]>
//             <[list_qxxface][face_list][]
//                 <[qxxface][element][0]
//                     <[array_uint32][face][0 1 2 ]>
//                 >
//             >
//         >
//     >
//
// Nothing is quoted or escaped, so the format is for reading by people.
#pragma once
#include "foundation/qxstring.h"
#include "reflection/qxpropertywriter.h"
#include "reflection/qxtextout.h"
#include "reflection/qxtypeinfo.h"

// The whole text of root, replacing out's content.
void qxpropertiestext(qxstring& out, qxtyped_pointer root);

// The same text as UTF-8 through out, piece by piece, so that only out's
// buffer is held; the caller ends it with out.finish().
void qxpropertiestext(qxtextout& out, qxtyped_pointer root);

// Builds the text in memory and writes it to path as UTF-8. The writer
// context is not used by this format. True when the file was written whole.
bool qxwritepropertiestext(qxpropertywriter& writer, const qxstring& path, qxtyped_pointer root);
