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
    p = Platform()
    yield p
    p.stop()


def wait_until(check, seconds=10.0):
    deadline = time.monotonic() + seconds
    while not check() and time.monotonic() < deadline:
        time.sleep(0.01)
    return check()


@pytest.mark.parametrize(
    "signum, handler, raised",
    [
        (signal.SIGINT, signal.default_int_handler, KeyboardInterrupt),
        (signal.SIGUSR1, raise_custom, Custom),
    ],
)
def test_a_signal_ends_a_blocking_call_and_cancels_its_request(platform, signum, handler, raised):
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
            t.http_get_status(platform.url + "/stall")
        ended = time.monotonic()
    finally:
        timer.join()
        signal.signal(signum, previous)
    # The wait looks for signals every 20 ms; the bound here is generous on purpose.
    assert ended - sent[0] < 2.0
    assert len(platform.requests("/stall")) == 1
    assert t.http_in_flight() == 0
    assert wait_until(lambda: platform.closed_by_peer() == 1)

