#pragma once
// Small text rules shared by the skin readers.
#include <cstdint>
#include <string>

class TiXmlDocument;

namespace zelk {

// As atoi reads: leading white space, optional sign, decimal digits; no digits give 0. Values past
// the 32-bit range saturate.
int32_t ParseInt32(const char* text);
// As strtoul with base 10 reads, saturating at 4294967295.
uint32_t ParseUInt32(const char* text);
// A length times a screen factor, truncated toward zero and kept within 32 bits.
int32_t ScaleLength(int32_t length, double factor);
// The text without white space at either end; a text made only of white space stays as it is.
std::wstring TrimBlank(const std::wstring& text);
// A plain file name: not empty, no folder separator and no "..".
bool IsPlainFileName(const std::wstring& name);
// Reads and parses an XML file; false when it does not open, nests too deeply or is not XML.
bool LoadSkinXml(const std::wstring& path, TiXmlDocument& document);
// The file-system form of a path the skin services were given.
std::string SkinNativePath(const std::wstring& path);

}  // namespace zelk
