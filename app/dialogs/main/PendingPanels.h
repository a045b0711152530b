#pragma once
// The panels the containers host whose content comes with their own windows: plain panes on their
// templates until then. The bars keep the lock operation the bottom pane calls.
#include "app/skin/ui/DialogBase.h"

// A bar whose child controls follow the main window's lock; the bar itself stays enabled.
class CLockableBar : public CDialogChild {
public:
    using CDialogChild::CDialogChild;
    void SetLocked(bool locked);
};

#define ZELK_PENDING_PANEL(name, base, templateId)                \
    class name : public base {                                    \
    public:                                                       \
        explicit name(CWnd* parent) : base(templateId, parent) {} \
    };

ZELK_PENDING_PANEL(CDlgRightRealtime, CDialogChild, 138)
ZELK_PENDING_PANEL(CDlgRightPBTele, CDialogChild, 139)
ZELK_PENDING_PANEL(CDlgRightPBLocal, CDialogChild, 140)
ZELK_PENDING_PANEL(CDlgBottomRealtime, CLockableBar, 141)
ZELK_PENDING_PANEL(CDlgBottomPBTele, CLockableBar, 142)
ZELK_PENDING_PANEL(CDlgBottomPBLocal, CLockableBar, 143)
ZELK_PENDING_PANEL(CDlgQuality, CDialogChild, 144)
ZELK_PENDING_PANEL(CDlgBCHS, CDialogChild, 145)
ZELK_PENDING_PANEL(CDlgPTZ, CDialogChild, 146)

#undef ZELK_PENDING_PANEL
