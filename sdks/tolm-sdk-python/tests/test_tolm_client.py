"""TolmClient: settings, the credential chain, access_token, on_behalf_of and http_auth.

Requests go to the fake platform server on 127.0.0.1; HOME and TOLM_CONFIG_HOME point at
a temporary directory and every TOLM_ variable is cleared, so nothing of the machine's
own configuration is read.
"""

import importlib.util
import json
import threading
import os
import subprocess
import sys
import types
import urllib.parse
import urllib.request

import pytest

import tolm._tolm as native
from tolm.client import TolmClient

FAKE_PLATFORM = os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "testing", "fake_platform", "fake_platform.py"
)
TOKEN_PATH = "/auth/token"
API_KEY = "tolm_sk_secretkey123"
BEARER = "plain-bearer-secret"


class Platform:
    def __init__(self):
        self.proc = subprocess.Popen(
            [sys.executable, FAKE_PLATFORM, "--max-seconds", "300"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
        )
        ready = json.loads(self.proc.stdout.readline())
        self.port = ready["http_port"]
        self.closed_port = ready["closed_port"]
        self.url = f"http://127.0.0.1:{self.port}"

    def _control(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.url + path, data=data, method=method)
        with urllib.request.urlopen(req) as r:
            return json.loads(r.read() or b"null")

    def reset(self):
        self._control("POST", "/__fake/reset", {})

    def script(self, method, path, *responses):
        self._control("POST", "/__fake/script", {"method": method, "path": path, "responses": list(responses)})

    def requests(self, path=None):
        got = self._control("GET", "/__fake/requests")["requests"]
        return [r for r in got if path is None or r["path"] == path]

    def closed_by_peer(self):
        return self._control("GET", "/__fake/closed")["closed"]

    def stop(self):
        self.proc.stdin.close()
        self.proc.wait()


def token_reply(token, expires_in=3600):
    body = json.dumps({"access_token": token, "token_type": "Bearer", "expires_in": expires_in})
    return {"status": 200, "headers": [["Content-Type", "application/json"]], "body": body}


def form(request):
    return urllib.parse.parse_qsl(request["body"], keep_blank_values=True)


@pytest.fixture(scope="module")
def platform_server():
    p = Platform()
    yield p
    p.stop()


@pytest.fixture
def platform(platform_server):
    platform_server.reset()
    return platform_server


@pytest.fixture(autouse=True)
def clean_env(monkeypatch, tmp_path):
    for name in list(os.environ):
        if name.startswith("TOLM_") or name == "XDG_CONFIG_HOME":
            monkeypatch.delenv(name)
    home = tmp_path / "home"
    config = tmp_path / "config"
    home.mkdir()
    config.mkdir(mode=0o700)
    monkeypatch.setenv("HOME", str(home))
    monkeypatch.setenv("TOLM_CONFIG_HOME", str(config))
    return config


def raised(fn, *args, **kwargs):
    with pytest.raises(native.TolmError) as info:
        fn(*args, **kwargs)
    return info.value


# ---- the class ----


def test_class_identity():
    assert TolmClient is native.client.TolmClient
    assert native.client.__all__ == ["TolmClient"]
    assert TolmClient.__module__ == "tolm.client"
    assert TolmClient.__name__ == "TolmClient"
    assert TolmClient.__text_signature__ == "(server_url=None, credential=None, grpc_url=None)"
    assert TolmClient.__doc__.startswith("Python-facing handle to one authenticated [`TolmClient`].")
    assert TolmClient.access_token.__text_signature__ == "($self)"
    assert TolmClient.on_behalf_of.__text_signature__ == '($self, subject_token, audience="tessary")'
    assert TolmClient.server_url.__doc__ == "The effective HTTP server URL this client sends requests to."


def test_immutable(platform):
    c = TolmClient(platform.url, BEARER)
    for name in ("server_url", "grpc_url", "http_auth"):
        with pytest.raises(AttributeError):
            setattr(c, name, "x")
    with pytest.raises(AttributeError):
        c.other = 1


# ---- construction ----


def test_no_credentials_anywhere(platform):
    e = raised(TolmClient)
    assert e.code == "TOLM_CLIENT_401_NO_CREDENTIALS"
    assert e.message.startswith("no credentials available; set ")
    e = raised(TolmClient, platform.url)
    assert e.code == "TOLM_CLIENT_401_NO_CREDENTIALS"
    assert platform.requests() == []


BLANKS = ["", " ", "\t", "  \n ", "\u2003", "\u3000\u00a0"]


def assert_empty_field(e, field):
    assert e.code == "TOLM_CLIENT_400_CONFIG_INVALID"
    assert e.message == f"config validation failed: {field}: must not be empty"
    assert dict(e.details) == {"field": field, "reason": "must not be empty"}


@pytest.mark.parametrize("blank", BLANKS)
def test_blank_server_url_before_the_config_file(clean_env, blank):
    (clean_env / "config.toml").write_text("not toml [[[")
    assert_empty_field(raised(TolmClient, server_url=blank, credential=BEARER), "server_url")


@pytest.mark.parametrize(
    "kwargs, field",
    [
        ({"server_url": " ", "grpc_url": ""}, "server_url"),
        ({"server_url": " ", "grpc_url": "", "credential": ""}, "server_url"),
        ({"grpc_url": "\t", "credential": " "}, "grpc_url"),
        ({"credential": ""}, "credential"),
        ({"server_url": "http://127.0.0.1:1", "credential": "\n"}, "credential"),
    ],
)
def test_first_blank_field_in_order(kwargs, field):
    assert_empty_field(raised(TolmClient, **kwargs), field)


def test_config_file_unparsable(clean_env):
    (clean_env / "config.toml").write_text("not toml [[[")
    e = raised(TolmClient, "http://127.0.0.1:1", BEARER)
    assert e.code == "TOLM_CLIENT_400_CONFIG_INVALID"
    assert e.details["field"] == "global_config"


@pytest.mark.parametrize(
    "url, reason",
    [
        ("///", "must not be empty"),
        ("http://example.com", "remote cleartext HTTP is not allowed; use https:// or a loopback host"),
    ],
)
def test_http_config_refused(url, reason):
    e = raised(TolmClient, url, BEARER)
    assert e.code == "TOLM_CLIENT_400_CONFIG_INVALID"
    assert e.message == f"config validation failed: http_config.base_url: {reason}"
    assert dict(e.details) == {"field": "http_config.base_url", "reason": reason}


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({"server_url": 1}, "argument 'server_url': 'int' object is not an instance of 'str'"),
        ({"credential": b"x"}, "argument 'credential': 'bytes' object is not an instance of 'str'"),
        ({"grpc_url": ["x"]}, "argument 'grpc_url': 'list' object is not an instance of 'str'"),
    ],
)
def test_argument_types(kwargs, message):
    with pytest.raises(TypeError) as info:
        TolmClient(**kwargs)
    assert str(info.value) == message


