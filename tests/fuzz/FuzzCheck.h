#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

// A property broken by the current input: say which and why, then abort so that libFuzzer keeps the input as a
// crash artifact. The detail is built only when the property fails.
#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "Fuzz property broken: %s\n%s\n", #condition, qUtf8Printable(detail));                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
