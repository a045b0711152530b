#pragma once
// The bottom bars' common base.
#include "app/skin/ui/DialogBase.h"

// A bar whose child controls follow the main window's lock; the bar itself stays enabled.
class CLockableBar : public CDialogChild {
public:
    using CDialogChild::CDialogChild;
    void SetLocked(bool locked);
};
