"""A blocking call wakes for signals: a handler that raises (Ctrl-C's KeyboardInterrupt)
ends the call with its exception and cancels the operation, whose connection closes."""

import os
import signal
import threading
import time

import _tolm_testing as t
import pytest
from test_tolm_client import Platform


class Custom(Exception):
    pass


def raise_custom(signum, frame):
    raise Custom(signum)


@pytest.fixture
def platform():
    t.http_connect_forget()
    p = Platform()
    yield p
    p.stop()


def wait_until(check, seconds=10.0):
    deadline = time.monotonic() + seconds
    while not check() and time.monotonic() < deadline:
        time.sleep(0.01)
    return check()


@pytest.mark.parametrize(
    "call",
    [t.http_get_status, t.http_connect_status],
    ids=["blocking call", "connect-once cell"],
)
@pytest.mark.parametrize(
    "signum, handler, raised",
    [
        (signal.SIGINT, signal.default_int_handler, KeyboardInterrupt),
        (signal.SIGUSR1, raise_custom, Custom),
    ],
    ids=["SIGINT", "SIGUSR1"],
)
def test_a_signal_ends_a_blocking_call_and_cancels_its_request(platform, call, signum, handler, raised):
    platform.script("GET", "/stall", {"action": "stall"})
    previous = signal.signal(signum, handler)
    sent = []

    def send_signal():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signum)

    timer = threading.Timer(0.3, send_signal)
    try:
        timer.start()
        with pytest.raises(raised):
            call(platform.url + "/stall")
        ended = time.monotonic()
    finally:
        timer.join()
        signal.signal(signum, previous)
    # The wait looks for signals every 20 ms; the bound here is generous on purpose.
    assert ended - sent[0] < 2.0
    assert len(platform.requests("/stall")) == 1
    assert t.http_in_flight() == 0
    assert wait_until(lambda: platform.closed_by_peer() == 1)


def test_an_interrupted_connect_leaves_the_cell_unconnected(platform):
    platform.script("GET", "/stall", {"action": "stall"})
    platform.script("GET", "/ok", {"status": 204})
    # Python leaves SIGINT ignored when it started ignored (as under a background job):
    # the test installs the usual handler itself.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    try:
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            t.http_connect_status(platform.url + "/stall")
    finally:
        timer.join()
        signal.signal(signal.SIGINT, previous)
    # The next call connects afresh, and the cell keeps what it stored.
    assert t.http_connect_status(platform.url + "/ok") == 204
    assert t.http_connect_status(platform.url + "/stall") == 204
