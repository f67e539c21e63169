/*
 * Appends one fixed placeholder text to either kind of sink.
 */
#include "reflection/qxpropertykinds.h"

void qxappendnoconversion(qxstring& out) { out.appendascii("no conversion defined"); }
void qxappendnoconversion(qxtextout& out) { out.appendascii("no conversion defined"); }
