/*
 * Gives the binding's registered properties their values. Each read that finds a texture attached
 * refreshes the stored copy first, so a value set meanwhile lasts only until the next read; the
 * setters change the binding, not the texture. A channel goes out as its short name and comes back
 * in by a table lookup that copies the whole row.
 */
#include "scene/qxtexturebinding.h"

#include "foundation/qxlog.h"
#include "reflection/qxtyperegistration.h"

qxtexturechannel qx_qxtexture_index_pair::uninitializedchannel() {
    // Row 0 under a short name that no row has, so no lookup ever yields it.
    qxtexturechannel c = qxtexturechannel_make(qxtexturechannel_0);
    // Index, long name, kind and group stay those of row 0, so only the short name and its hash
    // tell this value from channel "0".
    c.shortnamehash = qxhashof("uninitialized");
    c.shortname = qxstring("uninitialized");
    return c;
}

qxstring qx_qxtexture_index_pair::getchannel() { return channel.shortname; }

void qx_qxtexture_index_pair::setchannel(const qxstring& shortname) {
    if (const qxtexturechannel* row = qxtexturechannel_find(shortname)) {
        channel = *row;
        return;
    }
    qxlogerror(qxht("qxxgl"), qxht("(index name '%s' not supported.  texture='%s')\n"), shortname, name);
}

qxstring qx_qxtexture_index_pair::getname() {
    if (!texture.empty()) name = texture.name();
    return name;
}

bool qx_qxtexture_index_pair::getrepeat_s() {
    // Wrap mode 0 reads as true, every other mode as false.
    if (!texture.empty()) repeat_s = texture.wrap_s() == 0;
    return repeat_s;
}

bool qx_qxtexture_index_pair::getrepeat_t() {
    if (!texture.empty()) repeat_t = texture.wrap_t() == 0;
    return repeat_t;
}

float qx_qxtexture_index_pair::getuvscaling() {
    if (!texture.empty()) uvscaling = texture.uvscaling();
    return uvscaling;
}

template <>
const qxtypeinfo* qxtypeof<qx_qxtexture_index_pair>() {
    using T = qx_qxtexture_index_pair;
    static const qxtypedescriptor<T> type(qxht("qx_qxtexture_index_pair"), [](auto& r) {
        r.getset(qxht("channel"), &T::getchannel, &T::setchannel);
        r.getset(qxht("name"), &T::getname, &T::setname);
        r.getset(qxht("repeat_s"), &T::getrepeat_s, &T::setrepeat_s);
        r.getset(qxht("repeat_t"), &T::getrepeat_t, &T::setrepeat_t);
        r.getset(qxht("uvscaling"), &T::getuvscaling, &T::setuvscaling);
    });
    return &type;
}
