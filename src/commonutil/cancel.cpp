// SPDX-License-Identifier: MIT
// cancel.cpp - the exception of a call given up through its stop flag.
#include <primova/cancel.h>

namespace primova {

const char* Cancelled::what() const noexcept
{
    return "cancelled through its stop flag";
}

} // namespace primova
