#include "tolm/client/errors/error_mapping.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>

#include "tolm/error/error_codec.h"

namespace tolm::client::errors {
namespace {

using codec::Value;

constexpr std::string_view kStoragePrefix = "TOLM_STORAGE_";
constexpr std::string_view kTessaryPrefix = "TOLM_KESP_";

// The shape of a kind's data, from its payload type.
enum class Shape : std::uint8_t { None, Bare, Record };

template <class P>
constexpr Shape shape_of() {
  if constexpr (std::is_empty_v<P>) {
    return Shape::None;
  } else if constexpr (std::is_same_v<P, error::storage::SizeInvalid> ||
                       std::is_same_v<P, error::tessary::RedactionFailed>) {
    return Shape::Bare;
  } else {
    return Shape::Record;
  }
}

template <class Payload, std::size_t... I>
constexpr auto shapes_of(std::index_sequence<I...>) {
  return std::array<Shape, sizeof...(I)>{shape_of<std::variant_alternative_t<I, Payload>>()...};
}

template <class Payload>
inline constexpr auto kShapes =
    shapes_of<Payload>(std::make_index_sequence<std::variant_size_v<Payload>>{});

// The payload of a kind without data, by index.
template <class Payload, std::size_t... I>
Payload unit_payload(std::size_t index, std::index_sequence<I...>) {
  Payload out;
  ((index == I ? (void)(out = Payload(std::in_place_index<I>)) : (void)0), ...);
  return out;
}

// The family's traits: its error type, kind type and wire names.
template <class E>
struct Family;

template <>
struct Family<TolmStorageError> {
  using Kind = StorageErrorKind;
  static constexpr std::size_t count = error::kStorageErrorKindCount;
  static std::string_view wire_name(std::size_t i) {
    return TolmStorageError::entry(static_cast<Kind>(i)).wire_name;
  }
};

template <>
struct Family<TessaryError> {
  using Kind = TessaryErrorKind;
  static constexpr std::size_t count = error::kTessaryErrorKindCount;
  static std::string_view wire_name(std::size_t i) {
    return TessaryError::entry(static_cast<Kind>(i)).wire_name;
  }
};

template <class E>
std::optional<typename Family<E>::Kind> kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < Family<E>::count; ++i) {
    if (Family<E>::wire_name(i) == name) return static_cast<typename Family<E>::Kind>(i);
  }
  return std::nullopt;
}

template <class E>
std::optional<typename Family<E>::Kind> kind_from_value(const Value& value) {
  if (value.is_string()) return kind_from_name<E>(value.as_string());
  if (!value.is_object()) return std::nullopt;
  const auto& obj = value.as_object();
  if (obj.size() != 1) return std::nullopt;
  const auto& m = obj.members().front();
  if (!m.value.is_null()) return std::nullopt;
  return kind_from_name<E>(m.key);
}

codec::ReadError refusal(std::string message) {
  return codec::custom_error(std::move(message));
}

// Reads the data of a kind. Kinds without data take null only; the bare kinds and the
// records are read by the family's own described reader over a well-formed envelope,
// after the client's stricter shape rules (a record only from an object).
template <class E>
codec::ReadResult<E> error_from_data(std::size_t index, const Value& data) {
  using Payload = typename E::Payload;
  switch (kShapes<Payload>[index]) {
    case Shape::None:
      if (!data.is_null()) return std::unexpected(refusal("a kind without data takes null"));
      return std::visit([](auto&& p) { return E(std::move(p)); },
                        unit_payload<Payload>(
                            index, std::make_index_sequence<std::variant_size_v<Payload>>{}));
    case Shape::Bare:
      if (data.is_object() || data.is_array() || data.is_null()) {
        return std::unexpected(refusal("this kind's data is a bare value"));
      }
      break;
    case Shape::Record:
      if (!data.is_object()) return std::unexpected(refusal("this kind's data is an object"));
      break;
  }
  codec::Object envelope;
  envelope.push_back("variant", Value(Family<E>::wire_name(index)));
  envelope.push_back("data", data);
  return E::from_details_json(Value(std::move(envelope)));
}

// Held-back data of InvalidPhysicalLayout: an enumeration written as {"name": {}} counts
// as {"name": null}.
Value relax_layout_enums(Value data) {
  if (!data.is_object()) return data;
  for (std::string_view key : {"field", "violation"}) {
    Value* v = data.as_object().find(key);
    if (!v || !v->is_object() || v->as_object().size() != 1) continue;
    Value& inner = v->as_object().members().front().value;
    if (inner.is_object() && inner.as_object().empty()) inner = Value();
  }
  return data;
}

template <class E>
codec::ReadResult<E> family_error_from_data(typename Family<E>::Kind kind, const Value& data,
                                            DataOrder order);

template <>
codec::ReadResult<TolmStorageError> family_error_from_data<TolmStorageError>(
    StorageErrorKind kind, const Value& data, DataOrder) {
  return storage_error_from_data(kind, data);
}

template <>
codec::ReadResult<TessaryError> family_error_from_data<TessaryError>(TessaryErrorKind kind,
                                                                     const Value& data,
                                                                     DataOrder order) {
  return tessary_error_from_data(kind, data, order);
}

