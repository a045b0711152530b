#include "platform/internal/xmlnesting.h"

namespace zplat {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where `tag` starts in the text at `at`, or the text's end.
size_t After(std::string_view text, size_t at, std::string_view tag) {
    const size_t found = text.find(tag, at);
    return found == std::string_view::npos ? text.size() : found + tag.size();
}

// Reads a start tag from just after its '<'. Returns the position after it and whether it opens a
// level (false for an empty element "<a/>" or a tag cut off by the end of the text).
size_t ReadStartTag(std::string_view text, size_t i, bool& opens) {
    opens = false;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') {
        ++i;
    }
    while (i < text.size()) {
        const char c = text[i];
        if (IsSpace(c)) {
            ++i;
        } else if (c == '>') {
            opens = true;
            return i + 1;
        } else if (c == '/') {
            return i + 1;
        } else {
            // An attribute: name, '=', and a quoted value or one that runs to a space, '/' or '>'.
            while (i < text.size() && !IsSpace(text[i]) && text[i] != '=' && text[i] != '/' &&
                   text[i] != '>') {
                ++i;
            }
            while (i < text.size() && IsSpace(text[i])) {
                ++i;
            }
            if (i < text.size() && text[i] == '=') {
                ++i;
                while (i < text.size() && IsSpace(text[i])) {
                    ++i;
                }
                if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
                    i = After(text, i + 1, std::string_view(&text[i], 1));
                } else {
                    while (i < text.size() && !IsSpace(text[i]) && text[i] != '/' && text[i] != '>') {
                        ++i;
                    }
                }
            }
        }
    }
    return i;
}

}  // namespace

bool XmlNestingWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("</")) {
            depth = depth > 0 ? depth - 1 : 0;
            i = After(text, i, ">");
        } else if (rest.starts_with("<!--")) {
            i = After(text, i, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i = After(text, i, "]]>");
        } else if (rest.starts_with("<!") || rest.starts_with("<?")) {
            i = After(text, i, ">");
        } else {
            bool opens = false;
            i = ReadStartTag(text, i + 1, opens);
            if (opens && ++depth > limit) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace zplat
