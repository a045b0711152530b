#include "plovix/PlovixMan.h"

namespace plovix {

CPlovixMan::CPlovixMan(CPlovix& control)
    : serverKernel_(std::make_unique<CServerKernelMan>()),
      serverParser_(std::make_unique<CServerParserMan>()),
      serverList_(std::make_unique<CServerListMan>(*serverKernel_)),
      serverSink_(std::make_unique<CServerSinkMan>(control, *serverKernel_, *serverList_)) {}

CPlovixMan::~CPlovixMan() {
    serverSink_.reset();
    serverList_.reset();
    serverParser_.reset();
    serverKernel_.reset();
}

}  // namespace plovix
