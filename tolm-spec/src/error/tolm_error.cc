#include "tolm/error/tolm_error.h"

#include <cassert>
#include <cmath>

#include "tolm/codec/define.h"
#include "tolm/codec/sink.h"
#include "tolm/codec/try.h"
#include "tolm/error/error_codec.h"
#include "tolm/error/problem.h"

namespace tolm::error {
namespace {

// A deep copy in which NaN and the infinities are null: a problem document is always
// writable as JSON.
codec::Value finite_copy(const codec::Value& v) {
  switch (v.kind()) {
    case codec::ValueKind::Float:
      return std::isfinite(v.as_float()) ? v : codec::Value();
    case codec::ValueKind::Array: {
      codec::Array out;
      out.reserve(v.as_array().size());
      for (const codec::Value& item : v.as_array()) out.push_back(finite_copy(item));
      return codec::Value(std::move(out));
    }
    case codec::ValueKind::Object: {
      codec::Object out;
      for (const codec::Member& m : v.as_object()) out.push_back(m.key, finite_copy(m.value));
      return codec::Value(std::move(out));
    }
    default:
      return v;
  }
}

}  // namespace

TolmError TolmError::make(ErrorKind kind, std::string message, codec::Value details) {
  assert(is_direct_kind(kind) && "Storage and Kesp errors are built from their nested error");
  if (!is_direct_kind(kind)) kind = ErrorKind::Internal;
  return TolmError(kind, Direct{std::move(message), std::move(details)});
}

TolmError::TolmError(TolmStorageError error)
    : kind_(ErrorKind::Storage), payload_(std::move(error)) {}

TolmError::TolmError(TessaryError error) : kind_(ErrorKind::Kesp), payload_(std::move(error)) {}

TolmError::TolmError(const TolmError& other) = default;
TolmError::TolmError(TolmError&& other) noexcept = default;
TolmError& TolmError::operator=(const TolmError& other) = default;
TolmError& TolmError::operator=(TolmError&& other) noexcept = default;
TolmError::~TolmError() = default;
bool TolmError::operator==(const TolmError& other) const = default;

std::optional<TolmError> TolmError::from_code(std::string_view code, std::string message,
                                              codec::Value details) {
  std::optional<ErrorKind> kind = ErrorCatalogue::kind_from_code(code);
  if (!kind) return std::nullopt;
  return TolmError(*kind, Direct{std::move(message), std::move(details)});
}

std::vector<std::string_view> TolmError::all_codes() {
  auto catalogue = ErrorCatalogue::entries();
  std::vector<std::string_view> storage = TolmStorageError::all_codes();
  std::vector<std::string_view> tessary = TessaryError::all_codes();
  std::vector<std::string_view> codes;
  codes.reserve(catalogue.size() - 2 + storage.size() + tessary.size());
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    auto kind = static_cast<ErrorKind>(i);
    if (kind == ErrorKind::Storage) {
      codes.insert(codes.end(), storage.begin(), storage.end());
    } else if (kind == ErrorKind::Kesp) {
      codes.insert(codes.end(), tessary.begin(), tessary.end());
    } else {
      codes.push_back(catalogue[i].code);
    }
  }
  return codes;
}

std::string_view TolmError::code() const {
  if (const auto* s = storage_error()) return s->code();
  if (const auto* t = tessary_error()) return t->code();
  return ErrorCatalogue::entry(kind_).code;
}

std::string_view TolmError::title() const {
  if (const auto* s = storage_error()) return s->title();
  if (const auto* t = tessary_error()) return t->title();
  return ErrorCatalogue::entry(kind_).title;
}

std::uint16_t TolmError::status() const {
  if (const auto* s = storage_error()) return s->status();
  if (const auto* t = tessary_error()) return t->status();
  return ErrorCatalogue::entry(kind_).status;
}

std::string_view TolmError::remediation() const {
  if (const auto* s = storage_error()) return s->remediation();
  if (const auto* t = tessary_error()) return t->remediation();
  return ErrorCatalogue::entry(kind_).remediation;
}

std::string TolmError::message() const {
  if (const auto* s = storage_error()) return s->to_text();
  if (const auto* t = tessary_error()) return t->to_text();
  return std::get<Direct>(payload_).message;
}

codec::Value TolmError::details() const {
  if (const auto* s = storage_error()) return s->details_json();
  if (const auto* t = tessary_error()) return t->details_json();
  return std::get<Direct>(payload_).details;
}

void display_tolm_error(const TolmError& error, std::string& out) {
  if (const auto* s = error.storage_error()) {
    s->append_text(out);
  } else if (const auto* t = error.tessary_error()) {
    t->append_text(out);
  } else {
    out += '[';
    out += error.code();
    out += "] ";
    out += error.message();
  }
}

std::string TolmError::to_text() const {
  std::string out;
  display_tolm_error(*this, out);
  return out;
}

