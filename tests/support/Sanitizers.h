#pragma once

// Whether this test is built with AddressSanitizer, by GCC (which says so with a macro) or by clang
// (which answers __has_feature). Resident memory means little there: freed blocks wait in a quarantine.
#if defined(__SANITIZE_ADDRESS__)
#define QUENFOLD_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENFOLD_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QUENFOLD_ADDRESS_SANITIZER
#define QUENFOLD_ADDRESS_SANITIZER 0
#endif
