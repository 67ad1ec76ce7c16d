// SPDX-License-Identifier: MIT
// primova/export.h - symbol visibility for the shared library.
//
// The library is built with hidden visibility; only declarations marked
// PRIMOVA_API are exported from libprimova.so.1.
#pragma once

#if defined(_WIN32)
#  if defined(PRIMOVA_BUILDING)
#    define PRIMOVA_API __declspec(dllexport)
#  else
#    define PRIMOVA_API __declspec(dllimport)
#  endif
#else
#  define PRIMOVA_API __attribute__((visibility("default")))
#endif
