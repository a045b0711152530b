/*
 * Declares the helper that owns a session's overlay buttons: a map of records by id, each with a
 * window only while the session has a render window.
 */
#pragma once
#include <map>
#include <string>

#include "media/viewer/IVideoButtonHelper.h"
#include "platform/windowclass.h"

class CVideoSessionBase;

class CVideoButtonHelper : public IVideoButtonHelper {
public:
    explicit CVideoButtonHelper(CVideoSessionBase* session);
    virtual ~CVideoButtonHelper();

    int AddButton(int x, int y, HBITMAP bitmap, int imageCount, int imageIndex, UINT notifyMessage,
                  HWND notifyWindow, int placement) override;
    bool RemoveButton(int id) override;
    void SetButtonImage(int id, int index) override;
    int GetButtonImage(int id) override;
    int GetButtonImageCount(int id) override;
    void ShowButton(int id, bool show) override;
    int IsButtonShown(int id) override;
    void EnableButton(int id, bool enable) override;
    int IsButtonEnabled(int id) override;
    void SetButtonText(int id, const wchar_t* text) override;
    HWND GetButtonWindow(int id) override;

    // Called by the session: on stop, on start (in the new render window) and on layout.
    void DestroyWindows();
    void CreateWindows(HWND render);
    void Layout(int width, int height);

private:
    // What is needed to build the button's window again after a restart; setters change the record
    // first and then the window, if there is one.
    struct Button {
        HBITMAP bitmap = nullptr;  // not owned
        int imageCount = 1;
        int imageIndex = 0;
        // In client coordinates of the render window; Layout moves it but keeps its size.
        RECT rect{};
        // The video size for which rect is right; Layout shifts by the difference from it.
        int lastWidth = 0;
        int lastHeight = 0;
        UINT notifyMessage = 0;
        HWND notifyWindow = nullptr;
        // Null while the session is stopped or when creation failed, so it is tested before use.
        HWND window = nullptr;
        std::wstring text;
        bool shown = true;
        bool enabled = false;  // a new button's window is enabled; the flag says what a restart applies
        int placement = 0;
    };

    Button* Find(int id);
    void CreateWindowFor(Button& button, HWND render);
    static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnButtonMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    zplat::CWindowClassUse m_class;
    CVideoSessionBase* m_session;
    std::map<int, Button> m_buttons;
    // Starts at 1 because 0 is AddButton's failure result.
    int m_nextId = 1;
};
