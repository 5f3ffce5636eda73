"""Python SDK of the tolm platform; the native core is mounted as ``tolm._tolm``."""

from . import _tolm  # noqa: F401
