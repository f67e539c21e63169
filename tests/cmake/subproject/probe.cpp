// A program of the outer project that uses the converter's headers and
// libraries through the targets alone.
#include "converter/mqoconverter.h"
#include "foundation/qxstring.h"

int main() {
    const qxstring name("probe");
    return name.length() == 5 ? 0 : 1;
}
