/*
 * Keeps the paint settings and button state of a combo box in one base class, which two derived
 * classes extend with item content of their own. The inline setters only store a value for later
 * painting. Both derived classes override DrawItemContent and leave DrawItem alone, so whatever
 * DrawItem does is common to text and picture items. They keep content and item data in maps keyed
 * by id, and turn a list position into an id with IdAt.
 */
#pragma once
// Owner-drawn combo boxes painted in the dialog's colours with an optional border and a skinned
// drop-down button, the combo box whose items are wide texts kept by generated id, and the edit
// with a drawn border.
#include <map>
#include <memory>
#include <string>

#include "app/skin/SkinPicture.h"
#include "platform/ui/controls.h"

class CZkComboBox : public CComboBox {
public:
    static constexpr UINT_PTR kHoverTimer = 1001;

    BOOL SetPicture(UINT resourceId, const std::wstring& type, int columns, int rows);
    BOOL SetPicture(const std::wstring& path, int columns, int rows);
    // A bare nullptr matches this overload and the HBITMAP one equally well and does not compile,
    // so a null argument needs a cast.
    BOOL SetPicture(CBitmap* bitmap, int columns, int rows);
    void SetPicture(HBITMAP shared, int columns, int rows);
    BOOL SetPictureLayout(int columns, int rows);
    // The window keeps a height of 1; the height goes to the selection field.
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    LRESULT MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void ExtendHeight(int pixels);
    CRect GetButtonRect() const;
    void SetActive(BOOL active);
    BOOL IsActive() const { return active_; }
    // A border alone makes the box skinned: with borderEnabled_ true and no picture this is TRUE,
    // and it is FALSE only when both are absent.
    BOOL IsSkinned() const { return borderEnabled_ || picture_.GetHandle() != nullptr; }
    void UpdateButtonState();
    int GetButtonState() const { return buttonState_; }
    BOOL IsHover() const { return hover_; }
    BOOL IsPressed() const { return pressed_; }
    BOOL IsDropDown() const { return dropDown_; }
    BOOL IsDropDownList() const { return dropDownList_; }
    BOOL IsOwnerDrawFixed() const { return ownerDrawFixed_; }
    BOOL IsOwnerDrawVariable() const { return ownerDrawVariable_; }
    BOOL IsOwnerDraw() const { return ownerDrawFixed_ || ownerDrawVariable_; }
    // Only the flag changes and no repaint is requested, as with the colour and format setters
    // below. On a visible window the caller has to invalidate to show the new look.
    void EnableBorder(BOOL enable) { borderEnabled_ = enable != 0; }
    BOOL IsBorderEnabled() const { return borderEnabled_; }
    void SetBorderColor(COLORREF colour) { borderColour_ = colour; }
    COLORREF GetBorderColor() const { return borderColour_; }
    void SetBkColor(COLORREF colour) { bkColour_ = colour; }
    COLORREF GetBkColor() const { return bkColour_; }
    void SetTextColor(COLORREF colour) { textColour_ = colour; }
    COLORREF GetTextColor() const { return textColour_; }
    void SetSelBkColor(COLORREF colour) { selBkColour_ = colour; }
    COLORREF GetSelBkColor() const { return selBkColour_; }
    void SetSelTextColor(COLORREF colour) { selTextColour_ = colour; }
    COLORREF GetSelTextColor() const { return selTextColour_; }
    void SetDisabledBkColor(COLORREF colour) { disabledBkColour_ = colour; }
    COLORREF GetDisabledBkColor() const { return disabledBkColour_; }
    void SetDisabledTextColor(COLORREF colour) { disabledTextColour_ = colour; }
    COLORREF GetDisabledTextColor() const { return disabledTextColour_; }
    void SetFillSelBk(BOOL fill) { fillSelBk_ = fill != 0; }
    BOOL GetFillSelBk() const { return fillSelBk_; }
    void SetUseSelTextColor(BOOL use) { useSelText_ = use != 0; }
    BOOL GetUseSelTextColor() const { return useSelText_; }
    void SetFillDisabledBk(BOOL fill) { fillDisabledBk_ = fill != 0; }
    BOOL GetFillDisabledBk() const { return fillDisabledBk_; }
    void SetUseDisabledTextColor(BOOL use) { useDisabledText_ = use != 0; }
    BOOL GetUseDisabledTextColor() const { return useDisabledText_; }
    void SetDrawFocusRect(BOOL draw) { drawFocus_ = draw != 0; }
    BOOL GetDrawFocusRect() const { return drawFocus_; }
    void SetTextFormat(UINT format) { format_ = format; }
    UINT GetTextFormat() const { return format_; }
    int GetBorderWidth() const { return borderWidth_; }

    void PreSubclassWindow() override;
    void DrawItem(DRAWITEMSTRUCT* item) override;
    virtual void DrawItemContent(DRAWITEMSTRUCT* item, CDC* dc);
    void OnPaint() override;
    void OnDestroy() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    BOOL AfterPicture(int loaded, int columns, int rows);
    void StartTimer();
    void StopHover(BOOL erase);
    bool OnButton(CPoint point) const;

