#include "tolm/card/data_spec.h"

#include "tolm/codec/define.h"
#include "tolm/codec/try.h"

#include <cmath>
#include <limits>

namespace tolm::card::data {

std::expected<FiniteFloat, NonFiniteFloat> FiniteFloat::make(double value) {
  if (!std::isfinite(value)) return std::unexpected(NonFiniteFloat{});
  return FiniteFloat(value);
}

std::string_view data_interface_kind_name(DataInterfaceKind kind) {
  return kDataInterfaceKindNames[static_cast<std::size_t>(kind)];
}

codec::ReadResult<DataSpec> read_data_spec(codec::Value value) {
  return codec::decode_value<DataSpec>(std::move(value));
}

codec::ReadResult<DataInterface> read_data_interface(codec::Value value) {
  return codec::decode_value<DataInterface>(std::move(value));
}

codec::ReadResult<DataInterface> read_data_interface_meta(DataInterfaceKind kind,
                                                          codec::Value value) {
  codec::ValueSource src(value);
  return codec::detail::read_alternative<DataInterface>(src, static_cast<std::size_t>(kind));
}

codec::ReadResult<DataInterfaceKind> read_data_interface_kind(codec::Value value) {
  return codec::decode_value<DataInterfaceKind>(std::move(value));
}

codec::ReadResult<DataSchema> read_data_schema(codec::Value value) {
  return codec::decode_value<DataSchema>(std::move(value));
}

codec::ReadResult<std::map<std::string, DataSplit>> read_data_splits(codec::Value value) {
  codec::ValueSource src(value);
  return codec::CheckedKeyMap<DataSplit, check_field_name>::read(src);
}

codec::ReadResult<DataSplit> read_data_split(codec::Value value) {
  return codec::decode_value<DataSplit>(std::move(value));
}

codec::ReadResult<SplitStrategy> read_split_strategy(codec::Value value) {
  return codec::decode_value<SplitStrategy>(std::move(value));
}

codec::ReadResult<ColValue> read_col_value(codec::Value value) {
  return codec::decode_value<ColValue>(std::move(value));
}

codec::ReadResult<std::vector<std::int64_t>> read_i64_list(codec::Value value) {
  return codec::decode_value<std::vector<std::int64_t>>(std::move(value));
}

codec::ReadResult<std::vector<std::string>> read_target_columns(codec::Value value) {
  codec::ValueSource src(value);
  return codec::ListOf<codec::CheckedText<check_field_name>>::read(src);
}

codec::ReadResult<std::optional<SqlLogic>> read_optional_sql_logic(codec::Value value) {
  return codec::decode_value<std::optional<SqlLogic>>(std::move(value));
}

codec::ReadResult<DataStats> read_data_stats(codec::Value value) {
  return codec::decode_value<DataStats>(std::move(value));
}

}  // namespace tolm::card::data

namespace tolm::codec {

namespace {

using card::data::ColValue;
using card::data::FiniteFloat;

// Why a held value is not a column value.
enum class ColValueFault { NoForm, TooDeep };

// The first form that fits, by JSON type: integers within signed 64 bits are Integer,
// every other number Float, strings String, booleans Boolean, arrays List (all elements
// must fit). `depth` counts the lists open around the value.
std::expected<ColValue, ColValueFault> col_value_from(Value& v, int depth) {
  switch (v.kind()) {
    case ValueKind::Int:
      return ColValue(v.as_int());
    case ValueKind::UInt: {
      std::uint64_t u = v.as_uint();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return ColValue(static_cast<std::int64_t>(u));
      }
      // Above the signed range: the nearest float.
      return ColValue(*FiniteFloat::make(static_cast<double>(u)));
    }
    case ValueKind::Float: {
      auto f = FiniteFloat::make(v.as_float());
      if (!f) return std::unexpected(ColValueFault::NoForm);
      return ColValue(*f);
    }
    case ValueKind::String:
      return ColValue(std::move(v.as_string()));
    case ValueKind::Bool:
      return ColValue(v.as_bool());
    case ValueKind::Array: {
      if (depth + 1 >= kRecursionLimit) return std::unexpected(ColValueFault::TooDeep);
      std::vector<ColValue> items;
      items.reserve(v.as_array().size());
      for (auto& item : v.as_array()) {
        TOLM_ASSIGN_OR_RETURN(auto c, col_value_from(item, depth + 1));
        items.push_back(std::move(c));
      }
      return ColValue(std::move(items));
    }
    case ValueKind::Null:
    case ValueKind::Object:
      break;
  }
  return std::unexpected(ColValueFault::NoForm);
}

}  // namespace

ReadResult<ColValue> Codec<ColValue>::read(Source& src) {
  TOLM_ASSIGN_OR_RETURN(auto held, src.hold());
  auto v = col_value_from(held, 0);
  if (v) return std::move(*v);
  if (v.error() == ColValueFault::TooDeep) {
    return std::unexpected(src.fix(ReadError{std::string(syntax::kRecursionLimitExceeded)}));
  }
  return std::unexpected(src.fix(untagged_mismatch("ColValue")));
}

void Codec<ColValue>::write(Sink& sink, const ColValue& value) {
  std::visit(
      [&](const auto& alt) {
        using A = std::remove_cvref_t<decltype(alt)>;
        if constexpr (std::is_same_v<A, FiniteFloat>) {
          sink.float64(alt.value());
        } else if constexpr (std::is_same_v<A, std::vector<ColValue>>) {
          sink.begin_array();
          for (const auto& item : alt) write(sink, item);
          sink.end_array();
        } else {
          Codec<A>::write(sink, alt);
        }
      },
      static_cast<const ColValue::variant&>(value));
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(card::data::DataStats)
TOLM_DEFINE_CODEC(card::data::SqlLogic)
TOLM_DEFINE_CODEC(card::data::ColumnRule)
TOLM_DEFINE_CODEC(card::data::IndexRange)
TOLM_DEFINE_CODEC(card::data::SplitStrategy)
TOLM_DEFINE_CODEC(card::data::DataSplit)
TOLM_DEFINE_CODEC(card::data::DataSchema)
TOLM_DEFINE_CODEC(card::data::PandasMeta)
TOLM_DEFINE_CODEC(card::data::PolarsMeta)
TOLM_DEFINE_CODEC(card::data::ArrowMeta)
TOLM_DEFINE_CODEC(card::data::ParquetMeta)
TOLM_DEFINE_CODEC(card::data::NumpyMeta)
TOLM_DEFINE_CODEC(card::data::TorchMeta)
TOLM_DEFINE_CODEC(card::data::SqlMeta)
TOLM_DEFINE_CODEC(card::data::JsonlMeta)
TOLM_DEFINE_CODEC(card::data::ImageMeta)
TOLM_DEFINE_CODEC(card::data::TextMeta)
TOLM_DEFINE_CODEC(card::data::HuggingfaceMeta)
TOLM_DEFINE_CODEC(card::data::CustomDataMeta)
TOLM_DEFINE_CODEC(card::data::DataInterface)
TOLM_DEFINE_CODEC(card::data::DataSpec)

}  // namespace tolm::codec
