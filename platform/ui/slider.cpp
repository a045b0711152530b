/*
 * Puts the Win32 track bar and progress bar messages on top of QSlider and QProgressBar. The
 * public methods of both classes are thin wrappers that send a message to their own window, and
 * DefWindowProc turns it into a call on the Qt widget, which holds range and position. The slider
 * also reports back: Qt signals go through Notify to the parent as WM_HSCROLL or WM_VSCROLL. Its
 * setting_ flag mutes those reports while a message from the program is changing the widget.
 */
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include "platform/ui/controls.h"

namespace {
// A QSlider whose style options can be read, so the thumb's place comes from the style that draws it.
class TrackBar : public QSlider {
public:
    using QSlider::initStyleOption;
    using QSlider::QSlider;
};

// Null when there is no widget or it is of another class; DefWindowProc then leaves the message to
// CWnd.
QSlider* SliderOf(const CWnd* wnd) {
    return qobject_cast<QSlider*>(wnd->GetWidget());
}
QProgressBar* ProgressBarOf(const CWnd* wnd) {
    return qobject_cast<QProgressBar*>(wnd->GetWidget());
}
}  // namespace

// --- Slider ------------------------------------------------------------------------------------

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"msctls_trackbar32", L"", style, rect, parent, id);
}

// Starts with the range 0 to 100, a line of 1 and a page of 20, which hold until the program sends
// its own.
QWidget* CSliderCtrl::CreateWidget(QWidget* parent) {
    nativeWidget_ = true;
    const bool vertical = GetStyle() & TBS_VERT;
    auto* slider = new TrackBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    // A vertical track bar has its minimum at the top.
    slider->setInvertedAppearance(vertical);
    // Turns the keys round along with the picture: Down now raises the value and so moves the
    // thumb down, and reports TB_LINEDOWN. With the appearance alone inverted, keys and thumb
    // would go opposite ways.
    slider->setInvertedControls(vertical);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(20);
    // SliderMove is left out on purpose: drags are reported by the sliderMoved connection below,
    // and handling both would send each step twice.
    QObject::connect(slider, &QSlider::actionTriggered, slider, [this](int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                Notify(TB_LINEDOWN);
                break;
            case QAbstractSlider::SliderSingleStepSub:
                Notify(TB_LINEUP);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                Notify(TB_PAGEDOWN);
                break;
            case QAbstractSlider::SliderPageStepSub:
                Notify(TB_PAGEUP);
                break;
            case QAbstractSlider::SliderToMinimum:
                Notify(TB_TOP);
                break;
            case QAbstractSlider::SliderToMaximum:
                Notify(TB_BOTTOM);
                break;
            default:
                break;
        }
    });
    QObject::connect(slider, &QSlider::sliderMoved, slider, [this] { Notify(TB_THUMBTRACK); });
    // The resting position is sent first and TB_ENDTRACK last, so a parent that waits for the end
    // already knows where the thumb stopped.
    QObject::connect(slider, &QSlider::sliderReleased, slider, [this] {
        Notify(TB_THUMBPOSITION);
        Notify(TB_ENDTRACK);
    });
    return slider;
}

