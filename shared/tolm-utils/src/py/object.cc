#include "tolm/utils/py/object.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace tolm::py {
namespace {

thread_local int tls_gil_hold_count = 0;

struct PendingReleases {
  std::mutex mutex;
  std::vector<PyObject*> objects;
  std::atomic<bool> any{false};
};

PendingReleases& pending() {
  // Never destroyed: releases may be queued by threads that outlive static destruction.
  static auto* p = new PendingReleases;
  return *p;
}

}  // namespace

int gil_hold_count() { return tls_gil_hold_count; }
void set_gil_hold_count(int count) { tls_gil_hold_count = count; }

void release_later(PyObject* o) {
  if (o == nullptr) return;
  if (tls_gil_hold_count > 0 || (Py_IsInitialized() && PyGILState_Check())) {
    Py_DECREF(o);
    return;
  }
  auto& p = pending();
  std::lock_guard lock(p.mutex);
  p.objects.push_back(o);
  p.any.store(true, std::memory_order_release);
}

void drain_pending_releases() {
  auto& p = pending();
  if (!p.any.load(std::memory_order_acquire)) return;
  std::vector<PyObject*> batch;
  {
    std::lock_guard lock(p.mutex);
    batch.swap(p.objects);
    p.any.store(false, std::memory_order_release);
  }
  for (PyObject* o : batch) Py_DECREF(o);
}

}  // namespace tolm::py
