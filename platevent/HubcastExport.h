#pragma once
// Marks the functions libHubcast.so exports; everything else in it, the network library it
// carries included, stays hidden.
#define HUBCAST_API __attribute__((visibility("default")))
