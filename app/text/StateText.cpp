/*
 * Maps numeric codes to display text, mostly through small tables of code and language key that
 * one linear lookup searches. A code missing from its table gives either the function's fallback
 * text or an empty string, so callers must be ready for empty text. Frame rates, resolutions and
 * hot keys are built differently, from fixed names, modifier bits or the number itself. Resolution
 * and hot key texts also ask the installed managers, which must be in place before the call.
 */
#include "app/text/StateText.h"

#include <initializer_list>

#include "app/core/InitializeMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/settings/IHotKeyMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"
#include "media/record/IBinRecordManage.h"

namespace {

// Holds a pointer to the key, so building a table on each call copies no strings. The key must
// outlive the lookup, which holds for the named key objects and for reference parameters.
struct KeyOf {
    uint32_t code;
    const std::wstring* key;
};

// The text of the code's key; of `fallback` (null: empty) when the table lacks the code.
std::wstring Lookup(uint32_t code, std::initializer_list<KeyOf> table, const std::wstring* fallback) {
    // The first match wins, so a code entered twice would show its first key. A matched key that
    // has no text in either language gives an empty string, not the fallback.
    for (const KeyOf& entry : table) {
        if (entry.code == code) {
            return GetLangText(*entry.key);
        }
    }
    return fallback ? GetLangText(*fallback) : std::wstring();
}

// The play-source codes: automatic, network server, SD card, NAS, network server backup.
std::wstring PlaySource(uint32_t source, const std::wstring& pbAuto, const std::wstring& server,
                        const std::wstring& sdCard, const std::wstring& nas, const std::wstring& backup) {
    // The codes have gaps: 3 and 7 have no entry and give empty text, as does any other unlisted
    // source.
    return Lookup(source, {{2, &pbAuto}, {4, &server}, {5, &sdCard}, {6, &nas}, {8, &backup}}, nullptr);
}

}  // namespace

std::wstring GetServerTypeText(int32_t type) {
    // A negative type becomes a large unsigned code, for example -1 becomes 0xFFFFFFFF, which
    // matches no entry and shows the unknown text.
    return Lookup(uint32_t(type), {{2, &IDS_SERVERTYPE_MS}, {4, &IDS_SERVERTYPE_DS}},
                  &IDS_SERVERTYPE_UNKNOWN);
}

std::wstring GetServerStateText(uint32_t state) {
    // The table holds three separate ranges: small codes, 0xFF01 and 0xFF02, and codes from
    // 0xFF000001. Codes are compared whole, so 0xFF000001 is the login state and is not mixed up
    // with 1, connecting. Zero and gaps such as 0xFF03 show the NONE text.
    return Lookup(state,
                  {{1, &IDS_SERVERSTATE_CONNECTING},
                   {2, &IDS_SERVERSTATE_WRONGUSERNAME},
                   {3, &IDS_SERVERSTATE_WRONGPASSWORD},
                   {4, &IDS_SERVERSTATE_LOGINFAIL},
                   {5, &IDS_SERVERSTATE_CONNECTED},
                   {6, &IDS_SERVERSTATE_DISCONNECTED},
                   {7, &IDS_SERVERSTATE_CONNECTFAIL},
                   {8, &IDS_SMSCHECKFAILED},
                   {9, &IDS_SERVERSTATE_OFFLINE},
                   {10, &IDS_SERVERSTATE_LOCKED},
                   {11, &IDS_SERVERSTATE_EXPIRED},
                   {12, &IDS_SERVERSTATE_CAMERALISTFAIL},
                   {0xFF01, &IDS_SERVERSTATE_PARSING},
                   {0xFF02, &IDS_SERVERSTATE_PARSEFAIL},
                   {0xFF000001, &IDS_SERVERSTATE_LOGIN},
                   {0xFF000002, &IDS_SERVERSTATE_LOGOUT},
                   {0xFF000003, &IDS_SERVERSTATE_SUBLOGIN},
                   {0xFF000004, &IDS_SERVERSTATE_SUBLOGOUT}},
                  &IDS_SERVERSTATE_NONE);
}

