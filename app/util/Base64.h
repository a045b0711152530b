#pragma once
// Base64 (standard alphabet, '=' padding, no line breaks). The decoder never rejects input: it
// decodes exactly what the encoder produces and maps anything else as the block rules say.
#include <cstddef>
#include <string>

// Value of one alphabet character, or -1 for every other character ('=' included).
int Base64CharValue(char c);

// Encodes `length` bytes (0: a NUL-terminated text) into `output` (null: count only) and puts a
// NUL behind. Returns the number of characters, without the NUL.
size_t Base64EncodeBuffer(char* output, const unsigned char* input, size_t length);
// Decodes `length` characters (0: NUL-terminated) into `output` (null: count only), NUL behind.
size_t Base64DecodeBuffer(unsigned char* output, const char* input, size_t length);

std::string Base64EncodeText(const std::string& bytes);
std::string Base64DecodeText(const std::string& text);
