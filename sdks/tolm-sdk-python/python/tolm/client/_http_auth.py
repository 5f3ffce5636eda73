"""Authentication of `httpx` requests as one :class:`tolm.client.TolmClient`.

``TolmClient.http_auth`` returns ``HttpAuth(client)``. Every request asks the client for
its current bearer, so token caching and renewal stay in the native client and nothing
is kept here.
"""

import asyncio

try:
    import httpx
except ImportError as exc:  # the HTTP library is an optional part of the package
    raise ImportError(
        "TolmClient.http_auth needs the httpx package; install the gateway extra: "
        "pip install 'tolm[gateway]'"
    ) from exc

__all__ = ["HttpAuth"]


class HttpAuth(httpx.Auth):
    """Sets ``Authorization: Bearer <token>`` on each request from the client's token cache."""

    requires_request_body = False
    requires_response_body = False

    def __init__(self, client):
        self._client = client

    @property
    def client(self):
        return self._client

    def sync_auth_flow(self, request):
        request.headers["Authorization"] = "Bearer " + self._client.access_token()
        yield request

    async def async_auth_flow(self, request):
        # access_token may wait on a token request; keep the event loop free meanwhile.
        token = await asyncio.to_thread(self._client.access_token)
        request.headers["Authorization"] = "Bearer " + token
        yield request

    def __repr__(self):
        return f"HttpAuth(server_url={self._client.server_url!r})"
