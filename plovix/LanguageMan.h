#pragma once
// The control's texts by numeric id in the page's language. Each language's texts are a resource of
// the control (English complete; the others may lack keys, which then read in English).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace plovix {

// Ids of the texts the control shows.
enum LanguageTextId : uint32_t {
    IDS_SAVE = 10001,
    IDS_EXIT = 10002,
    IDS_OK = 10003,
    IDS_CANCEL = 10004,
    IDS_BROWSE = 10005,
    IDS_CLOSE = 10006,
    IDS_ERROR = 10007,
    IDS_VIEW = 10008,
    IDS_TIMES = 10009,
    IDS_SERVER_PARSING = 10020,
    IDS_SERVER_PARSEERROR = 10021,
    IDS_SERVER_CONNING = 10022,
    IDS_SERVER_CONNFAIL = 10023,
    IDS_SERVER_WRONGUSER = 10024,
    IDS_SERVER_WRONGPASS = 10025,
    IDS_SERVER_LOGINFAIL = 10026,
    IDS_SERVER_GETCAMLIST = 10027,
    IDS_SERVER_DISCONN = 10028,
    IDS_SERVER_CONNED = 10029,
    IDS_SERVER_INIT = 10030,
    IDS_SERVER_LOCKED = 10031,
    IDS_SERVER_EXPIRED = 10032,
    IDS_CAMERA_OFFLINE = 10040,
    IDS_CAMERA_CONNING = 10041,
    IDS_CAMERA_CONNFAIL = 10042,
    IDS_CAMERA_MEDIACONNING = 10043,
    IDS_CAMERA_MEDIACONNFAIL = 10044,
    IDS_CAMERA_PLAYFAIL = 10045,
    IDS_CAMERA_PLAYNOPRI = 10046,
    IDS_CAMERA_MEDIAREQING = 10047,
    IDS_CAMERA_MEDIAWAITING = 10048,
    IDS_CAMERA_RECDATAEMPTY = 10049,
    IDS_CAMERA_BUFFING = 10050,
    IDS_CAMERA_BUFFREMAIN = 10051,
    IDS_CAMERA_DISCONN = 10052,
    IDS_CAMERA_PLAYFINISH = 10053,
    IDS_CAMERA_PLAYREACH = 10054,
    IDS_CAMERA_EXPIRED = 10055,
    IDS_CAMERA_FORBIDDEN = 10056,
    IDS_CAMERA_OUTVIEWTIME = 10057,
    IDS_CAMERA_EXCEPT = 10058,
    IDS_CAMERA_PBFORBIDDEN = 10059,
    IDS_CAMERA_FORWARDLIMIT = 10060,
    IDS_SNAPSHOT = 10070,
    IDS_SNAPSHOT_SETTING = 10071,
    IDS_SNAPSHOT_SAVETYPE = 10072,
    IDS_SNAPSHOT_AUTO = 10073,
    IDS_SNAPSHOT_MANUAL = 10074,
    IDS_SNAPSHOT_SAVEPATH = 10075,
    IDS_SNAPSHOT_PATHERROR = 10076,
    IDS_SNAPSHOT_ERROR = 10077,
    IDS_RECORD_SETTING = 10090,
    IDS_RECORD_SAVEPATH = 10091,
    IDS_RECORD_PATHERROR = 10092,
    IDS_RECORD_ERROR = 10093,
    IDS_ACTIVEX_SETTING = 10100,
    IDS_PTZPOS_ZOOM = 10110,
    IDS_PLAYSOURCE_SELECT = 10120,
    IDS_PLAYSOURCE_SDCARD = 10121,
    IDS_PLAYSOURCE_NSERVER = 10122,
    IDS_PLAYSOURCE_NSERVERBK = 10123,
    IDS_PLAYSOURCE_NAS = 10124,
    IDS_PLAYSOURCE_NVR = 10125,
    IDS_DIGITALZOOM = 10130,
    IDS_DIGITALZOOM_RESET = 10131,
    IDS_PRESET_360 = 10140,
    IDS_PRESET_180 = 10141,
    IDS_PRESET_AUTOSCAN = 10142,
    IDS_PRESET_REGIONSCAN = 10143,
    // The preset menu asks for this id.
    IDS_PRESET_ALWAYSSCAN = 548,
    IDS_PRESET_REGIONSCAN_LEFT = 10145,
    IDS_PRESET_REGIONSCAN_RIGHT = 10146,
    IDS_PRESET_ORIGION = 10147,
    IDS_PRESET_OPENMENU = 10148,
    IDS_PRESET_CLOSEMENU = 10149,
    IDS_PRESET_RESET = 10150,
    IDS_CHANNELTYPE_INFO = 10160,
    IDS_CHANNELTYPE_SELECT = 10161,
    IDS_CHANNELTYPE_ALL = 10162,
    IDS_CHANNELTYPE_ONE = 10163,
};

class ILanguageMan {
public:
    // Another language reloads the current texts.
    virtual void SetLanguage(uint16_t language) = 0;
    virtual uint16_t GetLanguage() = 0;
    // The text with its first "%1" replaced by the number.
    virtual std::wstring GetTextWithNumber(uint32_t id, uint32_t number) = 0;
    // The current language's text, else the English one, else empty.
    virtual std::wstring GetText(uint32_t id) = 0;

protected:
    ~ILanguageMan() = default;
};

class CLanguageMan final : public ILanguageMan {
public:
    CLanguageMan();

    void SetLanguage(uint16_t language) override;
    uint16_t GetLanguage() override;
    std::wstring GetTextWithNumber(uint32_t id, uint32_t number) override;
    std::wstring GetText(uint32_t id) override;

private:
    std::mutex lock_;
    uint16_t language_ = 9;
    std::map<uint32_t, std::wstring> current_;
    std::map<uint32_t, std::wstring> english_;
};

// The process's one language table.
ILanguageMan* GetLanguageMan();

// The language resource chosen for a language id (by its primary language).
int LanguageResourceId(uint16_t language);
// Reads a language resource: UTF-16LE text after its byte-order mark, lines "KEY text" at CR LF;
// unknown keys are skipped and the first text of an id stays.
std::map<uint32_t, std::wstring> ParseLanguageTexts(const std::string& resource);

}  // namespace plovix
