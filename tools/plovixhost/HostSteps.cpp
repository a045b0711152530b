/*
 * Turns textual steps into actions on a control reached through IDispatch: Page::Run splits a
 * step, picks a handler by its first word and number of words, and counts the failures. The
 * control's events come back through the sink's Invoke, during a call or while Qt events are
 * pumped, and queue up in seen_, from which Wait takes them in order. Call and Wait leave texts in
 * variables_, and Tree leaves the camera keys there, for later steps to read as $NAME. The dialog
 * steps work on the newest entry of dialogs_. Connect has to come first, since it sets the control
 * that the calls go to.
 */
#include "tools/plovixhost/HostSteps.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/ui/controls.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixEvents.h"
#include "plovix/PlovixIds.h"

namespace plovixhost {

// An unclosed quote runs to the end of the step, and there is no escape for a quote character.
// Quotes may also sit inside a word: a"b c"d gives the single word ab cd.
std::vector<std::string> SplitStep(const std::string& step) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : step) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word even when nothing follows inside it, so "" yields an empty
            // argument instead of vanishing.
            inWord = true;
        } else if (c == ' ' && !quoted) {
            // Without this test a run of several blanks would add empty words and shift the
            // arguments after them.
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

// Peels off one level of VARIANT reference, then handles strings and arrays itself and leaves
// other kinds to VariantChangeType. Only strings get quotes, so callers can tell a text from a
// number by its first character.
std::string VariantText(const VARIANT& value) {
    const VARIANT* v = &value;
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) {
        v = v->pvarVal;
    }
    if (v->vt == (VT_BSTR | VT_BYREF)) {
        // This local only borrows the caller's string for the recursive call, so it must not be
        // cleared: that would free a BSTR owned elsewhere.
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = v->pbstrVal ? *v->pbstrVal : nullptr;
        return VariantText(text);
    }
    if (v->vt & VT_ARRAY) {
        // Counts the elements of the first dimension; a null array prints as bytes=0.
        return "bytes=" + std::to_string(v->parray ? v->parray->rgsabound[0].cElements : 0);
    }
    if (v->vt == VT_BSTR) {
        return "\"" +
               zplat::WideToUtf8(std::wstring(v->bstrVal ? v->bstrVal : L"", SysStringLen(v->bstrVal))) +
               "\"";
    }
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, v, 0, VT_BSTR))) {
        return "?";
    }
    const std::string result = zplat::WideToUtf8(text.bstrVal ? text.bstrVal : L"");
    // The conversion allocated this string, so it is freed once the UTF-8 copy exists.
    VariantClear(&text);
    return result;
}

// The control is stored without AddRef, so the caller must keep it alive until Disconnect. It is
// stored before the event connection is tried, which lets calls work even when this returns false.
bool Page::Connect(IDispatch* control) {
    control_ = control;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(
            control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        return false;
    }
    const HRESULT hr = container->FindConnectionPoint(plovix::DIID__IPlovixEvents, &point_);
    // The connection point holds its own reference, so the container is no longer needed, whether
    // or not the lookup succeeded.
    container->Release();
    if (FAILED(hr) || FAILED(point_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
        return false;
    }
    return true;
}

// Unadvise has to come before Release, while the pointer is still valid. Clearing point_ makes a
// second call harmless to the connection; control_ is only forgotten, because no reference was
// taken. No step that calls the control may run afterwards.
void Page::Disconnect() {
    if (point_) {
        point_->Unadvise(cookie_);
        point_->Release();
        point_ = nullptr;
    }
    control_ = nullptr;
}

// No AddRef is made for the pointer handed out, since the reference counts of this object are
// constants. The event interface is answered with the plain IDispatch because its events arrive
// through Invoke.
HRESULT Page::QueryInterface(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = riid == IID_IUnknown || riid == IID_IDispatch || riid == plovix::DIID__IPlovixEvents
                  ? static_cast<IDispatch*>(this)
                  : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
}

HRESULT Page::GetTypeInfoCount(UINT* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT Page::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT Page::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

// Records every event, whether or not a step waits for it yet, so that one fired during a call is
// still there for a later wait. An id not in the event table is named by its number, for example
// event42.
HRESULT Page::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    const zcom::DispMember* member = plovix::EventTable().Find(id);
    Seen seen{member ? zplat::WideToUtf8(member->name) : "event" + std::to_string(id), "", ""};
    std::string line = "event " + seen.name;
    const UINT count = params ? params->cArgs : 0;
    for (UINT i = 0; i < count; ++i) {
        // Declaration order: the first argument is the last given.
        const std::string text = VariantText(params->rgvarg[count - 1 - i]);
        line += " " + text;
        seen.args += (i == 0 ? "" : " ") + text;
        if (i == 0) {
            // The first argument is kept without its quotes so that $NAME gives the raw text:
            // "Door" has 6 characters with quotes, and substr(1, 4) leaves Door.
            seen.first = text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
        }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    seen_.push_back(seen);
    ++events_;
    return S_OK;
}

// An unknown name becomes an empty text, not an error. A lone $ is not a reference and stays as it
// is.
std::string Page::Expand(const std::string& word) const {
    if (word.size() > 1 && word[0] == '$') {
        auto found = variables_.find(word.substr(1));
        return found != variables_.end() ? found->second : "";
    }
    return word;
}

// Looks up the id of the name, then invokes it; a failed lookup returns its HRESULT without any
// call. The arguments must already be in reverse order, as DISPPARAMS expects. The caller
// initializes and clears both the arguments and the result.
HRESULT Page::Invoke(const std::string& name, std::vector<VARIANT>& argsLastFirst, VARIANT& result) {
    const std::wstring wide = zplat::Utf8ToWide(name);
    LPOLESTR names[] = {const_cast<LPOLESTR>(wide.c_str())};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(hr)) {
        DISPPARAMS params{argsLastFirst.data(), nullptr, static_cast<UINT>(argsLastFirst.size()), 0};
        hr = control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                              nullptr);
    }
    return hr;
}

