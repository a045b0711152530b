#include "plovix/ControlUtil.h"

namespace plovix {

bool GetDelimitedField(const std::wstring& text, size_t index, const std::wstring& delimiter,
                       std::wstring& field) {
    if (delimiter.empty()) {
        return false;
    }
    size_t start = 0;
    for (size_t skipped = 0; skipped < index; ++skipped) {
        const size_t found = text.find(delimiter, start);
        if (found == std::wstring::npos) {
            return false;
        }
        start = found + delimiter.size();
    }
    const size_t end = text.find(delimiter, start);
    field = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    return true;
}

}  // namespace plovix
