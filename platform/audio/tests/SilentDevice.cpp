// The tests always run on the silent device, also where a sound card exists.
#include <cstdlib>

namespace {
const int kSilent = setenv("OPTIVRA_AUDIO", "silent", 1);
}  // namespace
