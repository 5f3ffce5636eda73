"""Stand-in for `opentelemetry.trace`: what the native trace capture reads, and no more."""

import enum
import itertools


class SpanKind(enum.Enum):
    INTERNAL = 0
    SERVER = 1
    CLIENT = 2
    PRODUCER = 3
    CONSUMER = 4


class TraceState:
    def __init__(self, header=""):
        self.header = header

    def to_header(self):
        return self.header


class SpanContext:
    def __init__(self, trace_id, span_id, is_valid=True, trace_flags=0, trace_state=None):
        self.trace_id = trace_id
        self.span_id = span_id
        self.is_valid = is_valid
        self.trace_flags = trace_flags
        self.trace_state = trace_state if trace_state is not None else TraceState()


class Span:
    def __init__(self, context, name=None, kind=None, attributes=None):
        self.context = context
        self.name = name
        self.kind = kind
        self.attributes = attributes
        self.ended = False
        self.fail_end = False

    def get_span_context(self):
        return self.context

    def end(self):
        self.ended = True
        if self.fail_end:
            raise RuntimeError("end failed")


INVALID_SPAN = Span(SpanContext(0, 0, is_valid=False))
_current = [INVALID_SPAN]
_ids = itertools.count(1)
tracers = []  # names asked for, in order
started = []  # spans started, in order
next_span_behaviour = {}  # "fail_end": True / "invalid": True for the next started span


def get_current_span():
    return _current[-1]


def set_current_span(span):
    _current[-1] = span


class Tracer:
    def __init__(self, name):
        self.name = name

    def start_span(self, name, kind=None, attributes=None):
        n = next(_ids)
        ctx = SpanContext(0xABC0 + n, 0x10 + n, is_valid=not next_span_behaviour.get("invalid", False), trace_flags=1)
        span = Span(ctx, name=name, kind=kind, attributes=attributes)
        span.fail_end = next_span_behaviour.get("fail_end", False)
        next_span_behaviour.clear()
        started.append(span)
        return span


def get_tracer(name):
    tracers.append(name)
    return Tracer(name)
