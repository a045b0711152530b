#pragma once
// The control's model: one root per control window, holding the managers the dispatch methods and
// windows reach. Managers are built in dependency order and released in the reverse order, so the
// server tree outlives every manager registered with it.
#include <memory>

#include "plovix/ServerKernelMan.h"

namespace plovix {

class CPlovix;

class IPlovixMan {
public:
    virtual IServerKernelMan* GetServerKernelMan() = 0;
    virtual IServerParserMan* GetServerParserMan() = 0;
    virtual IServerListMan* GetServerListMan() = 0;

protected:
    ~IPlovixMan() = default;
};

class CPlovixMan final : public IPlovixMan {
public:
    explicit CPlovixMan(CPlovix& control);
    ~CPlovixMan();
    CPlovixMan(const CPlovixMan&) = delete;
    CPlovixMan& operator=(const CPlovixMan&) = delete;

    IServerKernelMan* GetServerKernelMan() override { return serverKernel_.get(); }
    IServerParserMan* GetServerParserMan() override { return serverParser_.get(); }
    IServerListMan* GetServerListMan() override { return serverList_.get(); }

private:
    std::unique_ptr<CServerKernelMan> serverKernel_;
    std::unique_ptr<CServerParserMan> serverParser_;
    std::unique_ptr<CServerListMan> serverList_;
    std::unique_ptr<CServerSinkMan> serverSink_;
};

}  // namespace plovix
