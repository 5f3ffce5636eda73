#include "tolm/codec/sink.h"

#include <algorithm>
#include <cmath>

namespace tolm::codec {

void write_value(Sink& sink, const Value& value) {
  switch (value.kind()) {
    case ValueKind::Null:
      sink.null();
      break;
    case ValueKind::Bool:
      sink.boolean(value.as_bool());
      break;
    case ValueKind::Int:
      sink.int64(value.as_int());
      break;
    case ValueKind::UInt:
      sink.uint64(value.as_uint());
      break;
    case ValueKind::Float:
      sink.float64(value.as_float());
      break;
    case ValueKind::String:
      sink.string(value.as_string());
      break;
    case ValueKind::Array:
      sink.begin_array();
      for (const auto& item : value.as_array()) write_value(sink, item);
      sink.end_array();
      break;
    case ValueKind::Object:
      sink.begin_object();
      for (const auto& m : value.as_object()) {
        sink.key(m.key);
        write_value(sink, m.value);
      }
      sink.end_object();
      break;
  }
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  for (; p < end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    run = p + 1;
  }
  out.append(run, end);
  out.push_back('"');
}

// ---------------------------------------------------------------------------------------
// JsonTextSink

JsonTextSink::JsonTextSink(JsonTextOptions options) : options_(options) { out_.reserve(128); }

void JsonTextSink::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (level.has_entries) out_.push_back(',');
  level.has_entries = true;
  if (options_.pretty) {
    out_.push_back('\n');
    out_.append(levels_.size() * 2, ' ');
  }
}

void JsonTextSink::open(char c) {
  before_value();
  out_.push_back(c);
  levels_.push_back(Level{});
}

void JsonTextSink::close(char c) {
  bool had = levels_.back().has_entries;
  levels_.pop_back();
  if (options_.pretty && had) {
    out_.push_back('\n');
    out_.append(levels_.size() * 2, ' ');
  }
  out_.push_back(c);
}

void JsonTextSink::begin_object() { open('{'); }
void JsonTextSink::end_object() { close('}'); }
void JsonTextSink::begin_array() { open('['); }
void JsonTextSink::end_array() { close(']'); }

void JsonTextSink::key(std::string_view key) {
  before_value();
  append_json_string(out_, key);
  out_ += options_.pretty ? ": " : ":";
  after_key_ = true;
}

void JsonTextSink::null() {
  before_value();
  out_ += "null";
}

void JsonTextSink::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void JsonTextSink::int64(std::int64_t v) {
  before_value();
  append_int(out_, v);
}

void JsonTextSink::uint64(std::uint64_t v) {
  before_value();
  append_uint(out_, v);
}

void JsonTextSink::float64(double v) {
  before_value();
  if (!std::isfinite(v)) {
    if (options_.non_finite == NonFinite::Fail) fail(std::string(kNonFiniteFloat));
    out_ += "null";
    return;
  }
  append_float(out_, v, options_.float_style);
}

void JsonTextSink::string(std::string_view s) {
  before_value();
  append_json_string(out_, s);
}

// ---------------------------------------------------------------------------------------
// ValueSink

Value& ValueSink::put(Value v) {
  if (stack_.empty()) {
    root_ = std::move(v);
    return root_;
  }
  Value* top = stack_.back();
  if (top->is_array()) return top->as_array().emplace_back(std::move(v));
  return top->as_object().set(std::move(pending_key_), std::move(v));
}

void ValueSink::begin_object() { stack_.push_back(&put(Value(Object{}))); }

void ValueSink::begin_array() { stack_.push_back(&put(Value(Array{}))); }

void ValueSink::key(std::string_view key) { pending_key_.assign(key); }

void ValueSink::end_object() { stack_.pop_back(); }
void ValueSink::end_array() { stack_.pop_back(); }

// ---------------------------------------------------------------------------------------

std::string to_json(const Value& value, JsonTextOptions options) {
  JsonTextSink sink(options);
  write_value(sink, value);
  return sink.take();
}

std::string to_json_pretty(const Value& value) {
  JsonTextOptions options;
  options.pretty = true;
  return to_json(value, options);
}

namespace {

void append_canonical(std::string& out, const Value& value) {
  switch (value.kind()) {
    case ValueKind::Array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : value.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        append_canonical(out, item);
      }
      out.push_back(']');
      return;
    }
    case ValueKind::Object: {
      std::vector<std::pair<std::string, const Value*>> members;
      members.reserve(value.as_object().size());
      for (const auto& m : value.as_object()) {
        std::string k;
        append_json_string(k, m.key);
        members.emplace_back(std::move(k), &m.value);
      }
      std::sort(members.begin(), members.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      out.push_back('{');
      bool first = true;
      for (const auto& [k, v] : members) {
        if (!first) out.push_back(',');
        first = false;
        out += k;
        out.push_back(':');
        append_canonical(out, *v);
      }
      out.push_back('}');
      return;
    }
    default: {
      JsonTextSink sink;
      write_value(sink, value);
      out += sink.text();
    }
  }
}

}  // namespace

std::string to_canonical_json(const Value& value) {
  std::string out;
  out.reserve(128);
  append_canonical(out, value);
  return out;
}

Value sort_json_keys(Value value) {
  if (value.is_array()) {
    for (auto& item : value.as_array()) item = sort_json_keys(std::move(item));
  } else if (value.is_object()) {
    auto& members = value.as_object().members();
    for (auto& m : members) m.value = sort_json_keys(std::move(m.value));
    std::sort(members.begin(), members.end(),
              [](const Member& a, const Member& b) { return a.key < b.key; });
  }
  return value;
}

}  // namespace tolm::codec
