#include "app/dialogs/main/PlaybackBars.h"

namespace {

constexpr int kDateList = 2655;
constexpr int kHourBar = 2671;
constexpr int kMinuteBar = 2672;
constexpr int kSecondSlider = 2675;
constexpr int kPlayButton = 2660;
constexpr int kPauseCommand = 2664;
constexpr int kMinuteBack = 2676;
constexpr int kMinuteForward = 2677;
constexpr int kPlayRangeCommand = 2849;
constexpr COLORREF kKind2Colour = RGB(0x01, 0xFF, 0x2B);
constexpr COLORREF kKind3Colour = RGB(0xFF, 0xD8, 0x01);

// The play button's rows until the bar has its skin pictures: play green, pause amber, next frame
// blue.
void SetPlayPictures(CZkButtonST& button) {
    constexpr int kCell = 16;
    constexpr COLORREF kRows[] = {RGB(0x30, 0xA0, 0x30), RGB(0xE0, 0xA0, 0x20), RGB(0x30, 0x60, 0xD0)};
    CBitmap picture;
    picture.CreateBitmap(kCell, kCell * 3);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&picture);
    for (int row = 0; row < 3; ++row)
        dc.FillSolidRect(0, row * kCell, kCell, kCell, kRows[row]);
    dc.SelectObject(old);
    button.SetPicture(&picture, 1, 3, FALSE);
}

void SetUpSegments(CZkSegSlider& bar, int count) {
    bar.SetSegmentCount(count, FALSE);
    bar.SetSegmentGap(1, FALSE);
    bar.SetKindColor(2, kKind2Colour);
    bar.SetKindColor(3, kKind3Colour);
}

}  // namespace

template <class Helper>
void CPlaybackBar<Helper>::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kDateList, m_dates);
    DDX_Control(dx, kHourBar, m_hours);
    DDX_Control(dx, kMinuteBar, m_minutes);
    DDX_Control(dx, kSecondSlider, m_seconds);
    DDX_Control(dx, kPlayButton, m_play);
    DDX_Control(dx, kMinuteBack, m_back);
    DDX_Control(dx, kMinuteForward, m_forward);
}

template <class Helper>
BOOL CPlaybackBar<Helper>::OnInitDialog() {
    CLockableBar::OnInitDialog();
    SetUpSegments(m_hours, 24);
    SetUpSegments(m_minutes, 60);
    m_seconds.SetRange(0, 59, FALSE);
    SetPlayPictures(m_play);
    m_back.SetText(L"<");
    m_forward.SetText(L">>");
    m_helper = std::make_unique<Helper>(
        BottomBarControls{this, &m_dates, &m_hours, &m_minutes, &m_seconds, &m_play});
    m_helper->OnActiveCamera();
    return TRUE;
}

template <class Helper>
void CPlaybackBar<Helper>::OnDestroy() {
    m_helper.reset();
    CLockableBar::OnDestroy();
}

template <class Helper>
BOOL CPlaybackBar<Helper>::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (m_helper == nullptr)
        return CLockableBar::OnCommand(wParam, lParam);
    if (id == kDateList) {
        if (HIWORD(wParam) == CBN_SELCHANGE)
            m_helper->SeekToSelectedDate();
        return TRUE;
    }
    switch (id) {
        case kPlayButton:
            if (m_play.GetImageRow() == kPlayRow)
                m_helper->Play();
            else if (m_play.GetImageRow() == kPauseRow)
                m_helper->Pause();
            else
                m_helper->StepFrame();
            return TRUE;
        case kPauseCommand:
            m_helper->Pause();
            return TRUE;
        case kMinuteBack:
            m_helper->SeekByMinutes(-1);
            return TRUE;
        case kMinuteForward:
            m_helper->SeekByMinutes(1);
            return TRUE;
        case kPlayRangeCommand:
            // Only remote playback plays a chosen range.
            if constexpr (requires { m_helper->PlayRangeFromDialog(); })
                m_helper->PlayRangeFromDialog();
            return TRUE;
        default:
            if (LayoutCountFromCommand(id) != 0) {
                m_helper->OnLayoutCommand(id);
                return TRUE;
            }
            return CLockableBar::OnCommand(wParam, lParam);
    }
}

template <class Helper>
LRESULT CPlaybackBar<Helper>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_helper != nullptr && message == UM_SEGSLIDER_LCLICK) {
        if (LOWORD(wParam) == kHourBar)
            m_helper->SeekToHour(int(lParam));
        else if (LOWORD(wParam) == kMinuteBar)
            m_helper->SeekToMinute(int(lParam));
        return 0;
    }
    if (m_helper != nullptr && message == UM_SLIDER_POSCHANGING && LOWORD(wParam) == kSecondSlider) {
        m_helper->SeekToSecond();
        return 0;
    }
    return CLockableBar::WindowProc(message, wParam, lParam);
}

template class CPlaybackBar<CBottomPlaybackHelper>;
template class CPlaybackBar<CBottomPBLocalHelper>;