def test_server_url_trailing_slashes_removed(platform):
    c = TolmClient(platform.url + "/api///", BEARER)
    assert c.server_url == platform.url + "/api"


def test_server_url_from_environment_as_written(platform, monkeypatch):
    monkeypatch.setenv("TOLM_SERVER_URL", platform.url + "/")
    monkeypatch.setenv("TOLM_ACCESS_TOKEN", BEARER)
    assert TolmClient().server_url == platform.url + "/"


def test_server_url_from_config_file(platform, clean_env, monkeypatch):
    (clean_env / "config.toml").write_text(f'[client]\nhttp_url = "{platform.url}/"\n')
    monkeypatch.setenv("TOLM_SERVER_URL", "http://127.0.0.1:2")
    c = TolmClient(credential=BEARER)
    assert c.server_url == platform.url + "/"


def test_default_server_url():
    assert TolmClient(credential=BEARER).server_url == "http://127.0.0.1:8080"


def test_explicit_grpc_url_unchanged():
    c = TolmClient("http://127.0.0.1:1", BEARER, "http://127.0.0.1:7///")
    assert c.grpc_url == "http://127.0.0.1:7///"


def test_grpc_url_from_environment(monkeypatch):
    monkeypatch.setenv("TOLM_GRPC_URL", "http://127.0.0.1:9")
    assert TolmClient("http://127.0.0.1:1", BEARER).grpc_url == "http://127.0.0.1:9"


def test_derived_grpc_url_keeps_scheme_and_host():
    c = TolmClient("https://tolm.example:8443/base", BEARER)
    assert c.grpc_url.startswith("https://tolm.example:")
    assert not c.grpc_url.endswith(":8443")


def test_derived_grpc_port():
    # The same port the local server binds its gRPC ingest to by default.
    assert TolmClient("https://tolm.example:8443", BEARER).grpc_url == "https://tolm.example:50051"


# ---- access_token ----


def test_bearer_returned_without_a_request(platform):
    c = TolmClient(platform.url, BEARER)
    assert c.access_token() == BEARER
    assert c.access_token() == BEARER
    assert platform.requests() == []


