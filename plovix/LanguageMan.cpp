/*
 * Loads text resources into tables keyed by numeric id and answers lookups from them. LoadLanguage
 * reads the bytes, ParseLanguageTexts splits them into lines, and KeyTable turns each line's key
 * name into its id. The one manager holds an English table, loaded at construction, and a current
 * table that SetLanguage replaces. Lookups try the current table first. lock_ covers the language
 * and the lookups, and texts are returned by value, so a later change of language does not disturb
 * a caller.
 */
#include "plovix/LanguageMan.h"

#include <QFile>

#include "platform/codepage.h"

namespace plovix {

namespace {

// Lines longer than this many bytes are cut to kCutLineChars characters.
constexpr size_t kMaxLineBytes = 2047;
constexpr size_t kCutLineChars = 1023;

// The macro makes both the name and the id from one token, so the two cannot drift apart. A new id
// needs an entry here too, or the parser skips its lines.
const std::map<std::wstring, uint32_t>& KeyTable() {
    static const std::map<std::wstring, uint32_t> keys = {
#define PLOVIX_KEY(name) {L## #name, name}
        PLOVIX_KEY(IDS_SAVE),
        PLOVIX_KEY(IDS_EXIT),
        PLOVIX_KEY(IDS_OK),
        PLOVIX_KEY(IDS_CANCEL),
        PLOVIX_KEY(IDS_BROWSE),
        PLOVIX_KEY(IDS_CLOSE),
        PLOVIX_KEY(IDS_ERROR),
        PLOVIX_KEY(IDS_VIEW),
        PLOVIX_KEY(IDS_TIMES),
        PLOVIX_KEY(IDS_SERVER_PARSING),
        PLOVIX_KEY(IDS_SERVER_PARSEERROR),
        PLOVIX_KEY(IDS_SERVER_CONNING),
        PLOVIX_KEY(IDS_SERVER_CONNFAIL),
        PLOVIX_KEY(IDS_SERVER_WRONGUSER),
        PLOVIX_KEY(IDS_SERVER_WRONGPASS),
        PLOVIX_KEY(IDS_SERVER_LOGINFAIL),
        PLOVIX_KEY(IDS_SERVER_GETCAMLIST),
        PLOVIX_KEY(IDS_SERVER_DISCONN),
        PLOVIX_KEY(IDS_SERVER_CONNED),
        PLOVIX_KEY(IDS_SERVER_INIT),
        PLOVIX_KEY(IDS_SERVER_LOCKED),
        PLOVIX_KEY(IDS_SERVER_EXPIRED),
        PLOVIX_KEY(IDS_CAMERA_OFFLINE),
        PLOVIX_KEY(IDS_CAMERA_CONNING),
        PLOVIX_KEY(IDS_CAMERA_CONNFAIL),
        PLOVIX_KEY(IDS_CAMERA_MEDIACONNING),
        PLOVIX_KEY(IDS_CAMERA_MEDIACONNFAIL),
        PLOVIX_KEY(IDS_CAMERA_PLAYFAIL),
        PLOVIX_KEY(IDS_CAMERA_PLAYNOPRI),
        PLOVIX_KEY(IDS_CAMERA_MEDIAREQING),
        PLOVIX_KEY(IDS_CAMERA_MEDIAWAITING),
        PLOVIX_KEY(IDS_CAMERA_RECDATAEMPTY),
        PLOVIX_KEY(IDS_CAMERA_BUFFING),
        PLOVIX_KEY(IDS_CAMERA_BUFFREMAIN),
        PLOVIX_KEY(IDS_CAMERA_DISCONN),
        PLOVIX_KEY(IDS_CAMERA_PLAYFINISH),
        PLOVIX_KEY(IDS_CAMERA_PLAYREACH),
        PLOVIX_KEY(IDS_CAMERA_EXPIRED),
        PLOVIX_KEY(IDS_CAMERA_FORBIDDEN),
        PLOVIX_KEY(IDS_CAMERA_OUTVIEWTIME),
        PLOVIX_KEY(IDS_CAMERA_EXCEPT),
        PLOVIX_KEY(IDS_CAMERA_PBFORBIDDEN),
        PLOVIX_KEY(IDS_CAMERA_FORWARDLIMIT),
        PLOVIX_KEY(IDS_SNAPSHOT),
        PLOVIX_KEY(IDS_SNAPSHOT_SETTING),
        PLOVIX_KEY(IDS_SNAPSHOT_SAVETYPE),
        PLOVIX_KEY(IDS_SNAPSHOT_AUTO),
        PLOVIX_KEY(IDS_SNAPSHOT_MANUAL),
        PLOVIX_KEY(IDS_SNAPSHOT_SAVEPATH),
        PLOVIX_KEY(IDS_SNAPSHOT_PATHERROR),
        PLOVIX_KEY(IDS_SNAPSHOT_ERROR),
        PLOVIX_KEY(IDS_RECORD_SETTING),
        PLOVIX_KEY(IDS_RECORD_SAVEPATH),
        PLOVIX_KEY(IDS_RECORD_PATHERROR),
        PLOVIX_KEY(IDS_RECORD_ERROR),
        PLOVIX_KEY(IDS_ACTIVEX_SETTING),
        PLOVIX_KEY(IDS_PTZPOS_ZOOM),
        PLOVIX_KEY(IDS_PLAYSOURCE_SELECT),
        PLOVIX_KEY(IDS_PLAYSOURCE_SDCARD),
        PLOVIX_KEY(IDS_PLAYSOURCE_NSERVER),
        PLOVIX_KEY(IDS_PLAYSOURCE_NSERVERBK),
        PLOVIX_KEY(IDS_PLAYSOURCE_NAS),
        PLOVIX_KEY(IDS_PLAYSOURCE_NVR),
        PLOVIX_KEY(IDS_DIGITALZOOM),
        PLOVIX_KEY(IDS_DIGITALZOOM_RESET),
        PLOVIX_KEY(IDS_PRESET_360),
        PLOVIX_KEY(IDS_PRESET_180),
        PLOVIX_KEY(IDS_PRESET_AUTOSCAN),
        PLOVIX_KEY(IDS_PRESET_REGIONSCAN),
        PLOVIX_KEY(IDS_PRESET_ALWAYSSCAN),
        PLOVIX_KEY(IDS_PRESET_REGIONSCAN_LEFT),
        PLOVIX_KEY(IDS_PRESET_REGIONSCAN_RIGHT),
        PLOVIX_KEY(IDS_PRESET_ORIGION),
        PLOVIX_KEY(IDS_PRESET_OPENMENU),
        PLOVIX_KEY(IDS_PRESET_CLOSEMENU),
        PLOVIX_KEY(IDS_PRESET_RESET),
        PLOVIX_KEY(IDS_CHANNELTYPE_INFO),
        PLOVIX_KEY(IDS_CHANNELTYPE_SELECT),
        PLOVIX_KEY(IDS_CHANNELTYPE_ALL),
        PLOVIX_KEY(IDS_CHANNELTYPE_ONE),
#undef PLOVIX_KEY
    };
    return keys;
}

// The texts of a language resource of the control; empty when it is missing or too short.
std::map<uint32_t, std::wstring> LoadLanguage(int resource) {
    QFile file(QString(":/plovix/LANGUAGE/%1.txt").arg(resource));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    // The size is passed explicitly because UTF-16 text contains zero bytes, at which a plain C
    // string would end.
    return ParseLanguageTexts(std::string(data.constData(), static_cast<size_t>(data.size())));
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

}  // namespace

int LanguageResourceId(uint16_t language) {
    // The low ten bits are the primary language, so regional variants share a resource: 1033
    // (0x409) gives 9 and falls to the English 303.
    switch (language & 0x3FF) {
        case 4:
            // The one case where the region matters: 2052 (0x804) and 1028 (0x404) both reduce to
            // 4, but take 301 and 302.
            return language == 2052 ? 301 : 302;
        case 12:
            return 304;
        case 17:
            return 305;
        case 10:
            return 306;
        case 20:
            return 307;
        case 18:
            return 319;
        default:
            return 303;
    }
}

std::map<uint32_t, std::wstring> ParseLanguageTexts(const std::string& resource) {
    std::map<uint32_t, std::wstring> texts;
    // Two bytes of mark and one code unit need at least 4 bytes. Of 7 bytes, the conversion below
    // takes (7 - 2) / 2 * 2 = 4, which is two units.
    if (resource.size() <= 3) {
        return texts;
    }
    // The whole code units after the byte-order mark (an odd last byte is no unit).
    const std::wstring text =
        zplat::Utf16LeToWide(std::string_view(resource).substr(2, (resource.size() - 2) / 2 * 2));
    size_t start = 0;
    // The last line needs no CR LF: end becomes the text's size and start passes it by 2, which
    // ends the loop. A text that does end in CR LF gets one more pass with an empty line.
    while (start <= text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty()) {
            continue;
        }
        if (zplat::WideToUtf8(line).size() > kMaxLineBytes) {
            line.resize(kCutLineChars);
        }
        size_t keyEnd = 0;
        while (keyEnd < line.size() && !IsBlank(line[keyEnd])) {
            ++keyEnd;
        }
        if (keyEnd == 0 || keyEnd == line.size()) {
            continue;  // no key, or a key alone
        }
        // Only the blanks between key and text are dropped; later ones belong to the text. A key
        // followed by nothing but blanks is stored with an empty text, which GetText then returns
        // in place of the English one.
        size_t textStart = keyEnd;
        while (textStart < line.size() && IsBlank(line[textStart])) {
            ++textStart;
        }
        const auto key = KeyTable().find(line.substr(0, keyEnd));
        if (key != KeyTable().end()) {
            texts.emplace(key->second, line.substr(textStart));
        }
    }
    return texts;
}

// current_ starts empty, so texts are English until another language is set. That fits the initial
// language_ of 9, for which SetLanguage returns without loading anything.
CLanguageMan::CLanguageMan() : english_(LoadLanguage(303)) {}

void CLanguageMan::SetLanguage(uint16_t language) {
    std::lock_guard<std::mutex> guard(lock_);
    if (language == language_) {
        return;
    }
    // The id is kept even if its resource cannot be read: current_ is then empty, lookups fall
    // back to English, and setting the same id again does not retry.
    language_ = language;
    current_ = LoadLanguage(LanguageResourceId(language));
}

uint16_t CLanguageMan::GetLanguage() {
    std::lock_guard<std::mutex> guard(lock_);
    return language_;
}

std::wstring CLanguageMan::GetTextWithNumber(uint32_t id, uint32_t number) {
    // GetText takes lock_ itself and std::mutex is not recursive, so this method must not hold the
    // lock when calling it.
    std::wstring text = GetText(id);
    const size_t place = text.find(L"%1");
    if (place != std::wstring::npos) {
        text.replace(place, 2, std::to_wstring(number));
    }
    return text;
}

std::wstring CLanguageMan::GetText(uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = current_.find(id);
    if (found != current_.end()) {
        return found->second;
    }
    found = english_.find(id);
    return found != english_.end() ? found->second : std::wstring();
}

// Built on the first call, which also loads the English texts. Callers only borrow the pointer;
// the interface's protected destructor keeps them from deleting it.
ILanguageMan* GetLanguageMan() {
    static CLanguageMan manager;
    return &manager;
}

}  // namespace plovix
