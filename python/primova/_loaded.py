# SPDX-License-Identifier: MIT
"""The array primova.load returns, which remembers the size its file was read at."""
from typing import Any, Optional, Tuple

import numpy as np


class LoadedPicture(np.ndarray):
    """An (H, W, 4) uint8 ndarray that remembers the (width, height) its file
    was read at (input_size), so that a Runner made from it shows and records
    its outputs at that size, as the tool does. A copy or a view of the whole
    picture keeps it; a crop, a reshape or a pickle does not."""

    input_size: Optional[Tuple[int, int]] = None

    def __array_finalize__(self, obj: Any) -> None:
        size = getattr(obj, "input_size", None)
        self.input_size = size if obj is not None and getattr(obj, "shape", None) == self.shape else None


def loaded(array: Any, input_size: Tuple[int, int]) -> LoadedPicture:
    picture = array.view(LoadedPicture)
    picture.input_size = (int(input_size[0]), int(input_size[1]))
    return picture
