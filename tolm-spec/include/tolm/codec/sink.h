// Sinks: the outputs a writer feeds. A writer walks a record once and calls these in
// order; the sink decides the text (compact, pretty, canonical JSON, YAML) or builds a
// JSON value. A sink that cannot represent something records the first failure and
// ignores the rest; callers ask `error()` when they are done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolm/codec/number_text.h"
#include "tolm/codec/value.h"

namespace tolm::codec {

struct WriteError {
  std::string message;
  friend bool operator==(const WriteError&, const WriteError&) = default;
};

// The failure text of a card or spec writer asked to write NaN or an infinity.
inline constexpr std::string_view kNonFiniteFloat = "float values must be finite";

class Sink {
 public:
  virtual ~Sink() = default;

  virtual void begin_object() = 0;
  virtual void key(std::string_view key) = 0;
  virtual void end_object() = 0;
  virtual void begin_array() = 0;
  virtual void end_array() = 0;
  virtual void null() = 0;
  virtual void boolean(bool b) = 0;
  virtual void int64(std::int64_t v) = 0;
  virtual void uint64(std::uint64_t v) = 0;
  virtual void float64(double v) = 0;
  virtual void string(std::string_view s) = 0;
  // A date-time's RFC 3339 text. A text everywhere but in YAML, which writes it plain
  // although older YAML readers take it for a date-time (it is one).
  virtual void timestamp(std::string_view s) { string(s); }

  // A variant with fields written as an externally tagged one: {"name": {...}} in JSON;
  // a YAML sink writes a mapping carrying the local tag "!name" instead.
  virtual void begin_tagged_object(std::string_view name) {
    begin_object();
    key(name);
    begin_object();
  }
  virtual void end_tagged_object() {
    end_object();
    end_object();
  }

  // Records the first failure; a sink over an output that keeps failures of its own
  // records it there too.
  virtual void fail(std::string message) {
    if (!error_) error_ = WriteError{std::move(message)};
  }
  const std::optional<WriteError>& error() const { return error_; }

 private:
  std::optional<WriteError> error_;
};

// Writes a JSON value through a sink.
void write_value(Sink& sink, const Value& value);

// What a sink does with NaN and infinities: JSON text has no form for them and writes
// null for both Null and Keep; YAML writes ".nan", ".inf" and "-.inf" for both.
enum class NonFinite : std::uint8_t { Null, Fail, Keep };

struct JsonTextOptions {
  bool pretty = false;  // two-space indentation, "key": value, empty containers as {} []
  FloatStyle float_style = FloatStyle::Plain;
  NonFinite non_finite = NonFinite::Null;
};

// JSON text: compact or pretty.
class JsonTextSink final : public Sink {
 public:
  explicit JsonTextSink(JsonTextOptions options = {});

  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void null() override;
  void boolean(bool b) override;
  void int64(std::int64_t v) override;
  void uint64(std::uint64_t v) override;
  void float64(double v) override;
  void string(std::string_view s) override;

  std::string& text() { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();
  void open(char c);
  void close(char c);

  JsonTextOptions options_;
  std::string out_;
  struct Level {
    bool has_entries = false;
  };
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// Builds a JSON value.
class ValueSink final : public Sink {
 public:
  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void begin_array() override;
  void end_array() override;
  void null() override { put(Value()); }
  void boolean(bool b) override { put(Value(b)); }
  void int64(std::int64_t v) override { put(Value(static_cast<long long>(v))); }
  void uint64(std::uint64_t v) override { put(Value(static_cast<unsigned long long>(v))); }
  void float64(double v) override { put(Value(v)); }
  void string(std::string_view s) override { put(Value(std::string(s))); }

  Value take() { return std::move(root_); }

 private:
  // Stores `v` where the writer stands; returns where it went.
  Value& put(Value v);
  Value root_;
  std::vector<Value*> stack_;
  std::string pending_key_;
};

// Appends `s` as a JSON string: quote, backslash and control characters escaped
// (\b \t \n \f \r, others as \u00XX in lower case); everything else as it is.
void append_json_string(std::string& out, std::string_view s);

std::string to_json(const Value& value, JsonTextOptions options = {});
std::string to_json_pretty(const Value& value);
// Compact JSON with the members of every object in ascending order of their written
// (escaped) key bytes: the form content hashes are taken over.
std::string to_canonical_json(const Value& value);
// Every object's members reordered by key bytes, at every depth.
Value sort_json_keys(Value value);

}  // namespace tolm::codec
