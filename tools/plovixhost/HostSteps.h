#pragma once
// The page's steps over a created control: calls by name, waits for events, the tree walk, pumping
// and pictures of the control.
#include <map>
#include <string>
#include <vector>

#include "platform/com/com.h"

namespace plovixhost {

// Splits a step at blanks; double quotes group a text (the quotes are dropped).
std::vector<std::string> SplitStep(const std::string& step);

class Page final : public IDispatch {
public:
    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Connects to the control's events; false when it offers none.
    bool Connect(IDispatch* control);
    void Disconnect();
    // The page's window that the control fills (for pictures).
    void SetWindow(HWND window) { window_ = window; }
    // A `call` step is running the control's method.
    bool Calling() const { return calling_; }
    // The control runs a dialog modally, for a call or by itself: `type`, `press` and `slide` act
    // on it.
    void OnModal(HWND dialog) { dialogs_.push_back(dialog); }
    // A dialog has ended but its modal loop has not returned yet: the next step waits for it, so
    // that it does not run inside the ending dialog's loop.
    bool DialogEnding();
    // Runs one step; false when it failed (its line is printed either way).
    bool Run(const std::string& step);

    int Calls() const { return calls_; }
    int Events() const { return events_; }
    int Failed() const { return failed_; }

    // The event sink (a member of the page: its references do not own it).
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override;

private:
    struct Seen {
        std::string name;
        std::string first;  // the first argument as text
        std::string args;   // every argument as the event line shows them
    };

    bool Call(const std::vector<std::string>& words);
    bool Wait(const std::vector<std::string>& words);
    bool Pump(int milliseconds);
    bool Tree();
    bool Shot(const std::string& file);
    // A left-button press, move or release at a point of the page, as the window under it gets it.
    bool Mouse(const std::string& action, int x, int y);
    // A key pressed or released where the keyboard focus is.
    bool Key(bool down, const std::string& name);
    // Types a text into a control of the open modal dialog, or presses one of its buttons, as the
    // user would: a hidden, disabled or read-only control refuses.
    bool Type(const std::string& id, const std::string& text);
    bool Press(const std::string& id);
    // Moves a track bar of the open modal dialog to a position, as the user's drag would.
    bool Slide(const std::string& id, int position);
    HWND DialogItem(const std::string& id);
    std::string Expand(const std::string& word) const;
    // Calls a method by name with the arguments (declaration order) into result; the HRESULT.
    HRESULT Invoke(const std::string& name, std::vector<VARIANT>& argsLastFirst, VARIANT& result);
    // A key-taking method's answer as printed (a failed call answers an empty text), and as a number.
    std::string KeyText(const char* name, LONG key);
    LONG KeyCall(const char* name, LONG key);
    void Walk(const char* kind, LONG key, const char* nameMethod, const char* stateMethod, int& cameras);
    void WalkGroups(LONG first, int& cameras, int depth);

    IDispatch* control_ = nullptr;
    HWND window_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    std::map<std::string, std::string> variables_;
    std::vector<Seen> seen_;
    std::vector<HWND> dialogs_;
    bool calling_ = false;
    size_t waited_ = 0;  // events before this index were taken by a wait
    int calls_ = 0;
    int events_ = 0;
    int failed_ = 0;
};

// A variant as the page prints it: texts quoted, arrays as bytes=N, by-reference values read
// through their pointers.
std::string VariantText(const VARIANT& value);

}  // namespace plovixhost
