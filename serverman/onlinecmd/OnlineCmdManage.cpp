#include "serverman/onlinecmd/OnlineCmdManage.h"

#include "serverman/ServerManInstImp.h"

namespace ServerMan {

void CIntraCmdManage::RaiseFor(uint32_t key, const void* record,
                               void (IIntraCmdManageSink::*event)(uint32_t, const void*)) {
    if (key == 0 || record == nullptr || m_inst->GetCameraItem(key) == nullptr)
        return;
    Raise([&](IIntraCmdManageSink* s) { (s->*event)(key, record); });
}

}  // namespace ServerMan
