// A scene file written again in another mode or with a key, so the tests
// of the reader and of gurdo_zmd get every kind of file from one converted
// model.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "reflection/qxproperties.h"
#include "reflection/qxreadproperties.h"
#include "scene/qxxglexport.h"

namespace gurdotest {

inline void rewritescene(const std::string& from, const std::string& to, uint32_t mode, const char* key) {
    qxxglscene_impexp scene;
    ASSERT_EQ(qxreadproperties(qxstring(from.c_str()), {qxtypeof<qxxglscene_impexp>(), &scene}, qxstring()),
              qxreadstatus::ok);
    qxpropertywriter writer;
    ASSERT_TRUE(
        qxwriteproperties(writer, qxstring(to.c_str()), {qxtypeof<qxxglscene_impexp>(), &scene}, mode, qxstring(key)));
}

}  // namespace gurdotest
