#pragma once
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IRealTimeInitMan.h"

class CRealTimeInitMan : public IRealTimeInitMan, public ISingletonBase {
public:
    explicit CRealTimeInitMan(IRTMediaKernelMan* kernel) : m_kernel(kernel) {}

    bool OpenMedia(uint32_t camera) override;
    bool CloseMedia(uint32_t camera) override;
    bool CloseUnusedMedia() override;

private:
    IRTMediaKernelMan* m_kernel;
    std::map<uint32_t, int> m_uses;
};
