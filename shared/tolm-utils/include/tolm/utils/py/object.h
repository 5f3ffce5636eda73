// Owned Python references, the per-thread count of interpreter-lock holds kept by the
// binding layer, and the process-wide queue of references dropped without the lock.
//
// Every function here except `release_later` and `SendRef`'s destructor requires the
// calling thread to hold the interpreter lock (the GIL).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace tolm::py {

// A strong reference. Null is a valid (empty) state. Destroying or resetting it
// decrements the count at once, so it must be dropped with the GIL held; use `SendRef`
// for references that may be dropped on other threads.
class Ref {
 public:
  Ref() = default;
  // Takes over a new reference (may be null).
  static Ref steal(PyObject* o) { return Ref(o); }
  // Adds a reference to a borrowed one (may be null).
  static Ref borrow(PyObject* o) {
    Py_XINCREF(o);
    return Ref(o);
  }
  Ref(const Ref& o) : p_(o.p_) { Py_XINCREF(p_); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Ref() { Py_XDECREF(p_); }

  PyObject* get() const { return p_; }
  PyObject* release() { return std::exchange(p_, nullptr); }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { Py_CLEAR(p_); }

 private:
  explicit Ref(PyObject* o) : p_(o) {}
  PyObject* p_ = nullptr;
};

// The binding layer's count of GIL holds on this thread: wrappers add one while they
// run; the blocking bridge sets it to zero while the lock is released.
int gil_hold_count();
void set_gil_hold_count(int count);

// Drops a reference now when this thread holds the GIL, otherwise queues it; the queue
// is drained by the next wrapper entry or bridge exit on any thread holding the GIL.
// Safe on any thread.
void release_later(PyObject* o);
// Applies the queued releases (GIL held). Cheap when nothing is queued.
void drain_pending_releases();

// A strong reference that may be dropped on any thread (a runtime worker, say): its
// destructor hands the reference to `release_later`. Copying needs the GIL.
class SendRef {
 public:
  SendRef() = default;
  explicit SendRef(Ref r) : p_(r.release()) {}
  SendRef(const SendRef& o) : p_(o.p_) { Py_XINCREF(p_); }
  SendRef(SendRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  SendRef& operator=(SendRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~SendRef() {
    if (p_ != nullptr) release_later(p_);
  }
  PyObject* get() const { return p_; }
  Ref to_ref() const { return Ref::borrow(p_); }

 private:
  PyObject* p_ = nullptr;
};

// Marks the current thread as inside a binding call for its lifetime: adds one to the
// GIL-hold count and applies queued releases. GIL held.
class CallScope {
 public:
  CallScope() {
    set_gil_hold_count(gil_hold_count() + 1);
    drain_pending_releases();
  }
  ~CallScope() { set_gil_hold_count(gil_hold_count() - 1); }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

// Releases the GIL for its lifetime: saves and zeroes the GIL-hold count, saves the
// thread state; the destructor restores both and then drains queued releases.
class GilRelease {
 public:
  GilRelease() : count_(gil_hold_count()) {
    set_gil_hold_count(0);
    state_ = PyEval_SaveThread();
  }
  ~GilRelease() {
    set_gil_hold_count(count_);
    PyEval_RestoreThread(state_);
    drain_pending_releases();
  }
  GilRelease(const GilRelease&) = delete;
  GilRelease& operator=(const GilRelease&) = delete;

 private:
  int count_;
  PyThreadState* state_;
};

// Holds the GIL for its lifetime on a thread that may or may not hold it already
// (runtime workers included; a thread without interpreter state gets one).
class GilAcquire {
 public:
  GilAcquire() : state_(PyGILState_Ensure()) {}
  ~GilAcquire() { PyGILState_Release(state_); }
  GilAcquire(const GilAcquire&) = delete;
  GilAcquire& operator=(const GilAcquire&) = delete;

 private:
  PyGILState_STATE state_;
};

}  // namespace tolm::py
