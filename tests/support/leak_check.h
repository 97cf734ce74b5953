// Switches the leak checker off around a run whose residue the test counts itself (a failed constructor's
// blocks are the test's finding, not the sanitizer's); nothing happens outside AddressSanitizer builds.
#pragma once
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define TEST_LEAK_CHECK_OFF() __lsan_disable()
#define TEST_LEAK_CHECK_ON() __lsan_enable()
#else
#define TEST_LEAK_CHECK_OFF()
#define TEST_LEAK_CHECK_ON()
#endif
