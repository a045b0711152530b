#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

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

// How deeply TinyXML itself nests the elements it reads from `text` (the tree keeps what was read
// before an error too).
size_t ParsedDepth(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str());
    size_t deepest = 0;
    std::vector<std::pair<const TiXmlElement*, size_t>> pending;
    for (const TiXmlElement* e = document.FirstChildElement(); e; e = e->NextSiblingElement()) {
        pending.emplace_back(e, 1);
    }
    while (!pending.empty()) {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
            pending.emplace_back(e, depth + 1);
        }
    }
    return deepest;
}

TEST(XmlNesting, ReadsTagsAsTheParserDoes) {
    // Small enough for TinyXML to read every case here without harm.
    constexpr size_t kLimit = 8;
    const std::string deep = Repeat("<a>", 2 * kLimit);
    const std::string swallowed = Repeat("<a>\xE4</a>", 2 * kLimit);
    struct Case {
        const char* name;
        std::string text;
        bool within;
    } cases[] = {
        {"empty", "", true},
        {"not xml", "plain text > with < marks", true},
        {"at the limit", Nested(kLimit), true},
        {"one past", Nested(kLimit + 1), false},
        {"siblings", "<r>" + Repeat("<v name=\"a\" data=\"00\"/>", 50) + "</r>", true},
        {"closed in turn", Repeat("<a><b></b></a>", 50), true},
        {"quoted end marks", Nested(kLimit + 1, "<k name=\"/>\" other='>'>"), false},
        {"unquoted value", Nested(kLimit + 1, "<k name=x>"), false},
        {"spaced empty elements", Repeat("<k name = 'v' />", 50), true},
        {"in comments", "<!--" + Nested(kLimit + 1, "<a>") + "-->", true},
        {"in CDATA", "<r><![CDATA[" + deep + "]]></r>", true},
        {"after declaration", "<?xml version=\"1.0\"?><!DOCTYPE r>" + Nested(kLimit + 1, "<a>"), false},
        // A '<' without a letter after it is an unknown node that ends at the first '>'.
        {"unknown node with a quoted value", "<0 x=\"" + deep + "\">", false},
        {"unknown node after a space", "< x=\"" + deep + "\">", false},
        {"unknown node holding a comment start", "<0/<!-- >" + deep, false},
        // In UTF-8 a lead byte takes the "</" after it as part of its character.
        {"lead bytes after a byte-order mark", "\xEF\xBB\xBF" + swallowed, false},
        {"lead bytes after a declaration", "<?xml version=\"1.0\"?>" + swallowed, false},
        {"lead bytes in a declared legacy encoding", "<?xml version=\"1.0\" encoding=\"GBK\"?>" + swallowed,
         true},
        {"lead bytes without a declaration", swallowed, true},
        {"numeric entity over markup", "<r>&#x" + deep + "x1;</r>", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zplat::XmlNestingWithin(c.text, kLimit), c.within) << c.name;
        EXPECT_EQ(ParsedDepth(c.text) <= kLimit, c.within) << c.name << ": the parser reads it otherwise";
    }
}

TEST(XmlNesting, RefusesWhatTheParserMustNotRead) {
    const size_t limit = zplat::kXmlNestingLimit;
    struct Case {
        const char* name;
        std::string text;
        bool within;
    } cases[] = {
        {"at the limit", Nested(limit), true},
        {"one past", Nested(limit + 1), false},
        {"hostile depth", Nested(60000, "<a>"), false},
        {"cut off", Repeat("<a>", limit) + "<a name=\"", true},
        {"hostile unknown node", "<0 x=\"" + Repeat("<a>", 60000) + "\">", false},
        {"hostile lead bytes", "\xEF\xBB\xBF" + Repeat("<a>\xE4</a>", 60000), false},
        // The parser would step past the end of the text after a lead byte.
        {"lead byte at the end", "\xEF\xBB\xBF<a>x\xE4", false},
        {"lead byte at the end of a value", "\xEF\xBB\xBF<a b=\"\xF0", false},
        {"legacy byte at the end", "<a>x\xE4", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zplat::XmlNestingWithin(c.text), c.within) << c.name;
    }
}

}  // namespace