std::wstring GetCameraStateText(uint32_t state) {
    // The numbers do not carry over from the server states: 5 is connected for a server but
    // expired for a camera. A state must go to the function of its own kind, as the wrong one
    // still returns a plausible text.
    return Lookup(state,
                  {{1, &IDS_CAMERASTATE_ONLINE},
                   {2, &IDS_CAMERASTATE_DISCONN},
                   {3, &IDS_CAMERASTATE_OFFLINE},
                   {4, &IDS_CAMERASTATE_CONNFAIL},
                   {5, &IDS_CAMERASTATE_EXPIRED},
                   {6, &IDS_CAMERASTATE_FORBIDDEN},
                   {7, &IDS_CAMERASTATE_OUTVIEWTIME},
                   {8, &IDS_CAMERASTATE_EXCEPT},
                   {9, &IDS_CAMERASTATE_FORWARDLIMIT},
                   {0xFF000001, &IDS_CAMERASTATE_CONNING},
                   {0xFF000002, &IDS_CAMERASTATE_DOWNSTART},
                   {0xFF000003, &IDS_CAMERASTATE_DOWNFINISH},
                   {0xFF000004, &IDS_CAMERASTATE_DOWNSTOP}},
                  &IDS_CAMERASTATE_NONE);
}

std::wstring GetMediaStateText(uint32_t state) {
    // Codes 4 to 6 and 0xFF000007 to 0xFF000009 have no entry and show the NONE text; the last
    // entry ends in hexadecimal A, not in 10.
    return Lookup(state,
                  {{1, &IDS_MEDIASTATE_PLAYING},
                   {2, &IDS_MEDIASTATE_PLAYFAIL},
                   {3, &IDS_MEDIASTATE_PLAYNOPRI},
                   {7, &IDS_MEDIASTATE_MEDIACONNING},
                   {8, &IDS_MEDIASTATE_MEDIACONFAIL},
                   {9, &IDS_MEDIASTATE_PLAYREACHCOUNT},
                   {10, &IDS_MEDIASTATE_PLAYPBFORBID},
                   {0xFF000001, &IDS_MEDIASTATE_WAITINGMEDIADATA},
                   {0xFF000002, &IDS_MEDIASTATE_REQINGMEDIADATA},
                   {0xFF000003, &IDS_MEDIASTATE_MEDIAINITING},
                   {0xFF000004, &IDS_MEDIASTATE_PBDOWNING},
                   {0xFF000005, &IDS_MEDIASTATE_PBDOWNFAIL},
                   {0xFF000006, &IDS_MEDIASTATE_PBDOWNNOPRI},
                   {0xFF00000A, &IDS_MEDIASTATE_PBDOWNFORBID}},
                  &IDS_MEDIASTATE_NONE);
}

std::wstring GetPBStateText(int32_t state) {
    // With no fallback, a state other than 2 or 3 gives an empty string.
    return Lookup(uint32_t(state), {{2, &IDS_PBSTATE_DATEEMPTY}, {3, &IDS_PBSTATE_FINISH}}, nullptr);
}

std::wstring GetDownModeText(bool download) {
    return GetLangText(download ? IDS_MODE_DOWN : IDS_MODE_PLAYBACK);
}

std::wstring GetDownTypeText(int32_t recordType) {
    return Lookup(uint32_t(recordType), {{1, &IDS_DOWNNORMAL}, {2, &IDS_DOWNMOTION}}, nullptr);
}

std::wstring GetPlaySpeedText(uint32_t speed) {
    // Slow speeds are the divisor plus 0x20: 0x2C is 0x20 + 12 and means slow 1/12, while 0x0C
    // means quick 12. A bare 0x20 or an unlisted factor such as 3 gives empty text. 0xFF and 0x100
    // are codes of their own and follow neither pattern.
    return Lookup(speed,
                  {{0x01, &IDS_SPEED_NORMAL},
                   {0x02, &IDS_SPEED_QUICK2},
                   {0x04, &IDS_SPEED_QUICK4},
                   {0x06, &IDS_SPEED_QUICK6},
                   {0x08, &IDS_SPEED_QUICK8},
                   {0x0C, &IDS_SPEED_QUICK12},
                   {0x10, &IDS_SPEED_QUICK16},
                   {0x22, &IDS_SPEED_SLOW1T2},
                   {0x24, &IDS_SPEED_SLOW1T4},
                   {0x26, &IDS_SPEED_SLOW1T6},
                   {0x28, &IDS_SPEED_SLOW1T8},
                   {0x2C, &IDS_SPEED_SLOW1T12},
                   {0x30, &IDS_SPEED_SLOW1T16},
                   {0xFF, &IDS_SPEED_BACK},
                   {0x100, &IDS_SPEED_PREFRAME}},
                  nullptr);
}

