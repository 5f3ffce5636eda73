"""A small stand-in for the OpenTelemetry API, put on sys.path by the trace tests only."""
