#pragma once

#include <cstdio>

// The outside program's one way of noting a failed expectation.
inline void Expect(bool ok, const char* what, int& failures)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

int CheckControl(int argc, char* argv[]);
