#pragma once
// The ways to reach a media server behind a directory server, as the directory describes them:
// a wide copy that cameras and directory-listed servers hand to the application. The holder owns
// the texts that the record points to; the record stays valid until the holder's next change.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ServerConn {
struct MSConnEndpoint;
struct MSConnSideInfo;
struct MSConnRequest;
struct MSConnPairRequest;
}  // namespace ServerConn

namespace ServerMan {

// Address text, its list of further address texts and the part's port and flag values.
template <size_t N>
struct ConnServerPart {
    const wchar_t* text = L"";
    uint32_t count = 0;
    const wchar_t* const* list = nullptr;  // null when count is 0
    uint16_t values[N] = {};
};

// One end of a media server: four port pairs (TCP, UDP) and the flags.
using ConnServerGroup = ConnServerPart<9>;
// This client's side: client TCP and UDP ports, listener TCP and UDP ports, flags.
using ConnServerCommon = ConnServerPart<5>;

struct ConnServerParam {
    ConnServerGroup direct;
    ConnServerGroup relayA;
    ConnServerGroup relayB;
    ConnServerCommon common;
};

class CConnDServerParamHelper {
public:
    CConnDServerParamHelper() = default;
    CConnDServerParamHelper(const CConnDServerParamHelper&) = delete;
    CConnDServerParamHelper& operator=(const CConnDServerParamHelper&) = delete;
    virtual ~CConnDServerParamHelper() = default;

    void ResetParam();
    void SetFromParam(const ConnServerParam* param);
    // Any part may be null; its texts are then empty and its values 0.
    void SetFromDirectory(const ServerConn::MSConnEndpoint* direct, const ServerConn::MSConnEndpoint* relayA,
                          const ServerConn::MSConnEndpoint* relayB, const ServerConn::MSConnSideInfo* common);
    void SetFromDirectoryDirect(const ServerConn::MSConnRequest& record);
    void SetFromDirectoryRelay(const ServerConn::MSConnPairRequest& record);
    void SetFromSubServerParams(const ServerConn::MSConnRequest& record);
    bool IsSame(const ConnServerParam* other) const;
    const ConnServerParam* GetParam() const { return m_param.get(); }

private:
    struct PartTexts {
        std::wstring text;
        std::vector<std::wstring> list;
        std::vector<const wchar_t*> pointers;
    };
    // Points the record's parts at the kept texts.
    void Link();

    std::unique_ptr<ConnServerParam> m_param;
    std::array<PartTexts, 4> m_texts;
};

}  // namespace ServerMan
