// Compiles the precompiled header that every test binary reuses.