// Needs at least two words, which Run checks. A failed call still counts in calls_, but leaves the
// value stored by an earlier call of the same method untouched.
bool Page::Call(const std::vector<std::string>& words) {
    ++calls_;
    const std::string& name = words[1];
    const zcom::DispMember* member = nullptr;
    for (const zcom::DispMember& candidate : plovix::CPlovix::Table().Members()) {
        if (zplat::WideToUtf8(candidate.name) == name) {
            member = &candidate;
        }
    }
    // Numbers travel as long, everything else as text; the control converts to its declared kinds.
    // "@" is an output of the declared kind, "@null" a missing one.
    const size_t count = words.size() - 2;
    // All three vectors get their full size here because output arguments point into texts and
    // numbers; growing either one later would leave those pointers dangling.
    std::vector<VARIANT> args(count);
    std::vector<BSTR> texts(count, nullptr);
    std::vector<LONG> numbers(count, 0);
    for (size_t i = 0; i < count; ++i) {
        // With three arguments, word 0 goes to args[2] and word 2 to args[0].
        VARIANT& arg = args[count - 1 - i];  // last first
        VariantInit(&arg);
        const std::string value = Expand(words[i + 2]);
        const VARTYPE declared = member && i < member->args.size() ? member->args[i] : VARTYPE{VT_EMPTY};
        if ((value == "@" || value == "@null") && (declared & VT_BYREF)) {
            arg.vt = declared;
            if (value == "@null") {
                arg.byref = nullptr;
            } else if ((declared & VT_TYPEMASK) == VT_BSTR) {
                arg.pbstrVal = &texts[i];
            } else {
                arg.plVal = &numbers[i];
            }
            continue;
        }
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        // The whole word must be a number in 32-bit range: 12 goes as a long, while 12a and an
        // empty word go as text, as does 3000000000 where long has 64 bits.
        if (!value.empty() && *end == '\0' && number >= INT32_MIN && number <= INT32_MAX) {
            arg.vt = VT_I4;
            arg.lVal = static_cast<LONG>(number);
        } else {
            arg.vt = VT_BSTR;
            arg.bstrVal = SysAllocString(zplat::Utf8ToWide(value).c_str());
        }
    }
    VARIANT result;
    VariantInit(&result);
    // While this is set, the page's modal hook posts the next step when a dialog opens. Invoke may
    // therefore stay inside a dialog's loop while further steps enter Run before it returns.
    calling_ = true;
    const HRESULT hr = Invoke(name, args, result);
    calling_ = false;
    std::string outputs;
    for (size_t i = 0; i < count; ++i) {
        VARIANT& arg = args[count - 1 - i];
        // Outputs are read before the strings behind them are freed below; a missing one has a
        // null pointer and nothing to print.
        if ((arg.vt & VT_BYREF) && arg.byref) {
            outputs += ' ' + VariantText(arg);
        }
        // By-reference arguments do not own what they point at, so only by-value ones are cleared.
        // A string the control wrote is freed through texts[i], where null is allowed.
        if (!(arg.vt & VT_BYREF)) {
            VariantClear(&arg);
        }
        SysFreeString(texts[i]);
    }
    if (FAILED(hr)) {
        std::printf("call %s failed hr=0x%08X\n", name.c_str(), static_cast<unsigned>(hr));
        VariantClear(&result);
        return false;
    }
    const std::string text = VariantText(result);
    std::printf("call %s = %s%s\n", name.c_str(), text.c_str(), outputs.c_str());
    // Stored under the method's name, so a later call of the same method replaces it. Texts lose
    // their quotes, as event arguments do.
    variables_[name] = result.vt == VT_BSTR ? text.substr(1, text.size() - 2) : text;
    VariantClear(&result);
    return true;
}

