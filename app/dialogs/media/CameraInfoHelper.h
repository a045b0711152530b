#pragma once
// The camera information dialog's tree: its groups and items in the order the dialog lists them.
#include "app/dialogs/media/InfoHelper.h"

class CCameraInfoHelper : public CInfoHelperEx {
public:
    using CInfoHelperEx::CInfoHelperEx;
    void Fill() override;
};
