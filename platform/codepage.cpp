/*
 * Converts text between byte code pages and wide strings behind the Win32 calls, and turns locale
 * settings into code page numbers and language ids. A conversion call checks its arguments,
 * resolves the page number to a codeset name, converts the whole input into a temporary string and
 * then either reports its length or copies it out. UTF-8 takes the hand-written decoder and
 * encoder, other codesets take iconv descriptors cached per thread. The helpers report an Outcome,
 * which is turned into the last error before the call returns 0. The zplat functions work without
 * a code page and replace what they cannot convert.
 */
#include "platform/codepage.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <map>
#include <optional>

#include "platform/byteorder.h"
#include "platform/lasterror.h"
#include "platform/lasting.h"

namespace {

// U+FFFD passes IsCharacter, so text that was repaired once goes through a later conversion
// unchanged.
constexpr char32_t kReplacement = 0xFFFD;

// ---- UTF-8, done by hand so that every invalid sequence is treated the same way everywhere ----

// Decodes UTF-8; each maximal invalid subpart becomes one U+FFFD. False on invalid input when
// strict.
bool DecodeUtf8(std::string_view in, std::wstring& out, bool strict) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0;
        // The range allowed for the next continuation byte. The lead byte may narrow it for the
        // second byte; from the third on it is the full 80..BF again.
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 could start only overlong forms and 80..BF are continuation bytes without a
        // lead. Those, and F5 upwards, leave length at 0 and count as invalid.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
            // After E0 a second byte below A0 would encode a value under 0x800, which has a
            // shorter form.
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
            // After F0 the second byte must be at least 90 to reach U+10000; less would be an
            // overlong form.
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
        }
        // j counts the bytes taken, the lead included. Starting at 1 makes even an invalid lead
        // advance the outer loop, and i + j < n stops at a sequence cut off by the end of the
        // input.
        size_t j = 1;
        while (length != 0 && j < length && i + j < n) {
            const unsigned char c = s[i + j];
            if (c < low || c > high) {
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and
            // then 0x20AC, the euro sign.
            cp = (cp << 6) | (c & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++j;
        }
        if (length != 0 && j == length) {
            out.push_back(static_cast<wchar_t>(cp));
        } else {
            // A strict failure leaves the text decoded so far in out, so the caller has to discard
            // it.
            if (strict) {
                return false;
            }
            out.push_back(static_cast<wchar_t>(kReplacement));
        }
        // The byte that broke a sequence is not consumed: E2 82 41 gives one U+FFFD for the first
        // two bytes, and 41 is then decoded as 'A'.
        i += j;
    }
    return true;
}

