#include <gtest/gtest.h>

#include <string>

#include "platform/internal/xmlnesting.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// `levels` elements, each inside the one before.
std::string Nested(size_t levels, const std::string& open = "<k name=\"x\">") {
    return Repeat(open, levels) + Repeat("</k>", levels);
}

TEST(XmlNesting, CountsWhatTheParserWouldNest) {
    const size_t limit = zplat::kXmlNestingLimit;
    struct Case {
        const char* name;
        std::string text;
        bool within;
    } cases[] = {
        {"empty", "", true},
        {"not xml", "plain text > with < marks", true},
        {"at the limit", Nested(limit), true},
        {"one past", Nested(limit + 1), false},
        {"hostile depth", Nested(60000, "<a>"), false},
        {"siblings", "<r>" + Repeat("<v name=\"a\" data=\"00\"/>", 5000) + "</r>", true},
        {"closed in turn", Repeat("<a><b></b></a>", 5000), true},
        {"quoted end marks", Nested(limit + 1, "<k name=\"/>\" other='>'>"), false},
        {"unquoted value", Nested(limit + 1, "<k name=x>"), false},
        {"spaced empty elements", Repeat("<k name = 'v' />", 5000), true},
        {"in comments", "<!--" + Nested(limit + 1, "<a>") + "-->", true},
        {"in CDATA", "<r><![CDATA[" + Repeat("<a>", limit + 1) + "]]></r>", true},
        {"after declaration", "<?xml version=\"1.0\"?><!DOCTYPE r>" + Nested(limit + 1, "<a>"), false},
        {"cut off", Repeat("<a>", limit) + "<a name=\"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zplat::XmlNestingWithin(c.text), c.within) << c.name;
    }
}

}  // namespace
