/*
 * Holds the test server's name as one compile-time string constant.
 */
#pragma once
inline constexpr auto kTestServerName = "quenfold-testserver";
