#pragma once
// Debug trace output. Silent unless the environment variable OPTIVRA_TRACE is 1, when the text
// goes to stderr as UTF-8. Tests capture it instead.
#include <functional>
#include <string>

#include "platform/export.h"
#include "platform/wintypes.h"

// The narrow form takes text in the ANSI code page. The text is written as given: callers end
// their lines themselves.
ZPLAT_API void OutputDebugStringA(LPCSTR text);
ZPLAT_API void OutputDebugStringW(LPCWSTR text);

namespace zplat {

using TraceCapture = std::function<void(const std::wstring& text)>;

// While a capture is installed it receives every trace text (from any thread) and nothing goes to
// stderr; an empty function removes it.
ZPLAT_API void SetTraceCapture(TraceCapture capture);

}  // namespace zplat
