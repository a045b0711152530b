/*
 * Binds a range picker and a format picker to one camera and keeps both current through the sinks
 * the dialog inherits. Search answers feed the range, camera events change the name, the text or
 * the search, and source and server events refresh the state text. The sinks are registered when
 * the dialog is initialised and released in OnDestroy.
 */
#pragma once
// Downloads one camera's server recordings over a range picked from the dates, hours and minutes
// that hold recordings, asked of the download media step by step, as BIN files, AVI or both.
#include <cstdint>
#include <string>

#include "app/dialogs/media/DownloadChoices.h"
#include "app/dialogs/media/SearchedTimeRange.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"

class CDlgCameraDownload : public CDialogPopup,
                           public ICameraCommandConnSink,
                           public ICameraPreRemoveSink,
                           public ICameraRenameSink,
                           public ICameraStateChangeSink,
                           public IPBDownSearchDateSink,
                           public IPBDownSearchHourSink,
                           public IPBDownSearchMinuSink,
                           public ICameraPBAutoValidSink,
                           public ICameraPBNServerValidSink,
                           public ICameraPBNServerBKValidSink,
                           public ICameraPBSDCardValidSink,
                           public ICameraPBNASValidSink,
                           public IServerPriviligeSink {
public:
    static constexpr UINT kTemplate = 156;
    static constexpr UINT_PTR kSearchTimer = 101;
    // In milliseconds; a shorter period repeats unanswered searches more often.
    static constexpr UINT kSearchPeriod = 5000;

    CDlgCameraDownload(uint32_t camera, const std::wstring& prefix, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

    void OnCameraCommandConn(uint32_t camera) override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnCameraRename(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnPBDownSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) override;
    // Hours and minutes come without a count, unlike the dates, and go straight on to m_range.
    void OnPBDownSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) override;
    void OnPBDownSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) override;
    void OnCameraPBAutoValid(uint32_t camera) override;
    void OnCameraPBNServerValid(uint32_t camera) override;
    void OnCameraPBNServerBKValid(uint32_t camera) override;
    void OnCameraPBSDCardValid(uint32_t camera) override;
    void OnCameraPBNASValid(uint32_t camera) override;
    void OnServerPrivilige(uint32_t server) override;

    // Can be called at any time once the controls exist: without a camera, a running search or a
    // command link it returns without a request.
    void ContinueSearch();
    void UpdateStateText();
    void UpdateControls();
    // Gives 0 once the camera has been removed, not the value passed to the constructor.
    uint32_t GetCamera() const { return m_camera; }

    CSearchedTimeRange m_range;
    CDownloadChoices m_choices;

private:
    void UpdateName();
    // The state text again when the play source setting is this one.
    void OnSourceValid(uint32_t camera, uint32_t source);
    // Also false without a camera or a camera manager, so callers need no separate test for those.
    bool CommandConnected() const;
    void Register(bool on);

    uint32_t m_camera;
    std::wstring m_prefix;
    std::wstring m_name;
    // Gates the search answers: while it is false, they are dropped. Initialisation and operator
    // choices turn it on, and a complete range turns it off.
    bool m_searching = false;
    // True when the latest accepted date answer was empty.
    bool m_noData = false;
    CZkEditBase m_state;
    CZkStaticText m_labels[6];
    CZkButtonST m_buttons[3];
};