std::string Page::KeyText(const char* name, LONG key) {
    std::vector<VARIANT> args(1);
    VariantInit(&args[0]);
    args[0].vt = VT_I4;
    args[0].lVal = key;
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = Invoke(name, args, result);
    const std::string text = SUCCEEDED(hr) ? VariantText(result) : "\"\"";
    VariantClear(&result);
    return text;
}

// A failed call comes back as a quoted empty text, which atol reads as 0. The tree walks take 0 as
// the end of a list, so a failing call ends that list.
LONG Page::KeyCall(const char* name, LONG key) {
    return std::atol(KeyText(name, key).c_str());
}

namespace {

// Bounds the tree walk, so that a damaged tree cannot keep the page walking.
constexpr int kMaxItems = 10000;

// Runs the page's event loop until the deadline or until done() holds.
template <class Done>
bool PumpUntil(std::chrono::steady_clock::time_point deadline, Done done) {
    // A deadline already past leaves expired set, so the loop is skipped and only done() decides
    // the result.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    bool expired = left.count() <= 0;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&expired] { expired = true; });
    // WaitForMoreEvents blocks until something arrives; without this timer a quiet page would
    // sleep past the deadline.
    timer.start(static_cast<int>(left.count() > 0 ? left.count() : 0));
    while (!done() && !expired) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Asked once more after the loop, so an event delivered together with the timeout still
    // counts.
    return done();
}

}  // namespace

bool Page::Wait(const std::vector<std::string>& words) {
    const std::string& name = words[1];
    const double seconds = words.size() > 2 ? std::atof(words[2].c_str()) : 10.0;
    // Words after the seconds name the arguments the event must carry.
    std::string args;
    // The words are joined with single blanks to compare with Seen::args: after 5 seconds, the
    // words 3 and 7 match an event whose arguments print as 3 7.
    for (size_t i = 3; i < words.size(); ++i) {
        args += (i == 3 ? "" : " ") + words[i];
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    size_t found = seen_.size();
    // The search starts at waited_, so an event that came before this step, such as during the
    // preceding call, satisfies it at once. It keeps an index because seen_ may grow while
    // pumping.
    auto match = [&] {
        for (size_t i = waited_; i < seen_.size(); ++i) {
            if (seen_[i].name == name && (args.empty() || seen_[i].args == args)) {
                found = i;
                return true;
            }
        }
        return false;
    };
    if (!match() && !PumpUntil(deadline, match)) {
        std::printf("wait %s timed out\n", name.c_str());
        return false;
    }
    // Events skipped on the way are given up too: with waited_ at 2 and a match at 4, the next
    // wait starts at 5. A timeout leaves waited_ unchanged.
    waited_ = found + 1;
    variables_[name] = seen_[found].first;
    std::printf("wait %s = %s\n", name.c_str(), seen_[found].first.c_str());
    return true;
}

// The condition never holds, so this runs for the full time and its timeout is not a failure. Zero
// or a negative time handles no events.
bool Page::Pump(int milliseconds) {
    PumpUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds),
              [] { return false; });
    return true;
}

// The counter is shared by the whole walk, so camera numbers follow the order of visiting, across
// groups and servers. The first camera, with key 7, makes $camera1 expand to 7.
void Page::Walk(const char* kind, LONG key, const char* nameMethod, const char* stateMethod, int& cameras) {
    std::string line = std::string(kind) + " " + std::to_string(key) + " " + KeyText(nameMethod, key) +
                       " state=" + std::to_string(KeyCall(stateMethod, key));
    if (std::string(kind) == "camera") {
        variables_["camera" + std::to_string(++cameras)] = std::to_string(key);
    }
    std::printf("%s\n", line.c_str());
}

