#pragma once
// A page of the local settings: a child pane on its own template that checks and stores its input
// as a whole when the frame's OK asks it to.
#include "app/skin/ui/DialogBase.h"

class CSettingPane : public CDialogChild {
public:
    using CDialogChild::CDialogChild;
    // Stores every value and answers true; or shows a balloon tip at the first bad field, stores
    // nothing and answers false.
    virtual bool Apply() = 0;
};
