#include "tools/plovixhost/HostSteps.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/winmsg.h"
#include "plovix/PlovixEvents.h"
#include "plovix/PlovixIds.h"

namespace plovixhost {

std::vector<std::string> SplitStep(const std::string& step) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : step) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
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

std::string VariantText(const VARIANT& value) {
    const VARIANT* v = &value;
    if (v->vt == (VT_VARIANT | VT_BYREF) && v->pvarVal) {
        v = v->pvarVal;
    }
    if (v->vt & VT_ARRAY) {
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
    VariantClear(&text);
    return result;
}

bool Page::Connect(IDispatch* control) {
    control_ = control;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(
            control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        return false;
    }
    const HRESULT hr = container->FindConnectionPoint(plovix::DIID__IPlovixEvents, &point_);
    container->Release();
    if (FAILED(hr) || FAILED(point_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
        return false;
    }
    return true;
}

void Page::Disconnect() {
    if (point_) {
        point_->Unadvise(cookie_);
        point_->Release();
        point_ = nullptr;
    }
    control_ = nullptr;
}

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

HRESULT Page::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    const zcom::DispMember* member = plovix::EventTable().Find(id);
    Seen seen{member ? zplat::WideToUtf8(member->name) : "event" + std::to_string(id), ""};
    std::string line = "event " + seen.name;
    const UINT count = params ? params->cArgs : 0;
    for (UINT i = 0; i < count; ++i) {
        // Declaration order: the first argument is the last given.
        const std::string text = VariantText(params->rgvarg[count - 1 - i]);
        line += " " + text;
        if (i == 0) {
            seen.first = text.size() >= 2 && text.front() == '"' ? text.substr(1, text.size() - 2) : text;
        }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    seen_.push_back(seen);
    ++events_;
    return S_OK;
}

std::string Page::Expand(const std::string& word) const {
    if (word.size() > 1 && word[0] == '$') {
        auto found = variables_.find(word.substr(1));
        return found != variables_.end() ? found->second : "";
    }
    return word;
}

bool Page::Call(const std::vector<std::string>& words) {
    ++calls_;
    const std::string& name = words[1];
    const std::wstring wide = zplat::Utf8ToWide(name);
    LPOLESTR names[] = {const_cast<LPOLESTR>(wide.c_str())};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = control_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    // Numbers travel as long, everything else as text; the control converts to its declared kinds.
    std::vector<VARIANT> args(words.size() - 2);
    for (size_t i = 2; i < words.size(); ++i) {
        VARIANT& arg = args[words.size() - 1 - i];  // last first
        VariantInit(&arg);
        const std::string value = Expand(words[i]);
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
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
    if (SUCCEEDED(hr)) {
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        hr = control_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                              nullptr);
    }
    for (VARIANT& arg : args) {
        VariantClear(&arg);
    }
    if (FAILED(hr)) {
        std::printf("call %s failed hr=0x%08X\n", name.c_str(), static_cast<unsigned>(hr));
        VariantClear(&result);
        return false;
    }
    const std::string text = VariantText(result);
    std::printf("call %s = %s\n", name.c_str(), text.c_str());
    variables_[name] = result.vt == VT_BSTR ? text.substr(1, text.size() - 2) : text;
    VariantClear(&result);
    return true;
}

namespace {

// Dispatches the thread's messages until the deadline or until done() holds; waits on the queue's
// descriptor in between, never longer than the next timer.
template <class Done>
bool PumpUntil(std::chrono::steady_clock::time_point deadline, Done done) {
    for (;;) {
        if (!zplat::PumpPending()) {
            return false;
        }
        if (done()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        int timeout =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
            1;
        const int timer = zplat::NextTimerDelayMs();
        if (timer >= 0 && timer < timeout) {
            timeout = timer;
        }
        pollfd queue{zplat::QueueFd(), POLLIN, 0};
        ::poll(&queue, 1, timeout);
    }
}

}  // namespace

bool Page::Wait(const std::vector<std::string>& words) {
    const std::string& name = words[1];
    const double seconds = words.size() > 2 ? std::atof(words[2].c_str()) : 10.0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    size_t found = seen_.size();
    auto match = [&] {
        for (size_t i = waited_; i < seen_.size(); ++i) {
            if (seen_[i].name == name) {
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
    waited_ = found + 1;
    variables_[name] = seen_[found].first;
    std::printf("wait %s = %s\n", name.c_str(), seen_[found].first.c_str());
    return true;
}

bool Page::Pump(int milliseconds) {
    PumpUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds),
              [] { return false; });
    return true;
}

bool Page::Run(const std::string& step) {
    const std::vector<std::string> words = SplitStep(step);
    bool ok = false;
    if (words.size() >= 2 && words[0] == "call") {
        ok = Call(words);
    } else if (words.size() >= 2 && words[0] == "wait") {
        ok = Wait(words);
    } else if (words.size() == 2 && words[0] == "pump") {
        ok = Pump(std::atoi(words[1].c_str()));
    } else {
        std::printf("step \"%s\" not understood\n", step.c_str());
    }
    if (!ok) {
        ++failed_;
    }
    std::fflush(stdout);
    return ok;
}

}  // namespace plovixhost
