#pragma once
// How deeply an XML text nests its elements, measured before it is handed to TinyXML: the parser
// recurses once per level, so a hostile file nested tens of thousands deep would overflow the stack.
#include <cstddef>
#include <string_view>

#include "platform/export.h"

namespace zplat {

// Far above anything the program writes; a deeper document is treated as unreadable.
constexpr size_t kXmlNestingLimit = 256;

// False when some element in `text` opens more than `limit` levels deep. Tags are read as TinyXML
// reads them (quoted and unquoted attribute values, comments, CDATA, declarations), so what it would
// nest is never counted shallower; text that is not XML at all passes and fails in the parser.
ZPLAT_API bool XmlNestingWithin(std::string_view text, size_t limit = kXmlNestingLimit);

}  // namespace zplat
