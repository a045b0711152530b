/*
 * Lets an intranet answer through only when its record and camera both exist.
 */
#include "serverman/onlinecmd/OnlineCmdManage.h"

#include "serverman/ServerManInstImp.h"

namespace ServerMan {

bool CIntraCmdManage::Known(uint32_t key, const void* record) {
    return key != 0 && record != nullptr && m_inst->GetCameraItem(key) != nullptr;
}

}  // namespace ServerMan
