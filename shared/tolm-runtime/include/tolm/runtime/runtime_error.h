// The failure of the runtime itself, as opposed to the failure of an operation run on it.
//
//   auto rt = tolm::runtime::shared_runtime();
//   if (!rt) log(rt.error().text());   // "failed to build the asynchronous runtime: ..."
//
// A plain value: copied and dropped on any thread.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

namespace tolm::runtime {

class RuntimeError {
 public:
  enum class Kind : std::uint8_t {
    BuildFailed,     // the runtime could not be built (a thread did not start)
    NestedBlock,     // a thread that drives the runtime tried to block on it
    OperationFailed, // a C++ exception escaped the operation
  };

  RuntimeError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind() const { return kind_; }
  // The whole failure text, ready to show.
  const std::string& text() const { return text_; }

  bool operator==(const RuntimeError&) const = default;

 private:
  Kind kind_;
  std::string text_;
};

// Writes the text.
std::ostream& operator<<(std::ostream& out, const RuntimeError& error);

}  // namespace tolm::runtime