    CSkinPicture picture_;
    int columns_ = 0;
    int rows_ = 0;
    bool hover_ = false;
    bool pressed_ = false;
    int buttonState_ = 0;
    bool timerRunning_ = false;
    bool dropDown_ = false;
    bool dropDownList_ = false;
    bool ownerDrawFixed_ = false;
    bool ownerDrawVariable_ = false;
    int buttonWidth_ = 0;
    COLORREF borderColour_ = 0;
    COLORREF bkColour_ = 0xFFFFFF;
    COLORREF textColour_ = 0;
    COLORREF selBkColour_ = 0;
    COLORREF selTextColour_ = 0xFFFFFF;
    COLORREF disabledBkColour_ = 0xFFFFFF;
    COLORREF disabledTextColour_ = 0x808080;
    bool borderEnabled_ = false;
    bool fillSelBk_ = true;
    bool useSelText_ = true;
    bool fillDisabledBk_ = false;
    bool useDisabledText_ = true;
    bool drawFocus_ = false;
    // DT_VCENTER takes effect only together with DT_SINGLELINE, and DT_NOPREFIX shows an ampersand
    // as it is instead of underlining the next letter. SetTextFormat replaces all three, so flags
    // to be kept must be passed again.
    UINT format_ = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    BOOL active_ = TRUE;
    int borderWidth_ = 1;
};

// Ids make the maps independent of list positions. If positions 0, 1 and 2 hold ids 5, 6 and 7 and
// position 0 is deleted, ids 6 and 7 move to positions 0 and 1 while their map entries stay as
// they are.
class CZkWComboBox : public CZkComboBox {
public:
    int AddString(const std::wstring& text);
    int AddString(const char* text);
    int InsertString(int index, const std::wstring& text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    BOOL GetItemText(int index, std::wstring& text) const;
    // Positions whose item has exactly this text, the first at or after start, else the first.
    int FindString(int start, const std::wstring& text) const;
    int FindString(int start, const char* text) const;
    int SelectString(int start, const std::wstring& text);
    int SelectString(int start, const char* text);
    int SetCurSel(int index);
    // The list itself holds the item's id: its data lives beside it, pointers as any value.
    int SetItemData(int index, DWORD_PTR value);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data) {
        return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }

    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    // Windows orders an owner-drawn CBS_SORT list through this call, so the answer must be
    // consistent: negative puts item 1 first, 0 means equal, positive puts item 2 first.
    int CompareItem(COMPAREITEMSTRUCT* item) override;
    void DrawItemContent(DRAWITEMSTRUCT* item, CDC* dc) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int IdAt(int index) const;
    int Put(UINT message, int index, const std::wstring& text);
    void ShowText(int index);

    std::map<int, std::wstring> texts_;
    // Separate from texts_, so an item can have a text and no entry here. When an item goes, its
    // id has to leave both maps.
    std::map<int, DWORD_PTR> data_;
    int lastId_ = 0;
    std::wstring pending_;
};

// Every item is a picture the combo box owns, with an optional data value.
class CZkPicComboBox : public CZkComboBox {
public:
    ~CZkPicComboBox() override;
    int AddPicture(UINT resourceId, const std::wstring& type);
    int AddPicture(const std::wstring& path);
    int AddPicture(CBitmap* bitmap);
    int AddPicture(HBITMAP shared);
    int InsertPicture(int index, UINT resourceId, const std::wstring& type);
    int InsertPicture(int index, const std::wstring& path);
    int InsertPicture(int index, CBitmap* bitmap);
    int InsertPicture(int index, HBITMAP shared);
    int DeleteString(int index);
    BOOL GetPicture(int index, CBitmap* bitmap) const;
    HBITMAP GetPictureHandle(int index) const;
    BOOL GetPictureSize(int index, SIZE* size) const;
    int SetItemData(int index, DWORD_PTR value);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data) {
        return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }

    void PreSubclassWindow() override;
    // Windows asks once for a CBS_OWNERDRAWFIXED box but for each item of a CBS_OWNERDRAWVARIABLE
    // one, so pictures of different heights need the variable style.
    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    void DrawItemContent(DRAWITEMSTRUCT* item, CDC* dc) override;

private:
    struct PictureItem {
        CSkinPicture picture;
        SIZE size{};
    };
    int IdAt(int index) const;
    // The returned pointer is borrowed from pictures_ and must not be kept past the deletion of
    // that item.
    const PictureItem* ItemAt(int index) const;
    // Adds (index -1) or inserts the loaded item; the item is dropped when loading failed.
    int Put(int index, std::unique_ptr<PictureItem> item, int loaded);

    // Put takes its item by value, so ownership passes with std::move. The load result has to be
    // computed in an earlier statement, since the evaluation order of arguments is not fixed and
    // the item might already have been moved.
    std::map<int, std::unique_ptr<PictureItem>> pictures_;
    std::map<int, DWORD_PTR> data_;
    int lastId_ = 0;
};

class CZkEditBase : public CEdit {
public:
    // Stores the colour without invalidating, so a visible edit needs a repaint to show it.
    void SetBorderColor(COLORREF colour) { borderColour_ = colour; }
    int GetBorderWidth() const { return borderWidth_; }
    void PreSubclassWindow() override;
    void OnPaint() override;

private:
    COLORREF borderColour_ = 0;
    int borderWidth_ = 2;
};
