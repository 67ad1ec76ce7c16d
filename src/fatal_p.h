// SPDX-License-Identifier: MIT
// fatal_p.h - fatal precondition checks, on in every build type.
//
// PRIMOVA_CHECK(expr) prints the failed expression and the source file to
// standard error and aborts. It does not depend on NDEBUG: a caller that
// breaks a precondition must never run on into undefined behaviour.
#pragma once

namespace primova {
namespace detail {
[[noreturn]] void fatalCheckFailed(const char* expression, const char* file, int line) noexcept;
} // namespace detail
} // namespace primova

#define PRIMOVA_CHECK(expr)                                                                                \
    ((expr) ? static_cast<void>(0) : ::primova::detail::fatalCheckFailed(#expr, __FILE__, __LINE__))
