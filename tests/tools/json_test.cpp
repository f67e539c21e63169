// JSON strings from any bytes: what is UTF-8 goes through, what is not is
// escaped byte by byte, and the exact bytes come along in hex.
#include <gtest/gtest.h>

#include <string>

#include "tools/zmd_json.h"

TEST(JsonText, EveryByteStringGivesValidJson) {
    const struct {
        std::string bytes;
        bool utf8;
        const char* json;
    } cases[] = {
        {"car.zmd", true, "\"car.zmd\""},
        {"a\"b\\c", true, "\"a\\\"b\\\\c\""},
        {"tab\there\nline\x01\x7f", true, "\"tab\\u0009here\\u000aline\\u0001\\u007f\""},
        {"caf\xc3\xa9", true, "\"caf\xc3\xa9\""},                         // two bytes
        {"\xe6\x9c\xa8.mqo", true, "\"\xe6\x9c\xa8.mqo\""},               // three
        {"\xf0\x9f\x8c\xb2", true, "\"\xf0\x9f\x8c\xb2\""},               // four
        {"caf\xe9", false, "\"caf\\u00e9\""},                             // Latin-1
        {"\x83\x65\x83\x4c", false, "\"\\u0083e\\u0083L\""},              // Shift-JIS
        {"\xc0\xaf", false, "\"\\u00c0\\u00af\""},                        // overlong '/'
        {"\xe0\x80\xaf", false, "\"\\u00e0\\u0080\\u00af\""},             // overlong, three bytes
        {"\xed\xa0\x80", false, "\"\\u00ed\\u00a0\\u0080\""},             // a surrogate
        {"\xf4\x90\x80\x80", false, "\"\\u00f4\\u0090\\u0080\\u0080\""},  // past U+10FFFF
        {"\xf5\x80", false, "\"\\u00f5\\u0080\""},
        {"\xe2\x82", false, "\"\\u00e2\\u0082\""},  // cut short
        {"\xe2\x82x", false, "\"\\u00e2\\u0082x\""},
        {std::string("nul\0!", 5), true, "\"nul\\u0000!\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(zmd_isutf8(c.bytes), c.utf8);
        EXPECT_EQ(zmd_jsonstring(c.bytes), c.json);
    }
}

TEST(JsonText, NamesCarryTheirBytesWhenTheyAreNotUtf8) {
    EXPECT_EQ(zmd_jsonname("path", "m/\xc3\xa9.zmd"), "\"path\": \"m/\xc3\xa9.zmd\"");
    EXPECT_EQ(zmd_jsonname("path", "\xff-\x01"), "\"path\": \"\\u00ff-\\u0001\", \"path_bytes\": \"ff2d01\"");
    EXPECT_EQ(zmd_jsonhead().rfind("\"tool\": \"gurdo_zmd\", \"version\": \"", 0), 0u);
    EXPECT_NE(zmd_jsonhead().find("\"schema\": 1"), std::string::npos);
}
