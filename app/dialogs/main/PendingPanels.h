#pragma once
// The panels the containers host whose content comes with their own windows: plain panes on their
// templates until then.
#include "app/skin/ui/DialogBase.h"

#define ZELK_PENDING_PANEL(name, base, templateId)                \
    class name : public base {                                    \
    public:                                                       \
        explicit name(CWnd* parent) : base(templateId, parent) {} \
    };

ZELK_PENDING_PANEL(CDlgQuality, CDialogChild, 144)
ZELK_PENDING_PANEL(CDlgBCHS, CDialogChild, 145)
ZELK_PENDING_PANEL(CDlgPTZ, CDialogChild, 146)

#undef ZELK_PENDING_PANEL
