#pragma once
// The server information dialog's tree: its items in the order the dialog lists them.
#include "app/dialogs/media/InfoHelper.h"

class CServerInfoHelper : public CInfoHelperEx {
public:
    using CInfoHelperEx::CInfoHelperEx;
    void Fill() override;
};
