#pragma once

// The tool's exit statuses, as documented in its help and man page.
namespace ExitStatus {
inline constexpr int success = 0;
// Some items failed, or the service could not be reached or answered with an error.
inline constexpr int failed = 1;
// The arguments could not be used, or there is no profile to use.
inline constexpr int usage = 2;
} // namespace ExitStatus
