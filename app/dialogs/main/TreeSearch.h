#pragma once
// The name search of a camera-tree panel: its search mode swaps the show-type and search buttons
// for the search edit and the leave button, the edit's text becomes the play settings' filter in
// the mode chosen from the menu, and the buttons' tips and picture tell the filter. Live view and
// remote playback keep their filters apart.
#include <string>

#include "app/model/servers/IPLaySettingMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"

class CTreeSearch {
public:
    struct Filter {
        std::wstring (IPLaySettingMan::*get)(int* mode);
        void (IPLaySettingMan::*set)(const std::wstring& text, int mode);
    };
    struct Controls {
        CZkButtonST* showType;
        CZkButtonST* search;
        CZkButtonST* leave;
        CZkEditBase* edit;
    };
    CTreeSearch(CDialogBase* panel, Filter filter, Controls controls);

    // Keeps a copy of the leave button's picture, shown on the search button while a filter is set.
    void Init();
    // Mode 0 searches camera names, 1 group names.
    void Enter(int mode);
    // The filter itself stays.
    void Leave();
    void Clear();
    void OnTextChange();
    // The buttons' tips and picture from the filter.
    void ShowFilter();

private:
    CDialogBase* m_panel;
    Filter m_filter;
    Controls m_controls;
    CBitmap m_leavePicture;
};
