"""The tests import `tolm` and the binding-layer test module `_tolm_testing` from the build
directory's package folder, which the set-up puts on the environment's path."""
