// The run-time binding of one texture to one channel of a material. Its
// registered members are get/set members: while a texture is attached the
// getters read through to it and keep what they read, so the binding still
// reports the last values after the texture is gone.
#pragma once
#include "foundation/qxstring.h"
#include "reflection/qxtypeinfo.h"
#include "scene/qxtexturechannels.h"
#include "scene/qxtexturehandle.h"

struct qx_qxtexture_index_pair {
    qxtexturehandle texture;
    qxtexturechannel channel = uninitializedchannel();
    qxstring name;
    bool repeat_s = false;
    bool repeat_t = false;
    float uvscaling = 1.0f;

    // Not a row of the table: row 0 with the short name "uninitialized".
    static qxtexturechannel uninitializedchannel();

    qxstring getchannel();
    // Looks the short name up in the channel table; an unknown name is
    // logged and leaves the channel as it was.
    void setchannel(const qxstring& shortname);

    qxstring getname();
    void setname(const qxstring& value) { name = value; }
    bool getrepeat_s();
    void setrepeat_s(const bool& value) { repeat_s = value; }
    bool getrepeat_t();
    void setrepeat_t(const bool& value) { repeat_t = value; }
    float getuvscaling();
    void setuvscaling(const float& value) { uvscaling = value; }
};

template <>
const qxtypeinfo* qxtypeof<qx_qxtexture_index_pair>();