codec::Value TolmError::to_problem_json() const {
  std::string detail;
  codec::Value details;
  if (const auto* s = storage_error()) {
    detail = s->to_text();
    details = s->details_json();
  } else if (const auto* t = tessary_error()) {
    detail = t->to_text();
    details = t->details_json();
  } else {
    const Direct& d = std::get<Direct>(payload_);
    detail = d.message;
    details = finite_copy(d.details);
  }
  std::string type(kProblemTypeBase);
  type += code();
  codec::Object doc;
  doc.push_back("type", codec::Value(std::move(type)));
  doc.push_back("title", codec::Value(title()));
  doc.push_back("status", codec::Value(unsigned{status()}));
  doc.push_back("detail", codec::Value(std::move(detail)));
  doc.push_back("code", codec::Value(code()));
  doc.push_back("details", std::move(details));
  doc.push_back("remediation", codec::Value(remediation()));
  return codec::Value(std::move(doc));
}

codec::Value TolmError::to_json() const {
  return codec::encode_value(*this);
}

codec::ReadResult<TolmError> TolmError::from_json(codec::Value v) {
  return codec::decode_value<TolmError>(std::move(v));
}

}  // namespace tolm::error

namespace tolm::codec {

// Like an internally tagged union read from a held copy, except that the entries are kept
// as they come, so that a repeated "kind", "message" or "details" is refused rather than
// silently replaced.
ReadResult<error::TolmError> Codec<error::TolmError>::read(Source& src) {
  using error::ErrorCatalogue;
  using error::ErrorKind;
  using error::TolmError;
  TOLM_ASSIGN_OR_RETURN(auto tok, src.peek());
  if (tok != Token::Object) {
    return std::unexpected(src.invalid_type("internally tagged enum TolmError"));
  }
  TOLM_TRY(src.begin_object());
  std::vector<Member> entries;
  while (true) {
    TOLM_ASSIGN_OR_RETURN(auto key, src.next_key());
    if (!key) break;
    std::string k(*key);
    TOLM_ASSIGN_OR_RETURN(auto value, src.hold());
    entries.push_back(Member{std::move(k), std::move(value)});
  }
  TOLM_TRY(src.end_object());

  Value* tag = nullptr;
  for (Member& m : entries) {
    if (m.key != "kind") continue;
    if (tag != nullptr) return std::unexpected(src.fix(duplicate_field("kind")));
    tag = &m.value;
  }
  if (tag == nullptr) return std::unexpected(src.fix(missing_field("kind")));
  if (!tag->is_string()) {
    return std::unexpected(src.fix(invalid_type(describe_found(*tag), "variant identifier")));
  }
  std::optional<ErrorKind> kind = ErrorCatalogue::kind_from_wire_name(tag->as_string());
  if (!kind) {
    std::span<const std::string_view> names = ErrorCatalogue::wire_names();
    return std::unexpected(src.fix(unknown_variant(tag->as_string(), names)));
  }

  if (error::is_direct_kind(*kind)) {
    Value* message = nullptr;
    Value* details = nullptr;
    for (Member& m : entries) {
      if (m.key == "message") {
        if (message != nullptr) return std::unexpected(src.fix(duplicate_field("message")));
        if (!m.value.is_string()) {
          return std::unexpected(src.fix(invalid_type(describe_found(m.value), "a string")));
        }
        message = &m.value;
      } else if (m.key == "details") {
        if (details != nullptr) return std::unexpected(src.fix(duplicate_field("details")));
        details = &m.value;
      }
    }
    if (message == nullptr) return std::unexpected(src.fix(missing_field("message")));
    if (details == nullptr) return std::unexpected(src.fix(missing_field("details")));
    return TolmError::make(*kind, std::move(message->as_string()), std::move(*details));
  }

  // The wrapped kinds: what stands beside "kind" is the nested error's details form.
  Object rest;
  for (Member& m : entries) {
    if (m.key == "kind") continue;
    if (rest.contains(m.key)) return std::unexpected(src.fix(duplicate_field(m.key)));
    rest.push_back(std::move(m.key), std::move(m.value));
  }
  Value held(std::move(rest));
  ValueSource inner(held, true, src);
  if (*kind == ErrorKind::Storage) {
    auto nested = Codec<error::TolmStorageError>::read(inner);
    if (!nested) return std::unexpected(src.fix(std::move(nested.error())));
    return TolmError(std::move(*nested));
  }
  auto nested = Codec<error::TessaryError>::read(inner);
  if (!nested) return std::unexpected(src.fix(std::move(nested.error())));
  return TolmError(std::move(*nested));
}

void Codec<error::TolmError>::write(Sink& sink, const error::TolmError& e) {
  sink.begin_object();
  sink.key("kind");
  sink.string(error::ErrorCatalogue::entry(e.kind()).wire_name);
  if (e.is_direct()) {
    sink.key("message");
    sink.string(e.message());
    sink.key("details");
    write_value(sink, e.details());
  } else {
    // The nested details object's members ("variant", then "data" when present) stand
    // beside "kind".
    Value nested = e.details();
    for (const Member& m : nested.as_object()) {
      sink.key(m.key);
      write_value(sink, m.value);
    }
  }
  sink.end_object();
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(error::TolmProblem)

}  // namespace tolm::codec
