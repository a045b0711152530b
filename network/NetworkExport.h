#pragma once
// Marks the functions ZelkNetwork exports. The libraries that carry their own copy hide them again
// with their version scripts, so two modules that carry this library in one process never bind to
// each other.
#if defined(ZELK_NETWORK_SHARED)
#define ZNET_API __attribute__((visibility("default")))
#else
#define ZNET_API
#endif
