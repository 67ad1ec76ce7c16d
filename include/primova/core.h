// SPDX-License-Identifier: MIT
// primova/core.h - colour fitting, scoring and the hill-climbing search.
#pragma once

#include <primova/core/colorfit.h>
#include <primova/core/difference.h>
#include <primova/core/energy.h>
#include <primova/core/hillclimb.h>
#include <primova/core/state.h>