std::wstring GetPlaySourceText(uint32_t source) {
    // The three play-source functions differ just in the keys they pass. A new source code goes
    // into the shared table and then needs a key from each of them, in the same parameter order.
    return PlaySource(source, IDS_PLAYSOURCE_PBAUTO, IDS_PLAYSOURCE_PBNSERVER, IDS_PLAYSOURCE_PBSDCARD,
                      IDS_PLAYSOURCE_PBNAS, IDS_PLAYSOURCE_PBNSERVERBK);
}

std::wstring GetPlaySourceSIPText(uint32_t source) {
    return PlaySource(source, IDS_PLAYSOURCE_SIPPBAUTO, IDS_PLAYSOURCE_SIPPBNSERVER,
                      IDS_PLAYSOURCE_SIPPBSDCARD, IDS_PLAYSOURCE_SIPPBNAS, IDS_PLAYSOURCE_SIPPBNSERVERBK);
}

std::wstring GetPlaySourceDownText(uint32_t source) {
    return PlaySource(source, IDS_PLAYSOURCE_PBAUTODOWN, IDS_PLAYSOURCE_PBNSERVERDOWN,
                      IDS_PLAYSOURCE_PBSDCARDDOWN, IDS_PLAYSOURCE_PBNASDOWN, IDS_PLAYSOURCE_PBNSERVERBKDOWN);
}

std::wstring GetLayoutText(uint32_t windows) {
    // The window count must match exactly; 2 or 5 gives empty text, not the nearest layout.
    return Lookup(windows,
                  {{1, &IDS_LAYOUT1},
                   {4, &IDS_LAYOUT4},
                   {6, &IDS_LAYOUT6},
                   {8, &IDS_LAYOUT8},
                   {9, &IDS_LAYOUT9},
                   {16, &IDS_LAYOUT16},
                   {20, &IDS_LAYOUT20},
                   {24, &IDS_LAYOUT24},
                   {25, &IDS_LAYOUT25},
                   {28, &IDS_LAYOUT28},
                   {36, &IDS_LAYOUT36},
                   {49, &IDS_LAYOUT49},
                   {64, &IDS_LAYOUT64}},
                  nullptr);
}

std::wstring GetFrameRateText(uint32_t code) {
    // Two codes share each fixed text, so 8 and 10 both show "10/8". Other codes are shown as
    // their decimal number, so 9 gives "9".
    switch (code) {
        case 8:
        case 10:
            return L"10/8";
        case 12:
        case 15:
            return L"15/12";
        case 25:
        case 30:
            return L"30/25";
        default:
            return FormatNumberW(int32_t(code), 1, L'0', 10);
    }
}

std::wstring GetResolutionText(uint32_t camera, uint8_t resolution) {
    static const wchar_t* const kNames[] = {L"QCIF/QQVGA", L"QCIF/QQVGA", L"CIF/QVGA", L"CIF/QVGA", L"D1/VGA",
                                            L"D1/VGA",     L"HD",         L"720P",     L"960P",     L"SXGA",
                                            L"1080P",      L"3MP",        L"5MP",      L"8MP"};
    // Only the low byte names the resolution. A value of 0x10B is cut to 0x0B, which is 11, and
    // picks "1080P" at index 10.
    const uint32_t kind = GetCameraKernelMan()->GetRESName(camera, resolution) & 0xFF;
    // Kinds count from 1 and the array from 0. The upper bound must follow the number of names; 0
    // and 15 fall through to the unknown text.
    if (kind >= 1 && kind <= 14) {
        return kNames[kind - 1];
    }
    return GetLangText(IDS_RESOLUTION_UNKONWN);
}

std::wstring GetConnTypeText(int32_t type) {
    return Lookup(uint32_t(type), {{1, &IDS_CONNTYPE_TCP}, {2, &IDS_CONNTYPE_UDP}, {3, &IDS_CONNTYPE_HTTP}},
                  &IDS_CONNTYPE_UNKNOW);
}

std::wstring GetAVIRecordErrorText(int error) {
    // An unlisted error is as silent as 0, so a new error code needs its own case here before a
    // user can see it.
    switch (error) {
        case 1:
            // The key is a literal here, not a named constant, so a misspelt one still compiles
            // and simply finds no text.
            return GetLangText(L"IDS_AVIERROR_NOMEDIAHEADER");
        case 2:
            return GetLangText(L"IDS_AVIERROR_OPENFAILED");
        case 3:
            return GetLangText(L"IDS_AVIERROR_WRITEFAILED");
        case 4:
            return GetLangText(L"IDS_AVIERROR_DISKFULL");
        default:
            return std::wstring();
    }
}

