// Base64 as the settings store reads it: any text decodes without fault, and what we encode
// decodes back to the same bytes.
#include <cstdlib>
#include <string>

#include "app/util/Base64.h"
#include "fuzz/FuzzSupport.h"

std::vector<FuzzBytes> MakeSeeds() {
    const std::string encoded =
        Base64EncodeText("<localsettings><LoginPort value=\"5000\"/></localsettings>");
    return {FuzzBytes(encoded.begin(), encoded.end()), {'Q', 'U', '=', '=', '\n', 'Q'}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = Base64DecodeText(text);
    if (size > 0) {  // a length of 0 would mean "up to a NUL"
        std::vector<unsigned char> buffer(Base64DecodeBuffer(nullptr, text.data(), size) + 1);
        Base64DecodeBuffer(buffer.data(), text.data(), size);
    }
    if (Base64DecodeText(Base64EncodeText(text)) != text) {
        std::abort();
    }
    (void)decoded;
    return 0;
}