def test_bearer_from_environment(platform, monkeypatch):
    monkeypatch.setenv("TOLM_ACCESS_TOKEN", "env-bearer")
    assert TolmClient(platform.url).access_token() == "env-bearer"
    assert platform.requests() == []


def test_explicit_credential_before_the_environment(platform, monkeypatch):
    monkeypatch.setenv("TOLM_ACCESS_TOKEN", "env-bearer")
    assert TolmClient(platform.url, "mine").access_token() == "mine"


def test_api_key_mints_once(platform):
    platform.script("POST", TOKEN_PATH, token_reply("minted"))
    c = TolmClient(platform.url, API_KEY)
    assert platform.requests() == []  # construction makes no request
    assert c.access_token() == "minted"
    assert c.access_token() == "minted"
    assert len(platform.requests(TOKEN_PATH)) == 1


def test_concurrent_callers_share_one_mint(platform):
    platform.script("POST", TOKEN_PATH, token_reply("shared"))
    c = TolmClient(platform.url, API_KEY)
    results = []
    threads = [threading.Thread(target=lambda: results.append(c.access_token())) for _ in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == ["shared"] * 8
    assert len(platform.requests(TOKEN_PATH)) == 1


def test_api_key_refused_by_the_server(platform):
    problem = {"type": "about:blank", "title": "Unauthorized", "status": 401,
               "code": "TOLM_AUTH_401_UNAUTHENTICATED", "detail": "bad key"}
    platform.script("POST", TOKEN_PATH, {"status": 401, "headers": [["Content-Type", "application/problem+json"]],
                                         "body": json.dumps(problem)})
    c = TolmClient(platform.url, API_KEY)
    e = raised(c.access_token)
    assert e.code == "TOLM_AUTH_401_UNAUTHENTICATED"
    assert API_KEY not in str(e) and API_KEY not in repr(e.args) and API_KEY not in json.dumps(dict(e.details))
    # the next call tries again
    platform.script("POST", TOKEN_PATH, token_reply("later"))
    assert c.access_token() == "later"


def test_token_endpoint_unreachable(platform):
    c = TolmClient(f"http://127.0.0.1:{platform.closed_port}", API_KEY)
    e = raised(c.access_token)
    assert e.code == "TOLM_CLIENT_503_TRANSPORT_DOWN"
    assert e.message.startswith("transport unavailable (")
    assert list(e.details) == ["transport"]
    assert API_KEY not in str(e)


def test_secrets_never_in_repr(platform):
    for secret in (API_KEY, BEARER):
        c = TolmClient(platform.url, secret)
        assert secret not in repr(c)
        assert secret not in str(c)


# ---- on_behalf_of ----


def exchange_fields(request):
    return [k for k, _ in form(request)]


def test_on_behalf_of_default_audience(platform):
    platform.script("POST", TOKEN_PATH, token_reply("delegated"))
    parent = TolmClient(platform.url + "/x/", BEARER, "http://127.0.0.1:6")
    child = parent.on_behalf_of("subject-tok")
    assert isinstance(child, TolmClient)
    assert (child.server_url, child.grpc_url) == (parent.server_url, parent.grpc_url)
    [req] = platform.requests(TOKEN_PATH)
    # the client's own identifier leads every token form
    assert form(req) == [
        ("client_id", "tolm-cli"),
        ("grant_type", "urn:ietf:params:oauth:grant-type:token-exchange"),
        ("subject_token", "subject-tok"),
        ("subject_token_type", "urn:ietf:params:oauth:token-type:access_token"),
        ("actor_token", BEARER),
        ("actor_token_type", "urn:ietf:params:oauth:token-type:access_token"),
        ("audience", "tessary"),
    ]
    # the first token was obtained in the call and is cached in the delegated client
    assert child.access_token() == "delegated"
    assert len(platform.requests(TOKEN_PATH)) == 1
    assert parent.access_token() == BEARER


@pytest.mark.parametrize("audience", ["tolm", "tessary"])
def test_on_behalf_of_audiences(platform, audience):
    platform.script("POST", TOKEN_PATH, token_reply("d"))
    TolmClient(platform.url, BEARER).on_behalf_of(subject_token="s", audience=audience)
    [req] = platform.requests(TOKEN_PATH)
    assert dict(form(req))["audience"] == audience


@pytest.mark.parametrize("audience", ["Tolm", "TESSARY", "", "gateway"])
def test_on_behalf_of_unknown_audience(platform, audience):
    c = TolmClient(platform.url, API_KEY)
    e = raised(c.on_behalf_of, "s", audience)
    assert e.code == "TOLM_SPEC_400_VALIDATION"
    assert e.message == f"audience is invalid: unknown variant `{audience}`, expected `tolm` or `tessary`"
    assert dict(e.details) == {"field": "audience"}
    assert platform.requests() == []


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        (("s", None), {}, "argument 'audience': 'None' is not an instance of 'str'"),
        ((None,), {}, "argument 'subject_token': 'None' is not an instance of 'str'"),
        ((1,), {}, "argument 'subject_token': 'int' object is not an instance of 'str'"),
        ((), {}, "TolmClient.on_behalf_of() missing 1 required positional argument: 'subject_token'"),
    ],
)
def test_on_behalf_of_argument_errors(platform, args, kwargs, message):
    c = TolmClient(platform.url, BEARER)
    with pytest.raises(TypeError) as info:
        c.on_behalf_of(*args, **kwargs)
    assert str(info.value) == message
    assert platform.requests() == []


