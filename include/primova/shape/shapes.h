// SPDX-License-Identifier: MIT
// primova/shape/shapes.h - all nine shape classes.
#pragma once

#include <primova/shape/circle.h>
#include <primova/shape/ellipse.h>
#include <primova/shape/line.h>
#include <primova/shape/polyline.h>
#include <primova/shape/quadraticbezier.h>
#include <primova/shape/rectangle.h>
#include <primova/shape/rotatedellipse.h>
#include <primova/shape/rotatedrectangle.h>
#include <primova/shape/shape.h>
#include <primova/shape/shapetypes.h>
#include <primova/shape/triangle.h>
