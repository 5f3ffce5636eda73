"""Explicit choice of the platform server and credential: :class:`TolmClient`."""

from tolm._tolm.client import TolmClient

__all__ = ["TolmClient"]