def test_on_behalf_of_refused(platform):
    platform.script("POST", TOKEN_PATH, {"status": 400, "headers": [["Content-Type", "application/json"]],
                                         "body": json.dumps({"error": "invalid_target"})})
    e = raised(TolmClient(platform.url, BEARER).on_behalf_of, "the-subject", "tolm")
    assert e.code == "TOLM_SPEC_400_VALIDATION"
    assert "the-subject" not in str(e) and BEARER not in str(e)


def test_delegated_client_delegates_again(platform):
    platform.script("POST", TOKEN_PATH, token_reply("first"), token_reply("second"))
    child = TolmClient(platform.url, BEARER).on_behalf_of("s1")
    grandchild = child.on_behalf_of("s2", "tolm")
    reqs = platform.requests(TOKEN_PATH)
    assert len(reqs) == 2
    assert dict(form(reqs[1]))["actor_token"] == "first"
    assert grandchild.access_token() == "second"


def test_delegated_client_outlives_its_parent(platform):
    platform.script("POST", TOKEN_PATH, token_reply("actor"), token_reply("d1"), token_reply("d2", 1))
    parent = TolmClient(platform.url, API_KEY)
    child = parent.on_behalf_of("s")
    del parent
    assert child.access_token() == "d1"


# ---- http_auth ----


@pytest.mark.skipif(importlib.util.find_spec("httpx") is not None, reason="httpx is installed")
def test_http_auth_without_the_http_library(platform):
    c = TolmClient(platform.url, BEARER)
    sys.modules.pop("tolm.client._http_auth", None)
    with pytest.raises(ImportError) as info:
        c.http_auth
    assert "gateway" in str(info.value)
    assert isinstance(info.value.__cause__, ImportError)


class StandInRequest:
    def __init__(self):
        self.headers = {}


@pytest.fixture
def standin_httpx(monkeypatch):
    httpx = types.ModuleType("httpx")

    class Auth:
        pass

    httpx.Auth = Auth
    monkeypatch.setitem(sys.modules, "httpx", httpx)
    sys.modules.pop("tolm.client._http_auth", None)
    yield httpx
    sys.modules.pop("tolm.client._http_auth", None)


def test_http_auth_flows(platform, standin_httpx):
    platform.script("POST", TOKEN_PATH, token_reply("minted"))
    c = TolmClient(platform.url, API_KEY)
    auth = c.http_auth
    assert isinstance(auth, standin_httpx.Auth)
    assert auth.client is c
    assert API_KEY not in repr(auth)
    request = StandInRequest()
    flow = auth.sync_auth_flow(request)
    assert next(flow) is request
    assert request.headers["Authorization"] == "Bearer minted"
    # the delegated client has it too
    platform.script("POST", TOKEN_PATH, token_reply("delegated"))
    child = c.on_behalf_of("s")
    request = StandInRequest()
    next(child.http_auth.sync_auth_flow(request))
    assert request.headers["Authorization"] == "Bearer delegated"


def test_http_auth_module_failure_propagates_unchanged(platform, monkeypatch):
    broken = types.ModuleType("tolm.client._http_auth")
    monkeypatch.setitem(sys.modules, "tolm.client._http_auth", broken)
    c = TolmClient(platform.url, BEARER)
    with pytest.raises(AttributeError):
        c.http_auth

    def boom(client):
        raise LookupError("from HttpAuth")

    broken.HttpAuth = boom
    with pytest.raises(LookupError, match="from HttpAuth"):
        c.http_auth
