#include "app/core/WindowCommands.h"

namespace {

constexpr int kPresetLayoutCommandBase = 32860;
constexpr int kPresetLayoutCount = 32;

}  // namespace

int GetPresetLayoutIndexFromCommand(int command) {
    const int index = command - kPresetLayoutCommandBase;
    return index >= 1 && index <= kPresetLayoutCount ? index : 0;
}
