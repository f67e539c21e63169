// The MQO reader. Only the opening step exists so far.
#include "converter/mqoconverter.h"

#include "foundation/qxfile.h"
#include "foundation/qxlog.h"

bool mqoconverter::convert(const qxstring& modelname, double /*scale*/) {
    const qxstring filename = qxstring::concat(modelname, qxstring(".mqo"));
    qxfile file;
    if (!file.open(filename, qxfilemode_read)) {
        qxlogerror(qxht("gurdo_mqo_to_zmd"), qxht("(mqo file '%s' not found)\n"), filename);
        return false;
    }
    file.close();
    return true;
}