std::wstring GetStorageRecordErrorText(int code, bool stopped) {
    // Causes that have two texts use `stopped` to choose between the final message and the one for
    // a paused recording; the other causes ignore it.
    switch (code) {
        case RecordMan::kWriterStorageFull:
            return GetLangText(stopped ? L"IDS_RECORD_DISKFULL" : L"IDS_RECORD_PAUSED");
        case RecordMan::kWriterNoRoot:
            return GetLangText(L"IDS_RECORD_NOROOT");
        case RecordMan::kWriterDiskAbsent:
            return GetLangText(L"IDS_RECORD_PAUSEDABSENT");
        case RecordMan::kWriterDiskTooSmall:
            return GetLangText(stopped ? L"IDS_RECORD_DISKSMALL" : L"IDS_RECORD_PAUSEDSMALL");
        case RecordMan::kWriterReadOnly:
            return GetLangText(L"IDS_RECORD_PAUSEDREADONLY");
        case RecordMan::kWriterMinuteKept:
            return GetLangText(L"IDS_RECORD_MINUTEKEPT");
        default:
            // Unlike the AVI errors, an unknown code here still asks for a text, the general write
            // failure.
            return GetLangText(L"IDS_RECORD_WRITEFAILED");
    }
}

std::wstring GetUpdateImageResultText(uint32_t result) {
    // Zero is a real entry, the success text. Code 1 has no entry and shows the general error,
    // like other unknown results.
    return Lookup(result,
                  {{0, &IDS_UPDATEIMAGE_NOERROR},
                   {2, &IDS_UPDATEIMAGE_NOTOWNERACCOUNT},
                   {3, &IDS_UPDATEIMAGE_INVALIDFTPACCOUNT},
                   {4, &IDS_UPDATEIMAGE_CONNFTPSERVERFAILED},
                   {5, &IDS_UPDATEIMAGE_INVALIDIMAGEPATH},
                   {6, &IDS_UPDATEIMAGE_OPENIMAGEFILEFAILED},
                   {7, &IDS_UPDATEIMAGE_OTHERUPDATE},
                   {8, &IDS_UPDATEIMAGE_UPDATEFAILED}},
                  &IDS_UPDATEIMAGE_ERROR);
}

std::wstring GetDialogTitleText(uint32_t hotKeyID) {
    // Ids outside 1 to 9 have no title and give empty text.
    return Lookup(hotKeyID,
                  {{1, &IDS_TITLE_LOGIN},
                   {2, &IDS_TITLE_LOCALSETTING},
                   {3, &IDS_TITLE_AUTOLOGIN},
                   {4, &IDS_TITLE_CAMERASEARCH},
                   {5, &IDS_TITLE_DOWNLOAD_MANAGE},
                   {6, &IDS_TITLE_IMAGEUPDATE},
                   {7, &IDS_TITLE_HOTKEY},
                   {8, &IDS_TITLE_AVICONVERTER},
                   {9, &IDS_TITLE_RECORDSEARCH}},
                  nullptr);
}

std::wstring FormatHotKeyText(const HotKeyInfo& hotKey) {
    std::wstring text;
    // The order of this list sets the order shown, not the size of the bits: Ctrl is 0x2 and comes
    // before Alt, 0x1. Modifiers 0x6 are 0x2 + 0x4 and give "Ctrl + Shift".
    for (const auto& [bit, name] :
         {std::pair{0x2, L"Ctrl"}, std::pair{0x1, L"Alt"}, std::pair{0x4, L"Shift"}}) {
        if (hotKey.modifiers & bit) {
            text += text.empty() ? name : std::wstring(L" + ") + name;
        }
    }
    // The separator before the key is added only after a modifier, so a plain 7 stays "7".
    if (!text.empty()) {
        text += L" + ";
    }
    // The key code is used directly as a character. This works for A to Z and 0 to 9, whose
    // Windows virtual key codes equal their characters.
    text += wchar_t(hotKey.virtualKey & 0xFFFF);
    return text;
}

std::wstring GetHotKeyText(int32_t hotKeyID) {
    IHotKeyMan* hotKeys = GetHotKeyMan();
    // The id is checked before its record is read, so a hot key that is not set gives empty text
    // instead of a request for a missing record.
    if (!hotKeys->HasHotKey(hotKeyID)) {
        return {};
    }
    std::wstring text = FormatHotKeyText(hotKeys->GetHotKey(hotKeyID));
    // A hot key that is set but not registered still shows its keys, with the note in parentheses
    // straight after them and no space between.
    if (!hotKeys->IsHotKeyRegistered(hotKeyID)) {
        text += L"(" + GetLangText(IDS_REGISTER_ALREADY) + L")";
    }
    return text;
}