// The envelope rules shared by both families.
template <class E>
std::optional<E> read_envelope(const Value& details) {
  using Kind = typename Family<E>::Kind;
  if (details.is_array()) {
    const auto& items = details.as_array();
    if (items.size() != 2 || !items[0].is_string()) return std::nullopt;
    auto kind = kind_from_name<E>(items[0].as_string());
    if (!kind) return std::nullopt;
    auto out = family_error_from_data<E>(*kind, items[1], DataOrder::AfterVariant);
    if (!out) return std::nullopt;
    return std::move(*out);
  }
  if (!details.is_object()) return std::nullopt;
  std::optional<Kind> kind;
  const Value* variant = nullptr;
  const Value* data = nullptr;
  DataOrder order = DataOrder::AfterVariant;
  for (const auto& m : details.as_object()) {
    if (m.key == "variant") {
      variant = &m.value;
    } else if (m.key == "data") {
      data = &m.value;
      if (!variant) order = DataOrder::BeforeVariant;
    }
  }
  if (!variant) return std::nullopt;
  kind = kind_from_value<E>(*variant);
  if (!kind) return std::nullopt;
  static const Value kNull;
  if (!data) data = &kNull;  // only a kind without data accepts this
  auto out = family_error_from_data<E>(*kind, *data, order);
  if (!out) return std::nullopt;
  return std::move(*out);
}

// The 27 telemetry-table kinds without data, in kind order.
constexpr auto kUnitTessaryKinds = [] {
  constexpr auto& shapes = kShapes<TessaryError::Payload>;
  std::array<std::size_t, 27> out{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    if (shapes[i] == Shape::None) out[n++] = i;
  }
  return out;
}();
static_assert(std::count(kShapes<TessaryError::Payload>.begin(),
                         kShapes<TessaryError::Payload>.end(), Shape::None) == 27);
static_assert(std::count(kShapes<TolmStorageError::Payload>.begin(),
                         kShapes<TolmStorageError::Payload>.end(), Shape::None) == 7);

}  // namespace

std::optional<StorageErrorKind> storage_kind_from_name(std::string_view name) {
  return kind_from_name<TolmStorageError>(name);
}

std::optional<StorageErrorKind> storage_kind_from_value(const codec::Value& value) {
  return kind_from_value<TolmStorageError>(value);
}

codec::ReadResult<TolmStorageError> storage_error_from_data(StorageErrorKind kind,
                                                            const codec::Value& data) {
  return error_from_data<TolmStorageError>(static_cast<std::size_t>(kind), data);
}

std::optional<TessaryErrorKind> tessary_kind_from_name(std::string_view name) {
  return kind_from_name<TessaryError>(name);
}

std::optional<TessaryErrorKind> tessary_kind_from_value(const codec::Value& value) {
  return kind_from_value<TessaryError>(value);
}

codec::ReadResult<TessaryError> tessary_error_from_data(TessaryErrorKind kind,
                                                        const codec::Value& data,
                                                        DataOrder order) {
  if (kind == TessaryErrorKind::InvalidPhysicalLayout && order == DataOrder::BeforeVariant) {
    return error_from_data<TessaryError>(static_cast<std::size_t>(kind),
                                         relax_layout_enums(data));
  }
  return error_from_data<TessaryError>(static_cast<std::size_t>(kind), data);
}

std::optional<TessaryErrorKind> tessary_unit_kind_from_code(std::string_view code) {
  for (std::size_t i : kUnitTessaryKinds) {
    auto kind = static_cast<TessaryErrorKind>(i);
    if (TessaryError::entry(kind).code == code) return kind;
  }
  return std::nullopt;
}

std::optional<TolmStorageError> read_storage_envelope(const codec::Value& details) {
  return read_envelope<TolmStorageError>(details);
}

std::optional<TessaryError> read_tessary_envelope(const codec::Value& details) {
  return read_envelope<TessaryError>(details);
}

TolmError client_error_from_code(std::string_view code, std::string message,
                                 codec::Value details) {
  if (code.starts_with(kStoragePrefix)) {
    if (auto nested = read_storage_envelope(details)) return TolmError(std::move(*nested));
  } else if (code.starts_with(kTessaryPrefix)) {
    if (auto nested = read_tessary_envelope(details); nested && nested->code() == code) {
      return TolmError(std::move(*nested));
    }
  }
  if (auto unit = tessary_unit_kind_from_code(code)) {
    return TolmError(std::visit([](auto&& p) { return TessaryError(std::move(p)); },
                                unit_payload<TessaryError::Payload>(
                                    static_cast<std::size_t>(*unit),
                                    std::make_index_sequence<error::kTessaryErrorKindCount>{})));
  }
  std::string kept_code(code);
  if (auto known = TolmError::from_code(kept_code, message, details)) return std::move(*known);
  codec::Object upstream;
  upstream.push_back("original_code", Value(std::move(kept_code)));
  upstream.push_back("original_details", std::move(details));
  return TolmError::make(error::ErrorKind::UpstreamFailure, "server error: " + message,
                         Value(std::move(upstream)));
}

TolmError client_error_from_problem(const codec::Value& problem) {
  std::string code;
  std::string message;
  Value details{codec::Object{}};
  if (problem.is_object()) {
    if (const Value* c = problem.get("code"); c && c->is_string()) code = c->as_string();
    if (const Value* d = problem.get("detail"); d && d->is_string()) message = d->as_string();
    if (const Value* d = problem.get("details")) details = *d;
  }
  return client_error_from_code(code, std::move(message), std::move(details));
}

}  // namespace tolm::client::errors