// Does nothing without a slider or a parent, or while setting_ is on. TB_THUMBPOSITION is tested
// by its code because Qt no longer counts the slider as down when it emits sliderReleased.
void CSliderCtrl::Notify(UINT code) {
    QSlider* slider = SliderOf(this);
    CWnd* parent = GetParent();
    if (!slider || !parent || setting_) {
        return;
    }
    // The position travels only with the thumb codes; the others read it with TBM_GETPOS. The
    // action's new value is the slider position Qt is about to set.
    const int pos = slider->isSliderDown() || code == TB_THUMBPOSITION ? slider->sliderPosition() : 0;
    // Code in the low word, position in the high word: a drag to 37 sends TB_THUMBTRACK with 37,
    // while TB_ENDTRACK carries 0. The position is cut to 16 bits, so a parent with a negative
    // range must read the word as signed.
    const WPARAM wParam = MAKEWPARAM(code, (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? pos : 0);
    parent->SendMessage((GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, wParam,
                        reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QSlider* slider = SliderOf(this);
    if (!slider) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    // Stays on for the cases that end in `break` and is cleared after the switch. A case that
    // returns by itself has to clear it first, or the slider would stop reporting to its parent.
    setting_ = true;
    LRESULT result = 0;
    switch (message) {
        case TBM_GETPOS:
            result = slider->value();
            break;
        case TBM_GETRANGEMIN:
            result = slider->minimum();
            break;
        case TBM_GETRANGEMAX:
            result = slider->maximum();
            break;
        // Positions outside the range are pulled into it, as are positions left outside by a new range.
        case TBM_SETPOS:
            slider->setValue(static_cast<int>(lParam));
            break;
        case TBM_SETRANGE:
            // Both ends are packed as signed 16-bit words, so a low word of 0xFFCE means -50.
            // Wider ranges have to go through TBM_SETRANGEMIN and TBM_SETRANGEMAX.
            slider->setRange(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            break;
        case TBM_SETRANGEMIN:
            slider->setMinimum(static_cast<int>(lParam));
            break;
        case TBM_SETRANGEMAX:
            slider->setMaximum(static_cast<int>(lParam));
            break;
        case TBM_SETPAGESIZE:
            // Read before the new size is set, because the message answers with the old one;
            // TBM_SETLINESIZE works the same way.
            result = slider->pageStep();
            slider->setPageStep(static_cast<int>(lParam));
            break;
        case TBM_GETPAGESIZE:
            result = slider->pageStep();
            break;
        case TBM_SETLINESIZE:
            result = slider->singleStep();
            slider->setSingleStep(static_cast<int>(lParam));
            break;
        case TBM_GETLINESIZE:
            result = slider->singleStep();
            break;
        case TBM_GETTHUMBRECT:
            // TrackBar declares no Q_OBJECT, so dynamic_cast is what can recognise it. With a null
            // lParam nothing is written.
            if (auto* bar = dynamic_cast<TrackBar*>(slider); bar && lParam) {
                QStyleOptionSlider option;
                bar->initStyleOption(&option);
                const QRect thumb =
                    bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
                *reinterpret_cast<RECT*>(lParam) =
                    RECT{thumb.left(), thumb.top(), thumb.right() + 1, thumb.bottom() + 1};
            }
            break;
        case WM_KEYUP:
            // A key that moved the thumb ends its track on release, as a drag does.
            setting_ = false;
            CWnd::DefWindowProc(message, wParam, lParam);
            // The key codes from VK_PRIOR to VK_DOWN are contiguous: page up and down, end, home
            // and the four arrows. TB_ENDTRACK follows their release even if the thumb was already
            // at its end.
            if (wParam >= VK_PRIOR && wParam <= VK_DOWN) {
                Notify(TB_ENDTRACK);
            }
            return 0;
        default:
            // Cleared before the base class runs, so that a move caused by its handling is still
            // reported.
            setting_ = false;
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
    setting_ = false;
    return result;
}

int CSliderCtrl::GetPos() const {
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPOS));
}
void CSliderCtrl::SetPos(int pos) {
    SendMessage(TBM_SETPOS, TRUE, pos);
}
// Sends the two ends separately, which keeps them as full ints instead of the 16-bit words of
// TBM_SETRANGE.
void CSliderCtrl::SetRange(int min, int max, BOOL redraw) {
    // Qt raises the maximum when the new minimum passes it, so the order works for ranges that do
    // not overlap: from 0 to 100 to 200 to 300 the slider is briefly 200 to 200, and a position of
    // 50 ends at 200.
    SendMessage(TBM_SETRANGEMIN, FALSE, min);
    SendMessage(TBM_SETRANGEMAX, redraw, max);
}
void CSliderCtrl::GetRange(int& min, int& max) const {
    min = GetRangeMin();
    max = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMIN));
}
int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMAX));
}
void CSliderCtrl::SetRangeMin(int min, BOOL redraw) {
    SendMessage(TBM_SETRANGEMIN, redraw, min);
}
void CSliderCtrl::SetRangeMax(int max, BOOL redraw) {
    SendMessage(TBM_SETRANGEMAX, redraw, max);
}
int CSliderCtrl::SetPageSize(int size) {
    return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size));
}
int CSliderCtrl::SetLineSize(int size) {
    return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size));
}
// The rectangle is in the slider widget's own coordinates.
void CSliderCtrl::GetThumbRect(RECT* rect) const {
    const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect));
}

// --- Progress ----------------------------------------------------------------------------------

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"msctls_progress32", L"", style, rect, parent, id);
}

QWidget* CProgressCtrl::CreateWidget(QWidget* parent) {
    nativeWidget_ = true;
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    // A new QProgressBar has the value -1, which GetPos would otherwise report before the first
    // SetPos.
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QProgressBar* bar = ProgressBarOf(this);
    if (!bar) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    // Position and range are taken before the switch because the setters answer with the state
    // they replace.
    const int previous = bar->value();
    // Packs the minimum in the low word and the maximum in the high word, 16 bits each, so 0 to
    // 100 reads as 0x00640000.
    const LRESULT previousRange = MAKELONG(bar->minimum(), bar->maximum());
    switch (message) {
        case PBM_SETRANGE:
            bar->setRange(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
            return previousRange;
        case PBM_SETRANGE32:
            bar->setRange(static_cast<int>(wParam), static_cast<int>(lParam));
            return previousRange;
        case PBM_GETRANGE:
            return wParam ? bar->minimum() : bar->maximum();
        case PBM_SETPOS:
            // QProgressBar ignores a value outside its range, so without the clamp a position of
            // 150 on 0 to 100 would leave the bar where it was instead of filling it.
            bar->setValue(std::clamp(static_cast<int>(wParam), bar->minimum(), bar->maximum()));
            return previous;
        case PBM_DELTAPOS:
            // The cast back to int lets a delta be negative: 30 with -40 stops at 0.
            bar->setValue(std::clamp(previous + static_cast<int>(wParam), bar->minimum(), bar->maximum()));
            return previous;
        case PBM_GETPOS:
            return previous;
        case PBM_SETSTEP: {
            const int old = step_;
            step_ = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT: {
            // Past the end the bar starts over from the beginning.
            int next = previous + step_;
            // From 95 a step of 10 gives 105, which wraps to 0 + 5 = 5. Landing exactly on 100
            // does not wrap; the next step then goes to 10. The clamp below catches steps longer
            // than the range and negative steps that pass the minimum.
            if (next > bar->maximum()) {
                next = bar->minimum() + (next - bar->maximum());
            }
            bar->setValue(std::clamp(next, bar->minimum(), bar->maximum()));
            return previous;
        }
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
int CProgressCtrl::SetPos(int pos) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos)));
}
int CProgressCtrl::GetPos() const {
    return static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETPOS));
}
int CProgressCtrl::SetStep(int step) {
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
}
int CProgressCtrl::StepIt() {
    return static_cast<int>(SendMessage(PBM_STEPIT));
}