// Visits each group's own cameras, then its child groups by recursion, before moving to the next
// sibling. The item count belongs to one level of siblings with their cameras; depth limits the
// recursion separately.
void Page::WalkGroups(LONG first, int& cameras, int depth) {
    int items = 0;
    for (LONG group = first; group != 0 && items < kMaxItems && depth < kMaxItems;
         group = KeyCall("GetNextSibGroup", group), ++items) {
        // A group's state is its type code.
        Walk("group", group, "GetGroupName", "GetGroupType", cameras);
        for (LONG camera = KeyCall("GetFirstChildCameraFromGroup", group); camera != 0 && items < kMaxItems;
             camera = KeyCall("GetNextSibCamera", camera), ++items) {
            Walk("camera", camera, "GetCameraName", "GetCameraState", cameras);
        }
        WalkGroups(KeyCall("GetFirstChildGroupFromGroup", group), cameras, depth + 1);
    }
}

// Cameras inside groups are numbered before those directly under the server: with two in groups
// and one direct, the direct one is $camera3. A walk that finds nothing still succeeds, and names
// from an earlier, longer walk remain.
bool Page::Tree() {
    int cameras = 0;
    int items = 0;
    for (LONG server = KeyCall("GetFirstChildServerFromServer", 0); server != 0 && items < kMaxItems;
         server = KeyCall("GetNextSibServer", server), ++items) {
        Walk("server", server, "GetServerName", "GetServerState", cameras);
        WalkGroups(KeyCall("GetFirstChildGroupFromServer", server), cameras, 0);
        for (LONG camera = KeyCall("GetFirstChildCameraFromServer", server); camera != 0 && items < kMaxItems;
             camera = KeyCall("GetNextSibCamera", camera), ++items) {
            Walk("camera", camera, "GetCameraName", "GetCameraState", cameras);
        }
    }
    return true;
}

bool Page::Shot(const std::string& file) {
    if (!window_ || !zui::SaveWindowPng(window_, zplat::Utf8ToWide(file))) {
        std::printf("shot %s failed\n", file.c_str());
        return false;
    }
    std::printf("shot %s\n", file.c_str());
    return true;
}

bool Page::Mouse(const std::string& action, int x, int y) {
    const QEvent::Type type = action == "down"   ? QEvent::MouseButtonPress
                              : action == "move" ? QEvent::MouseMove
                              : action == "up"   ? QEvent::MouseButtonRelease
                                                 : QEvent::None;
    // The step gives client coordinates, but widgetAt and the event need screen ones, so the point
    // is converted in place. An unknown action or a point over no widget of this application fails
    // without sending anything.
    POINT point{x, y};
    QWidget* widget = nullptr;
    if (window_ && type != QEvent::None && ::ClientToScreen(window_, &point)) {
        widget = QApplication::widgetAt(point.x, point.y);
    }
    if (!widget) {
        std::printf("mouse %s %d %d failed\n", action.c_str(), x, y);
        return false;
    }
    // The window holding the mouse gets it wherever it is: the layer routes it there.
    const QPointF global(point.x, point.y);
    // The button state describes the situation after the event, so a release reports no button
    // held while a press or move reports the left one.
    QMouseEvent event(type, widget->mapFromGlobal(global), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    std::printf("mouse %s %d %d\n", action.c_str(), x, y);
    return true;
}

bool Page::Key(bool down, const std::string& name) {
    static const struct {
        const char* name;
        int key;
    } kKeys[] = {{"LEFT", Qt::Key_Left},       {"RIGHT", Qt::Key_Right},  {"UP", Qt::Key_Up},
                 {"DOWN", Qt::Key_Down},       {"PRIOR", Qt::Key_PageUp}, {"NEXT", Qt::Key_PageDown},
                 {"CONTROL", Qt::Key_Control}, {"ESCAPE", Qt::Key_Escape}};
    // Without a focused widget even a known name falls through to the failure line. Names are
    // compared exactly, in capitals.
    QWidget* focus = QApplication::focusWidget();
    for (const auto& k : kKeys) {
        if (name == k.name && focus) {
            QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, k.key, Qt::NoModifier);
            QApplication::sendEvent(focus, &event);
            std::printf("key %s %s\n", down ? "down" : "up", name.c_str());
            return true;
        }
    }
    std::printf("key %s %s failed\n", down ? "down" : "up", name.c_str());
    return false;
}

// Destroyed handles are dropped before the test, because they are not visible either and would
// otherwise look like dialogs that are forever ending.
bool Page::DialogEnding() {
    // A dialog is hidden when it ends and destroyed as its modal loop returns.
    dialogs_.erase(
        std::remove_if(dialogs_.begin(), dialogs_.end(), [](HWND dialog) { return !IsWindow(dialog); }),
        dialogs_.end());
    return std::any_of(dialogs_.begin(), dialogs_.end(),
                       [](HWND dialog) { return !IsWindowVisible(dialog); });
}

