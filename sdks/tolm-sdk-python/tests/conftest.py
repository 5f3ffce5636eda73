"""Shared fixtures: the binding-layer test module `_tolm_testing` is built beside the tests."""

import os
import sys

NATIVE = os.path.join(os.path.dirname(__file__), "native")
if NATIVE not in sys.path:
    sys.path.insert(0, NATIVE)
