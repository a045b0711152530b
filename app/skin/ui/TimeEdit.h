#pragma once
// A date and time field over an ordinary edit control: it takes the edit's window procedure, paints
// the value as YYYY-MM-DD hh:mm:ss (or a part of it), selects one number at a time and changes it
// with the arrow keys, the wheel, HOME, END or typed digits, telling the parent after each change.
#include <cstdint>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

// Sent to the parent after every change made by the user; the parent reads the value with GetTime.
constexpr UINT UM_TIMEEDIT_CHANGED = WM_APP + 0x0E;

class CTimeEdit {
public:
    static constexpr int kFields = 11;

    CTimeEdit();
    virtual ~CTimeEdit();
    CTimeEdit(const CTimeEdit&) = delete;
    CTimeEdit& operator=(const CTimeEdit&) = delete;

    // A nonzero flag gives a border 2 pixels wide, zero 1 pixel.
    void Attach(HWND hwnd, BOOL wideBorder);
    HWND Detach();
    HWND GetHwnd() const { return hwnd_; }
    // 0 hh:mm:ss, 1 YYYY-MM-DD, 3 hh:mm, any other YYYY-MM-DD hh:mm:ss.
    void SetMode(int mode);
    int SetFieldSkip(int field, uint8_t skip);
    SYSTEMTIME* GetTime(SYSTEMTIME* time) const;
    uint64_t GetTimeNumber() const;
    void SetTime(SYSTEMTIME time);
    void SetTextColor(COLORREF colour) { textColour_ = colour; }
    void SetSelTextColor(COLORREF colour) { selTextColour_ = colour; }
    HBRUSH SetSelColors(COLORREF text, COLORREF background);
    void SetBkColor(COLORREF colour) { bkColour_ = colour; }
    void SetBorder(COLORREF colour, BOOL enabled);
    void EnableBorder(BOOL enabled) { borderEnabled_ = enabled != 0; }
    BOOL SetBackground(HBITMAP parentPicture);
    int GetSelectedField() const { return selected_; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Measure();
    int FieldFromPoint(int x) const;
    int ShownWidth() const;
    int Value(int field) const;
    void SetValue(int field, int value);
    int Maximum(int field) const;
    int Minimum(int field) const;
    int DaysOfMonth() const;
    void ClampDay();
    void SelectField(int field);
    void NextField(int start);
    void PrevField(int start);
    bool SelectionShown() const { return selected_ >= first_ && selected_ < end_; }
    // Moves the selected number one step toward its minimum or maximum, or onto it; nothing at all
    // when it is not on the near side of that limit.
    void Change(int limit, bool step);
    void Type(WCHAR ch);
    void Changed();
    void Invalidate(BOOL erase) const;

    int borderWidth_ = 2;
    uint16_t year_ = 1972;
    uint8_t month_ = 1;
    uint8_t day_ = 1;
    uint8_t hour_ = 0;
    uint8_t minute_ = 0;
    uint8_t second_ = 0;
    HWND hwnd_ = nullptr;
    // The procedure this object replaced, kept per object so each edit gets its own back.
    WNDPROC previous_ = nullptr;
    HBRUSH highlight_ = nullptr;
    HBITMAP background_ = nullptr;
    COLORREF bkColour_ = 0xFFFFFF;
    COLORREF selTextColour_ = 0xFFFFFF;
    COLORREF textColour_ = 0;
    COLORREF borderColour_ = 0;
    bool borderEnabled_ = false;
    int widths_[kFields] = {};
    int selected_ = -1;
    int typed_ = 0;
    int mode_ = 2;
    uint8_t skip_[kFields] = {};
    int first_ = 0;
    int end_ = kFields;
};
