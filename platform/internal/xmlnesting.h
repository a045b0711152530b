#pragma once
// How deeply an XML text nests its elements, measured before it is handed to TinyXML: the parser
// recurses once per level, so a hostile file nested tens of thousands deep would overflow the stack.
#include <cstddef>
#include <string_view>

#include "platform/export.h"

namespace zplat {

// Far above anything the program writes; a deeper document is treated as unreadable.
constexpr size_t kXmlNestingLimit = 256;

// False when some element in `text` opens more than `limit` levels deep, or when the parser would read
// past the end of `text` (a UTF-8 lead byte claiming bytes that are not there). The text is read as
// TinyXML parses it with the encoding left to the text (byte-order mark or declaration): unknown
// nodes, entities, UTF-8 characters that swallow markup and all, so what it would nest is never
// counted shallower; text that is not XML at all passes and fails in the parser.
ZPLAT_API bool XmlNestingWithin(std::string_view text, size_t limit = kXmlNestingLimit);

}  // namespace zplat
