#include "platform/internal/xmlnesting.h"

#include <cctype>
#include <string>
#include <vector>

namespace zplat {
namespace {

// A position where TinyXML would hold a null pointer: the parse has given up.
constexpr size_t kStop = std::string_view::npos;

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\n' || c == '\r';
}

// TinyXML takes every byte above ASCII for a letter.
bool IsNameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || std::isalpha(u) != 0;
}

bool IsNamePart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 127 || std::isalnum(u) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}

// The bytes a UTF-8 lead byte claims; 1 for ASCII and for bytes that lead nothing.
size_t Utf8Length(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0xC2 && u <= 0xDF ? 2 : u >= 0xE0 && u <= 0xEF ? 3 : u >= 0xF0 && u <= 0xF4 ? 4 : 1;
}

bool SameLetters(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Follows TinyXML's own reading of a document step by step (Parse, Identify, ReadValue, ReadText,
// GetChar and the node kinds), but with a stack of open elements instead of its recursion. Where
// the parser gives up, the walk stops as well; only a repeated attribute name, which also stops the
// parser, is read on, and that can only find more depth, never less.
class NestingWalk {
public:
    NestingWalk(std::string_view text, size_t limit)
        : m_text(text.substr(0, text.find('\0'))), m_limit(limit) {}

    bool Within() {
        if (m_text.empty()) {
            return true;
        }
        m_utf8 = m_text.starts_with("\xEF\xBB\xBF");
        bool decided = m_utf8;
        size_t p = SkipSpace(0);
        while (Live(p)) {
            if (!m_open.empty() && At(p) != '<') {
                p = Text(p);
            } else if (!m_open.empty() && Starts(p, "</")) {
                p = EndTag(p);
            } else if (At(p) != '<') {
                break;  // text outside the root ends the parse
            } else if (Starts(p, "<?xml", true)) {
                // The first declaration of the top level names the encoding, unless a mark did.
                std::string encoding;
                const bool names = m_open.empty() && !decided;
                p = Declaration(p, names ? &encoding : nullptr);
                if (names) {
                    const std::string_view name(encoding.c_str());
                    m_utf8 = name.empty() || SameLetters(name, "UTF-8") || SameLetters(name, "UTF8");
                    decided = true;
                }
            } else if (Starts(p, "<!--")) {
                p = After(p + 4, "-->");
            } else if (Starts(p, "<![CDATA[")) {
                p = After(p + 9, "]]>");
                p = Live(p) ? p : kStop;
            } else if (IsNameStart(At(p + 1)) || At(p + 1) == '_') {
                bool opens = false;
                p = StartTag(p, opens);
                if (opens && m_open.size() > m_limit) {
                    return false;
                }
            } else {
                p = After(p + 1, ">");  // anything else is an unknown node up to the first '>'
            }
            p = SkipSpace(p);
        }
        return !m_overrun;
    }

private:
    bool Live(size_t p) const { return p < m_text.size(); }

    // The byte at `p`; the terminating zero at and past the end.
    char At(size_t p) const { return Live(p) ? m_text[p] : '\0'; }

    char Lower(char c) const {
        const auto u = static_cast<unsigned char>(c);
        return static_cast<char>(m_utf8 && u >= 128 ? u : std::tolower(u));
    }

    bool Starts(size_t p, std::string_view tag, bool anyCase = false) const {
        if (!Live(p) || m_text.size() - p < tag.size()) {
            return false;
        }
        for (size_t i = 0; i < tag.size(); ++i) {
            const char c = m_text[p + i];
            if (anyCase ? Lower(c) != Lower(tag[i]) : c != tag[i]) {
                return false;
            }
        }
        return true;
    }

    // Past the first `tag` from `p`, or the end of the text.
    size_t After(size_t p, std::string_view tag) const {
        const size_t found = m_text.find(tag, p);
        return found == std::string_view::npos ? m_text.size() : found + tag.size();
    }

    // White space; in UTF-8 also the byte-order mark and the two non-characters TinyXML skips.
    size_t SkipSpace(size_t p) const {
        if (!Live(p)) {
            return kStop;
        }
        while (Live(p)) {
            if (m_utf8 &&
                (Starts(p, "\xEF\xBB\xBF") || Starts(p, "\xEF\xBF\xBE") || Starts(p, "\xEF\xBF\xBF"))) {
                p += 3;
            } else if (IsSpace(m_text[p])) {
                ++p;
            } else {
                break;
            }
        }
        return p;
    }

    size_t ReadName(size_t p) const {
        if (!Live(p) || !(IsNameStart(m_text[p]) || m_text[p] == '_')) {
            return kStop;
        }
        while (Live(p) && IsNamePart(m_text[p])) {
            ++p;
        }
        return p;
    }

    // An entity from its '&'. Numeric ones run to the next ';' and are checked backwards from it,
    // so they may step over markup; an unknown one is the '&' alone, and adds nothing to the value.
    size_t Entity(size_t p, std::string* value) const {
        static constexpr struct {
            std::string_view text;
            char c;
        } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        if (At(p + 1) == '#' && At(p + 2) != '\0') {
            const bool hex = At(p + 2) == 'x';
            if (hex && At(p + 3) == '\0') {
                return kStop;
            }
            const size_t end = m_text.find(';', p + (hex ? 3 : 2));
            if (end == std::string_view::npos) {
                return kStop;
            }
            uint32_t code = 0;
            uint32_t scale = 1;
            for (size_t q = end - 1; m_text[q] != (hex ? 'x' : '#'); --q) {
                const auto c = static_cast<unsigned char>(m_text[q]);
                if (!(hex ? std::isxdigit(c) : std::isdigit(c))) {
                    return kStop;
                }
                code += scale * static_cast<uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
                scale *= hex ? 16 : 10;
            }
            // A value is only wanted before the encoding is known, where a code gives one byte.
            if (value != nullptr) {
                value->push_back(static_cast<char>(code));
            }
            return end + 1;
        }
        for (const auto& named : kNamed) {
            if (Starts(p, named.text)) {
                if (value != nullptr) {
                    value->push_back(named.c);
                }
                return p + named.text.size();
            }
        }
        return p + 1;
    }

    // One character of text. In UTF-8 a lead byte takes the bytes it claims whatever they are:
    // "</" after it is text. Claiming bytes past the end would make the parser read past the text.
    size_t Char(size_t p, std::string* value) {
        const size_t length = m_utf8 ? Utf8Length(m_text[p]) : 1;
        if (length == 1 && m_text[p] == '&') {
            return Entity(p, value);
        }
        if (p + length > m_text.size()) {
            m_overrun = true;
            return kStop;
        }
        if (value != nullptr) {
            value->append(m_text.substr(p, length));
        }
        return p + length;
    }

    // Text up to and past `end`, which must not be the last thing in the text.
    size_t ReadText(size_t p, std::string_view end, bool condense, std::string* value) {
        if (condense) {
            p = SkipSpace(p);
        }
        while (Live(p) && !Starts(p, end)) {
            p = condense && IsSpace(m_text[p]) ? p + 1 : Char(p, value);
        }
        if (Live(p)) {
            p += end.size();
        }
        return Live(p) ? p : kStop;
    }

    // Element text, up to the '<' that follows it.
    size_t Text(size_t p) {
        p = ReadText(p, "<", true, nullptr);
        return Live(p) ? p - 1 : kStop;
    }

    size_t Attribute(size_t p, std::string* value) {
        p = ReadName(SkipSpace(p));
        p = SkipSpace(p);
        if (!Live(p) || m_text[p] != '=') {
            return kStop;
        }
        p = SkipSpace(p + 1);
        if (!Live(p)) {
            return kStop;
        }
        if (m_text[p] == '"' || m_text[p] == '\'') {
            return ReadText(p + 1, m_text.substr(p, 1), false, value);
        }
        while (Live(p) && !IsSpace(m_text[p]) && m_text[p] != '/' && m_text[p] != '>') {
            if (m_text[p] == '"' || m_text[p] == '\'') {
                return kStop;
            }
            if (value != nullptr) {
                value->push_back(m_text[p]);
            }
            ++p;
        }
        return p;
    }

    size_t Declaration(size_t p, std::string* encoding) {
        p += 5;
        while (Live(p)) {
            if (m_text[p] == '>') {
                return p + 1;
            }
            p = SkipSpace(p);
            if (Starts(p, "encoding", true)) {
                if (encoding != nullptr) {
                    encoding->clear();
                }
                p = Attribute(p, encoding);
            } else if (Starts(p, "version", true) || Starts(p, "standalone", true)) {
                p = Attribute(p, nullptr);
            } else {
                while (Live(p) && m_text[p] != '>' && !IsSpace(m_text[p])) {
                    ++p;
                }
            }
        }
        return kStop;
    }

    // From the '<' of a start tag; `opens` when a '>' ends it and a level opens.
    size_t StartTag(size_t p, bool& opens) {
        opens = false;
        const size_t name = SkipSpace(p + 1);
        p = ReadName(name);
        if (!Live(p)) {
            return kStop;
        }
        const std::string_view tag = m_text.substr(name, p - name);
        for (;;) {
            p = SkipSpace(p);
            if (!Live(p)) {
                return kStop;
            }
            if (m_text[p] == '/') {
                return At(p + 1) == '>' ? p + 2 : kStop;
            }
            if (m_text[p] == '>') {
                opens = true;
                m_open.push_back(tag);
                return p + 1;
            }
            p = Attribute(p, nullptr);
            if (!Live(p)) {
                return kStop;
            }
        }
    }

    // From the "</" that ends the innermost open element; any other name ends the parse.
    size_t EndTag(size_t p) {
        const std::string_view tag = m_open.back();
        if (!Starts(p + 2, tag)) {
            return kStop;
        }
        p = SkipSpace(p + 2 + tag.size());
        if (!Live(p) || m_text[p] != '>') {
            return kStop;
        }
        m_open.pop_back();
        return p + 1;
    }

    std::string_view m_text;
    size_t m_limit;
    bool m_utf8 = false;
    bool m_overrun = false;
    std::vector<std::string_view> m_open;
};

}  // namespace

bool XmlNestingWithin(std::string_view text, size_t limit) {
    return NestingWalk(text, limit).Within();
}

}  // namespace zplat
