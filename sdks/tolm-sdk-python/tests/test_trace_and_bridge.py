"""Trace capture through `opentelemetry.trace`, the blocking bridge and the connect-once cell."""

import os
import sys
import threading
import weakref

import pytest

import _tolm_testing as t

STANDIN = os.path.join(os.path.dirname(__file__), "otel_standin")


def forget_opentelemetry():
    for key in [k for k in sys.modules if k == "opentelemetry" or k.startswith("opentelemetry.")]:
        del sys.modules[key]


@pytest.fixture
def otel(monkeypatch):
    forget_opentelemetry()
    monkeypatch.syspath_prepend(STANDIN)
    import opentelemetry.trace as trace

    yield trace
    forget_opentelemetry()


@pytest.fixture
def no_otel(monkeypatch):
    forget_opentelemetry()
    monkeypatch.setitem(sys.modules, "opentelemetry", None)  # makes the import fail
    yield
    forget_opentelemetry()


def span(trace, trace_id, span_id, flags=0, state="", valid=True):
    return trace.Span(trace.SpanContext(trace_id, span_id, valid, flags, trace.TraceState(state)))


def test_without_the_package_the_trace_is_absent_and_no_exception_remains(no_otel):
    assert t.capture() is None
    assert t.blocking_headers() == []
    assert t.producer_span("events") is None


def test_the_invalid_current_span_gives_no_trace(otel):
    assert t.capture() is None
    assert t.blocking_headers() == []


@pytest.mark.parametrize(
    "trace_id, span_id, flags, state, expected_trace_id, expected_span_id",
    [
        (1, 255, 1, "", "0" * 31 + "1", "0" * 14 + "ff"),
        ((0xAB << 64) | 0xCD, 2**64 - 1, 0, "k=v", "00000000000000ab00000000000000cd", "f" * 16),
        (2**128 - 1, 1, 255, "a=1,b=2", "f" * 32, "0" * 15 + "1"),
    ],
)
def test_capture_renders_ids_as_zero_padded_hex(otel, trace_id, span_id, flags, state, expected_trace_id, expected_span_id):
    otel.set_current_span(span(otel, trace_id, span_id, flags, state))
    assert t.capture() == {
        "trace_id": expected_trace_id,
        "span_id": expected_span_id,
        "trace_state": state,
        "trace_flags": flags,
    }


@pytest.mark.parametrize(
    "trace_id, span_id, flags, state",
    [
        (-1, 1, 0, ""),  # negative trace id
        (2**128, 1, 0, ""),  # too large
        (1, 2**64, 0, ""),  # span id too large
        (1, 1, 256, ""),  # flags out of range
        (1, 1, 0, 5),  # to_header gives no str
    ],
)
def test_unexpected_values_make_the_capture_absent(otel, trace_id, span_id, flags, state):
    s = otel.Span(otel.SpanContext(trace_id, span_id, True, flags, otel.TraceState(state)))
    otel.set_current_span(s)
    assert t.capture() is None


def test_is_valid_must_be_a_bool(otel):
    s = span(otel, 1, 1)
    s.context.is_valid = 1
    with pytest.raises(TypeError):
        t.read_span(s)
    otel.set_current_span(s)
    assert t.capture() is None


def test_a_blocking_call_carries_the_callers_trace(otel):
    otel.set_current_span(span(otel, 1, 255, 1, "k=v"))
    assert t.blocking_headers() == [
        ("traceparent", "00-00000000000000000000000000000001-00000000000000ff-01"),
        ("tracestate", "k=v"),
    ]
    otel.set_current_span(span(otel, 1, 255, 0, ""))
    assert t.blocking_headers() == [("traceparent", "00-00000000000000000000000000000001-00000000000000ff-00")]


def test_producer_span(otel):
    ctx = t.producer_span("orders")
    s = otel.started[-1]
    assert otel.tracers[-1] == "tolm.tessary"
    assert s.name == "tessary.enqueue"
    assert s.kind is otel.SpanKind.PRODUCER
    assert list(s.attributes.items()) == [
        ("messaging.system", "tessary"),
        ("messaging.operation.type", "create"),
        ("messaging.destination.name", "orders"),
    ]
    assert s.ended
    assert ctx["span_id"] == format(s.context.span_id, "016x")
    assert t.producer_span_from_thread("orders")["span_id"] == format(otel.started[-1].context.span_id, "016x")


@pytest.mark.parametrize("behaviour", ["fail_end", "invalid"])
def test_producer_span_failures_give_no_context_but_the_span_is_ended(otel, behaviour):
    otel.next_span_behaviour[behaviour] = True
    assert t.producer_span("orders") is None
    assert otel.started[-1].ended


class Provider:
    def __init__(self, outcome):
        self.outcome = outcome
        self.calls = 0

    def force_flush(self):
        self.calls += 1
        if isinstance(self.outcome, BaseException):
            raise self.outcome
        return self.outcome


class SlowFlush(TimeoutError):
    pass


class BadTruth:
    def __bool__(self):
        raise ValueError("no truth")


@pytest.mark.parametrize(
    "outcome, expected",
    [
        (True, None),
        (False, ("force_flush returned false", True)),
        (None, ("force_flush returned false", True)),
        (BadTruth(), ("force_flush returned false", True)),
        (TimeoutError("late"), ("TimeoutError", True)),
        (SlowFlush(), ("SlowFlush", True)),
        (RuntimeError("x"), ("RuntimeError", False)),
    ],
)
def test_force_flush(outcome, expected):
    provider = Provider(outcome)
    assert t.flush(provider) == expected
    assert provider.calls == 1


def test_force_flush_without_provider_succeeds():
    assert t.flush() is None


def test_gil_is_released_while_a_blocking_call_waits():
    results = []
    waiter = threading.Thread(target=lambda: results.append(t.wait_for_flag()))
    waiter.start()
    t.set_flag()  # runs only if the waiting thread released the GIL
    waiter.join()
    assert results == [True]


def test_the_gil_hold_count_is_restored_after_a_bridge():
    assert t.gil_counts_around_bridge() == (1, 1)


def test_a_blocking_call_from_a_runtime_thread_is_refused():
    def nested():
        try:
            t.blocking_headers()
        except BaseException as e:  # the internal-failure exception
            return type(e).__name__ + ": " + str(e)
        return "ran"

    out = t.call_on_runtime(nested)
    assert out.startswith("InternalFailure: Cannot start a runtime from within a runtime")
    # The thread that made the outer call still works normally afterwards.
    assert t.blocking_headers() == []


def test_references_dropped_without_the_gil_are_released_at_the_next_call():
    class Obj:
        pass

    o = Obj()
    w = weakref.ref(o)
    t.drop_without_gil(o)
    t.noop()
    del o
    assert w() is None


def test_concurrent_first_blocking_calls_share_one_runtime():
    results = []
    threads = [threading.Thread(target=lambda: results.append(t.blocking_headers())) for _ in range(8)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    assert results == [[]] * 8


def test_a_handle_connects_once_under_concurrent_first_calls():
    c = t.Connector()
    results = []
    threads = [threading.Thread(target=lambda: results.append(c.connect())) for _ in range(6)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    assert results == [1] * 6
    assert c.attempts == 1
    assert c.connect() == 1


def test_a_failed_connect_leaves_the_handle_unconnected_and_the_next_call_connects_again():
    c = t.Connector(2)
    for attempt in (1, 2):
        with pytest.raises(RuntimeError, match=f"attempt {attempt}"):
            c.connect()
    assert c.connect() == 3
    assert c.connect() == 3
    assert c.attempts == 3