// Looks in the most recently opened dialog. Null covers a missing, hidden or disabled control as
// well as a dialog that is ending, so the callers need only one check.
HWND Page::DialogItem(const std::string& id) {
    HWND item =
        dialogs_.empty() || DialogEnding() ? nullptr : GetDlgItem(dialogs_.back(), std::atoi(id.c_str()));
    return item && IsWindowVisible(item) && IsWindowEnabled(item) ? item : nullptr;
}

bool Page::Type(const std::string& id, const std::string& text) {
    HWND item = DialogItem(id);
    // The read-only test is made here and not in DialogItem because this style bit has its meaning
    // for edit controls only.
    if (!item || (GetWindowLongW(item, GWL_STYLE) & ES_READONLY)) {
        std::printf("type %s failed\n", id.c_str());
        return false;
    }
    // Replaces the whole content instead of adding to it.
    SetWindowTextW(item, zplat::Utf8ToWide(text).c_str());
    std::printf("type %s \"%s\"\n", id.c_str(), text.c_str());
    return true;
}

bool Page::Press(const std::string& id) {
    HWND item = DialogItem(id);
    if (!item) {
        std::printf("press %s failed\n", id.c_str());
        return false;
    }
    // Printed and flushed before the click: SendMessageW returns only when the click has been
    // handled, and the handler may print events or run a loop of its own first.
    std::printf("press %s\n", id.c_str());
    std::fflush(stdout);
    SendMessageW(item, BM_CLICK, 0, 0);
    return true;
}

bool Page::Slide(const std::string& id, int position) {
    // The cast turns away controls that are not track bars, which would not understand the
    // position calls.
    auto* bar = dynamic_cast<CSliderCtrl*>(CWnd::FromHandle(DialogItem(id)));
    if (!bar) {
        std::printf("slide %s failed\n", id.c_str());
        return false;
    }
    bar->SetPos(position);
    // The dialog hears of it as of a drag of the thumb that ends there.
    const UINT message = (bar->GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    const LPARAM from = reinterpret_cast<LPARAM>(bar->GetSafeHwnd());
    // The position is read back from the bar, so the line and the message carry what it really
    // holds. Printing comes first because the dialog's handlers may cause output themselves.
    std::printf("slide %s %d\n", id.c_str(), bar->GetPos());
    std::fflush(stdout);
    ::SendMessageW(dialogs_.back(), message, MAKEWPARAM(TB_THUMBPOSITION, bar->GetPos()), from);
    ::SendMessageW(dialogs_.back(), message, MAKEWPARAM(TB_ENDTRACK, 0), from);
    return true;
}

// May be entered again while a call is inside a dialog's loop, so the words of the step are kept
// in a local. The number of words is part of each match: a known step with too few or too many
// counts as not understood, and so as failed.
bool Page::Run(const std::string& step) {
    const std::vector<std::string> words = SplitStep(step);
    bool ok = false;
    if (words.size() >= 2 && words[0] == "call") {
        ok = Call(words);
    } else if (words.size() >= 2 && words[0] == "wait") {
        ok = Wait(words);
    } else if (words.size() == 2 && words[0] == "pump") {
        ok = Pump(std::atoi(words[1].c_str()));
    } else if (words.size() == 1 && words[0] == "tree") {
        ok = Tree();
    } else if (words.size() == 3 && words[0] == "type") {
        // Only the text is expanded, not the control id. Call expands its own arguments, while
        // wait takes its words literally.
        ok = Type(words[1], Expand(words[2]));
    } else if (words.size() == 2 && words[0] == "press") {
        ok = Press(words[1]);
    } else if (words.size() == 2 && words[0] == "shot") {
        ok = Shot(Expand(words[1]));
    } else if (words.size() == 4 && words[0] == "mouse") {
        ok = Mouse(words[1], std::atoi(words[2].c_str()), std::atoi(words[3].c_str()));
    } else if (words.size() == 3 && words[0] == "slide") {
        ok = Slide(words[1], std::atoi(words[2].c_str()));
    } else if (words.size() == 3 && words[0] == "key" && (words[1] == "down" || words[1] == "up")) {
        ok = Key(words[1] == "down", words[2]);
    } else {
        std::printf("step \"%s\" not understood\n", step.c_str());
    }
    if (!ok) {
        // The page's window runs no further step once this is above zero, and the exit code
        // depends on it.
        ++failed_;
    }
    std::fflush(stdout);
    return ok;
}

}  // namespace plovixhost