// Refuses surrogates and values beyond U+10FFFF. A negative wchar_t cast to uint32_t becomes a
// huge number and is refused by the same test.
bool IsCharacter(uint32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// Expects a value that passed IsCharacter and does not check it again. Example: U+00E9 gives C0 |
// 3 = C3 and 80 | 29 = A9.
void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool EncodeUtf8(std::wstring_view in, std::string& out, bool strict) {
    for (wchar_t ch : in) {
        auto cp = static_cast<uint32_t>(ch);
        if (!IsCharacter(cp)) {
            if (strict) {
                return false;
            }
            cp = kReplacement;
        }
        AppendUtf8(cp, out);
    }
    return true;
}

// ---- Other codesets through iconv ----

// iconv descriptors are not thread-safe, so every thread keeps its own, opened on first use.
class IconvCache {
public:
    // Pairs that iconv refused are stored as kNone and must be skipped, because that value is not
    // a descriptor to close.
    ~IconvCache() {
        for (auto& entry : m_open) {
            if (entry.second != kNone) {
                iconv_close(entry.second);
            }
        }
    }
    IconvCache() = default;
    IconvCache(const IconvCache&) = delete;
    IconvCache& operator=(const IconvCache&) = delete;

    // A reset descriptor, or kNone when iconv does not know the pair.
    iconv_t Get(const std::string& to, const std::string& from) {
        // The entry goes in as kNone before opening, so a pair that iconv refuses stays in the map
        // and is not tried again on this thread.
        auto [it, inserted] = m_open.try_emplace({to, from}, kNone);
        if (inserted) {
            it->second = iconv_open(to.c_str(), from.c_str());
        }
        if (it->second != kNone) {
            // The conversion before this one may have stopped in the middle of its input; the
            // reset clears the shift state it left behind.
            iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        }
        return it->second;
    }

    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

private:
    std::map<std::pair<std::string, std::string>, iconv_t> m_open;
};

// Set once the thread's cache is gone with its other thread_local objects (the thread returns, or
// exit() runs on it); static ends that convert text after that get a descriptor of their own.
thread_local bool t_cacheGone = false;

// The destructor body runs before the member is destroyed, so the flag is already set while the
// cached descriptors are being closed.
struct CacheHolder {
    IconvCache cache;
    ~CacheHolder() { t_cacheGone = true; }
};

// A reset descriptor for the pair, from the thread's cache while it lasts; kNone when iconv does
// not know the pair.
class Descriptor {
public:
    // Two live objects for the same pair on one thread share the cached descriptor and its state,
    // so one conversion has to end before the next one begins.
    Descriptor(const std::string& to, const std::string& from) {
        if (!t_cacheGone) {
            // Built when a thread first gets here, so a thread that converts only UTF-8 never
            // creates a cache.
            thread_local CacheHolder holder;
            m_cd = holder.cache.Get(to, from);
        } else {
            m_owned = iconv_open(to.c_str(), from.c_str());
            m_cd = m_owned;
        }
    }
    ~Descriptor() {
        // Closed on what it holds: a descriptor that iconv_open refused is never closed.
        if (m_owned != IconvCache::kNone) {
            iconv_close(m_owned);
        }
    }
    // A copy would close m_owned a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    iconv_t Get() const { return m_cd; }

private:
    // Either borrowed from the thread's cache, which closes it later, or the same descriptor as
    // m_owned.
    iconv_t m_cd = IconvCache::kNone;
    iconv_t m_owned = IconvCache::kNone;  // opened for this object alone, closed with it
};

// Under this name iconv reads and writes wchar_t in its native size and byte order, so the buffers
// can be handed over by a cast alone.
constexpr char kWide[] = "WCHAR_T";
constexpr char kUtf8[] = "UTF-8";

// Upper case without '-' and '_', so "utf-8", "UTF8" and "Utf_8" compare equal.
std::string NormalizedCodeset(std::string_view name) {
    std::string key;
    for (char c : name) {
        if (c != '-' && c != '_') {
            // Upper-cased by hand for ASCII letters, so the result does not depend on the current
            // locale.
            key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
    }
    return key;
}

std::string LocaleCodeset() {
    // The lambda runs once, on the first call; locale variables changed after that have no effect
    // on this name.
    static zplat::Lasting<const std::string> codeset([] {
        std::string name;
        // A locale object made from the environment gives the codeset without touching the
        // process-wide locale that setlocale controls.
        locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        if (locale != static_cast<locale_t>(nullptr)) {
            // The name is copied into the string before freelocale, because the returned pointer
            // may not outlive the locale object.
            name = nl_langinfo_l(CODESET, locale);
            freelocale(locale);
        }
        // Plain ASCII can be reported as ANSI_X3.4-1968, which becomes ANSIX3.41968 here since the
        // dot stays. The key is empty when no locale object could be made.
        const std::string key = NormalizedCodeset(name);
        // A 7-bit locale has no real code page; UTF-8 is its superset and loses nothing.
        if (key.empty() || key == "ANSIX3.41968" || key == "ASCII" || key == "USASCII") {
            return std::string(kUtf8);
        }
        return name;
    }());
    return *codeset;
}

std::string AnsiCodeset() {
    // Read again on each call, unlike the locale's codeset. The name is not checked here; one that
    // iconv does not know shows up later as Outcome::Unsupported.
    const char* chosen = std::getenv("OPTIVRA_ACP");
    if (chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    return LocaleCodeset();
}

// The iconv codeset of a code page; nullopt when we do not know it.
std::optional<std::string> CodesetOf(UINT codePage) {
    switch (codePage) {
        // These symbolic pages all lead to the one ANSI codeset; there is no separate OEM or Mac
        // page.
        case CP_ACP:
        case CP_OEMCP:
        case CP_MACCP:
        case CP_THREAD_ACP:
            return AnsiCodeset();
        case CP_UTF8:
            return kUtf8;
        case 936:
            return std::string("GBK");
        case 950:
            return std::string("BIG5");
        case 54936:
            return std::string("GB18030");
        case 20866:
            return std::string("KOI8-R");
        case 21866:
            return std::string("KOI8-U");
        case 1200:
        case 1201:
        case 12000:
        case 12001:
            return std::nullopt;  // UTF-16/32 are not byte code pages for these calls
        default:
            break;
    }
    // The part number is the distance from 28590: 28591 gives ISO-8859-1 and 28605 gives
    // ISO-8859-15.
    if (codePage >= 28591 && codePage <= 28606) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    // Other numbers are passed on unchecked, 1252 as CP1252 for example; whether such a codeset
    // exists is known when iconv tries to open it.
    return "CP" + std::to_string(codePage);
}

// Compares the normalized name, so a codeset spelled "utf8" also takes the hand-written path and
// gets its treatment of invalid input.
bool IsUtf8(const std::string& codeset) {
    return NormalizedCodeset(codeset) == "UTF8";
}

// Usable maps Invalid to ERROR_NO_UNICODE_TRANSLATION and Unsupported to ERROR_INVALID_PARAMETER.
enum class Outcome { Ok, Invalid, Unsupported };

// Appends to out only when the iconv loop has finished, so on that path a failure leaves out as it
// was.
Outcome ToWide(const std::string& codeset, std::string_view in, std::wstring& out, bool strict) {
    if (IsUtf8(codeset)) {
        return DecodeUtf8(in, out, strict) ? Outcome::Ok : Outcome::Invalid;
    }
    const Descriptor descriptor(kWide, codeset);
    iconv_t cd = descriptor.Get();
    if (cd == IconvCache::kNone) {
        return Outcome::Unsupported;
    }
    // Every input byte yields at most one character.
    std::wstring buffer(in.size() + 1, L'\0');
    // iconv takes a non-const pointer for historical reasons but does not write to the input.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = reinterpret_cast<char*>(buffer.data());
    size_t dstLeft = buffer.size() * sizeof(wchar_t);
    // iconv moves src and dst and lowers both counts itself. After an error they stand at the
    // offending byte, so the next round resumes exactly there.
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) {
            break;
        }
        // Saved at once, because the iconv call that resets the descriptor below may change errno.
        const int error = errno;
        // Other errors, E2BIG among them, end the conversion as Invalid even when the caller is
        // not strict.
        if ((error != EILSEQ && error != EINVAL) || strict) {
            return Outcome::Invalid;
        }
        // An invalid byte, or a truncated character at the end: one replacement, move on.
        const wchar_t replacement = static_cast<wchar_t>(kReplacement);
        std::memcpy(dst, &replacement, sizeof replacement);
        dst += sizeof replacement;
        dstLeft -= sizeof replacement;
        if (error == EINVAL) {
            srcLeft = 0;
        } else {
            // Only one byte is skipped, so what follows a broken lead byte gets its own chance to
            // be decoded.
            ++src;
            --srcLeft;
        }
        // Decoding restarts in the initial shift state after the damage.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Four input bytes give a buffer of 5 characters, 20 bytes; with 8 bytes left, (20 - 8) / 4 =
    // 3 characters were written.
    const size_t produced = (buffer.size() * sizeof(wchar_t) - dstLeft) / sizeof(wchar_t);
    out.append(buffer.data(), produced);
    return Outcome::Ok;
}

// Unlike ToWide this cannot bound its output by the input length, so it tracks the bytes written
// in used and grows the buffer on demand. strict matters only in the UTF-8 branch; elsewhere a
// character without an equivalent gets the default.
Outcome FromWide(const std::string& codeset, std::wstring_view in, std::string& out, bool strict,
                 const char* defaultChar, bool& usedDefault) {
    if (IsUtf8(codeset)) {
        // defaultChar is not consulted for UTF-8 and usedDefault stays false, even where U+FFFD
        // was put in.
        return EncodeUtf8(in, out, strict) ? Outcome::Ok : Outcome::Invalid;
    }
    const Descriptor descriptor(codeset, kWide);
    iconv_t cd = descriptor.Get();
    if (cd == IconvCache::kNone) {
        return Outcome::Unsupported;
    }
    // Copied into the output byte for byte, so defaultChar must already be in the target codeset.
    const std::string fallback = defaultChar != nullptr ? std::string(defaultChar) : std::string("?");
    std::string buffer(in.size() * 4 + 16, '\0');
    char* src = reinterpret_cast<char*>(const_cast<wchar_t*>(in.data()));
    size_t srcLeft = in.size() * sizeof(wchar_t);
    size_t used = 0;
    // Makes sure that many bytes are free behind used. Resizing may move the buffer, so pointers
    // into it must be taken afresh afterwards, as each round does.
    auto room = [&buffer, &used](size_t bytes) {
        if (buffer.size() - used < bytes) {
            buffer.resize(buffer.size() * 2 + bytes);
        }
    };
    while (srcLeft > 0) {
        char* dst = buffer.data() + used;
        size_t dstLeft = buffer.size() - used;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int error = errno;
        // Updated before the result is examined, because a failed call has still written whatever
        // came before the stop.
        used = buffer.size() - dstLeft;
        if (r != static_cast<size_t>(-1)) {
            break;
        }
        // src still points at the first character that did not fit, so growing the buffer and
        // going round again loses nothing.
        if (error == E2BIG) {
            room(16);
        } else if (error == EILSEQ || error == EINVAL) {
            // Not representable here: the default character stands in for it.
            room(fallback.size());
            std::memcpy(buffer.data() + used, fallback.data(), fallback.size());
            used += fallback.size();
            usedDefault = true;
            // Steps over the whole wide character, since iconv would otherwise stop at it again.
            src += sizeof(wchar_t);
            srcLeft -= sizeof(wchar_t);
        } else {
            return Outcome::Invalid;
        }
    }
    // Stateful codesets end in their initial shift state.
    for (int attempt = 0; attempt < 8; ++attempt) {
        char* dst = buffer.data() + used;
        size_t dstLeft = buffer.size() - used;
        const size_t r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        used = buffer.size() - dstLeft;
        if (r != static_cast<size_t>(-1)) {
            break;
        }
        // A failure here is taken as lack of room for the closing sequence; the limit of eight
        // attempts keeps the loop finite if growing does not help.
        room(16);
    }
    out.append(buffer.data(), used);
    return Outcome::Ok;
}

void FailWith(DWORD error) {
    SetLastError(error);
}

// The codeset of a conversion call whose arguments are sound; none, with the call's error set,
// otherwise. A count of -1 means a terminated source.
template <typename Source, typename Dest>
std::optional<std::string> CallCodeset(UINT codePage, const Source* source, int sourceCount, const Dest* dest,
                                       int destCount) {
    // A null dest is accepted only with destCount 0, the size query. An empty source is refused
    // because a return value of 0 has to mean failure.
    if (source == nullptr || sourceCount == 0 || sourceCount < -1 || destCount < 0 ||
        (dest == nullptr && destCount != 0)) {
        FailWith(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    auto codeset = CodesetOf(codePage);
    if (!codeset) {
        FailWith(ERROR_INVALID_PARAMETER);
    }
    return codeset;
}

// Whether a conversion gave text the int-counted calls can report; sets their error when not.
bool Usable(Outcome outcome, size_t convertedSize) {
    switch (outcome) {
        case Outcome::Ok:
            break;
        case Outcome::Invalid:
            FailWith(ERROR_NO_UNICODE_TRANSLATION);
            return false;
        case Outcome::Unsupported:
            FailWith(ERROR_INVALID_PARAMETER);
            return false;
    }
    // The size is cast to int when it is returned, so a longer result has to be refused before
    // that.
    if (convertedSize > static_cast<size_t>(INT32_MAX)) {
        FailWith(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// The converted length alone when the caller gave no room, else the text copied into its buffer.
template <typename Text>
int HandOut(const Text& converted, typename Text::value_type* dest, int destCount) {
    // The size query comes first because dest may be null here.
    if (destCount == 0) {
        return static_cast<int>(converted.size());
    }
    // A short buffer is left untouched; no partial text is written.
    if (converted.size() > static_cast<size_t>(destCount)) {
        FailWith(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(converted.begin(), converted.end(), dest);
    // No terminator is added. The count includes one only when the source length did.
    return static_cast<int>(converted.size());
}

}  // namespace

// Example: the UTF-8 bytes C3 A9 00 with sourceBytes -1 give 2 characters. destChars 0 returns 2,
// and destChars 1 fails with ERROR_INSUFFICIENT_BUFFER. A size query does the full conversion too.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR dest,
                        int destChars) {
    const auto codeset = CallCodeset(codePage, source, sourceBytes, dest, destChars);
    if (!codeset) {
        return 0;
    }
    // With -1 the terminator becomes part of the view and is converted and counted like any other
    // character.
    const size_t length = sourceBytes == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceBytes);
    std::wstring converted;
    const Outcome outcome =
        ToWide(*codeset, std::string_view(source, length), converted, (flags & MB_ERR_INVALID_CHARS) != 0);
    if (!Usable(outcome, converted.size())) {
        return 0;
    }
    return HandOut(converted, dest, destChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars, LPSTR dest,
                        int destBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
    const auto codeset = CallCodeset(codePage, source, sourceChars, dest, destBytes);
    if (!codeset) {
        return 0;
    }
    const size_t length = sourceChars == -1 ? std::wcslen(source) + 1 : static_cast<size_t>(sourceChars);
    std::string converted;
    bool usedDefault = false;
    const Outcome outcome = FromWide(*codeset, std::wstring_view(source, length), converted,
                                     (flags & WC_ERR_INVALID_CHARS) != 0, defaultChar, usedDefault);
    if (!Usable(outcome, converted.size())) {
        return 0;
    }
    // Written once the conversion itself has succeeded, so it is also set when the buffer then
    // proves too small or only the size was asked for.
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    return HandOut(converted, dest, destBytes);
}

// Looks the codeset up by name first and then tries to read a number out of it: "windows-1251"
// becomes WINDOWS1251 and gives 1251.
UINT GetACP() {
    const std::string key = NormalizedCodeset(AnsiCodeset());
    // The keys must be in the form NormalizedCodeset produces; an entry with '-', '_' or
    // lower-case letters would never match.
    static zplat::Lasting<const std::map<std::string, UINT>> known(std::map<std::string, UINT>{
        {"UTF8", 65001},    {"GBK", 936},     {"GB2312", 936},    {"EUCCN", 936},  {"CP936", 936},
        {"GB18030", 54936}, {"BIG5", 950},    {"BIG5HKSCS", 950}, {"CP950", 950},  {"SHIFTJIS", 932},
        {"SJIS", 932},      {"CP932", 932},   {"EUCJP", 932},     {"EUCKR", 949},  {"CP949", 949},
        {"UHC", 949},       {"KOI8R", 20866}, {"KOI8U", 21866},   {"TIS620", 874},
    });
    if (auto it = known->find(key); it != known->end()) {
        return it->second;
    }
    // Gives the number after the prefix, or 0 when the prefix differs, nothing follows it or
    // something other than digits does. Testing value before multiplying keeps it at 1,000,009 or
    // less, far from overflow.
    auto numberAfter = [&key](std::string_view prefix) -> UINT {
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) {
            return 0;
        }
        UINT value = 0;
        for (size_t i = prefix.size(); i < key.size(); ++i) {
            if (key[i] < '0' || key[i] > '9' || value > 100000) {
                return 0;
            }
            value = value * 10 + static_cast<UINT>(key[i] - '0');
        }
        return value;
    };
    // The reverse of the rule in CodesetOf: ISO885915 gives part 15 and so 28605.
    if (UINT part = numberAfter("ISO8859"); part >= 1 && part <= 16) {
        return 28590 + part;
    }
    if (UINT number = numberAfter("CP"); number != 0) {
        return number;
    }
    if (UINT number = numberAfter("WINDOWS"); number != 0) {
        return number;
    }
    return CP_ACP;
}

namespace {

// Tries the exact language and territory, then the language alone, then falls back to US English.
// The comparison is case-sensitive, so "zh" and "CN" must be spelled this way.
LANGID LangIdOf(std::string_view locale) {
    // "zh_CN.UTF-8@variant" -> language "zh", territory "CN".
    locale = locale.substr(0, locale.find_first_of(".@"));
    const size_t sep = locale.find_first_of("_-");
    const std::string_view language = locale.substr(0, sep);
    const std::string_view territory =
        sep == std::string_view::npos ? std::string_view() : locale.substr(sep + 1);

    struct Specific {
        const char* language;
        const char* territory;
        LANGID id;
    };
    // An id is the sub-language shifted left by 10 bits plus the primary language: for de_AT, 3 <<
    // 10 | 0x07 = 0x0C07. Pairs that use sub-language 1, such as de_DE, need no entry.
    static constexpr Specific kSpecific[] = {
        {"zh", "CN", 0x0804}, {"zh", "SG", 0x1004}, {"zh", "TW", 0x0404}, {"zh", "HK", 0x0404},
        {"zh", "MO", 0x0404}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009},
        {"fr", "CA", 0x0C0C}, {"fr", "BE", 0x080C}, {"fr", "CH", 0x100C}, {"de", "AT", 0x0C07},
        {"de", "CH", 0x0807}, {"pt", "PT", 0x0816}, {"es", "MX", 0x080A}, {"nl", "BE", 0x0813},
    };
    for (const auto& entry : kSpecific) {
        if (language == entry.language && territory == entry.territory) {
            return entry.id;
        }
    }
    // The primary language ids; the default sub-language 1 sits in the upper bits.
    struct Primary {
        const char* language;
        LANGID primary;
    };
    static constexpr Primary kPrimary[] = {
        {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
        {"el", 0x08}, {"en", 0x09}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F},
        {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14}, {"pl", 0x15},
        {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D},
        {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24},
        {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C},
        {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"hi", 0x39}, {"ms", 0x3E}, {"kk", 0x3F},
        {"sw", 0x41}, {"bn", 0x45}, {"ta", 0x49},
    };
    // Both special cases come before the table walk. For zh the rule below would give 0x0404, the
    // id of Taiwan, and es has no entry there at all.
    if (language == "zh") {
        return 0x0804;  // Chinese without a territory: simplified
    }
    if (language == "es") {
        return 0x0C0A;  // Spanish (Spain, modern sort)
    }
    for (const auto& entry : kPrimary) {
        if (language == entry.language) {
            // ja gives 0x0400 | 0x11 = 0x0411. A territory not listed above is ignored, so en_IE
            // gives 0x0409 just like en_US.
            return static_cast<LANGID>(0x0400 | entry.primary);
        }
    }
    return 0x0409;
}

}  // namespace

// The first variable that is set and not empty decides alone: with LC_ALL=C the result is 0x0409
// whatever LANG says.
LANGID GetUserDefaultLangID() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return LangIdOf(value);
        }
    }
    return 0x0409;
}

LANGID GetSystemDefaultLangID() {
    return GetUserDefaultLangID();
}

namespace zplat {

// Without strict the decoder cannot fail, so its result needs no check.
std::wstring Utf8ToWide(std::string_view text) {
    std::wstring out;
    DecodeUtf8(text, out, false);
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    EncodeUtf8(text, out, false);
    return out;
}

std::wstring Utf16LeToWide(std::string_view bytes) {
    std::wstring out;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = LoadLE16(s + 2 * i);
        // A high surrogate in the last place has no partner to read. When the next unit is not a
        // low surrogate it is not consumed, and gets its own turn in the loop.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const uint32_t next = LoadLE16(s + 2 * i + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(IsCharacter(unit) ? unit : kReplacement));
    }
    if (bytes.size() % 2 != 0) {
        out.push_back(static_cast<wchar_t>(kReplacement));
    }
    return out;
}

std::string WideToUtf16Le(std::wstring_view text) {
    std::string out;
    // Writes the low byte first; the unit must be below 0x10000.
    auto put = [&out](uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    };
    for (wchar_t ch : text) {
        auto cp = static_cast<uint32_t>(ch);
        if (!IsCharacter(cp)) {
            cp = kReplacement;
        }
        // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its low ten bits 0x200
        // give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

}  // namespace zplat
