#include "tolm/card/data_checks.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "tolm/card/spec_common.h"
#include "tolm/semver/char_literal.h"

namespace tolm::card {

namespace {

using DataKind = DataSpecError::Kind;
using data::DataInterfaceKind;

DataSpecError make_error(DataKind kind, std::string text = {}) {
  DataSpecError e;
  e.kind = kind;
  e.text = std::move(text);
  return e;
}

bool has_column(const data::DataSchema& schema, std::string_view name) {
  return std::any_of(schema.columns.begin(), schema.columns.end(),
                     [&](const FieldSpec& f) { return f.name == name; });
}

bool needs_columns(DataInterfaceKind kind) {
  switch (kind) {
    case DataInterfaceKind::Pandas:
    case DataInterfaceKind::Polars:
    case DataInterfaceKind::Arrow:
    case DataInterfaceKind::Parquet:
    case DataInterfaceKind::Jsonl:
      return true;
    default:
      return false;
  }
}

std::expected<void, DataSpecError> check_schema(const data::DataSpec& spec) {
  const DataInterfaceKind kind = spec.interface.kind();
  if (spec.schema.columns.empty() && needs_columns(kind)) {
    return std::unexpected(
        make_error(DataKind::EmptySchema, std::string(data::data_interface_kind_name(kind))));
  }
  std::set<std::string_view> seen;
  for (const auto& f : spec.schema.columns) {
    if (!seen.insert(f.name).second)
      return std::unexpected(make_error(DataKind::DuplicateColumn, f.name));
  }
  return {};
}

std::expected<void, DataSpecError> check_split_keys(const data::DataSpec& spec) {
  for (const auto& [key, split] : spec.splits) {
    if (key != split.label) {
      DataSpecError e = make_error(DataKind::SplitKeyLabelMismatch, key);
      e.label = split.label;
      return std::unexpected(std::move(e));
    }
  }
  return {};
}

std::expected<void, DataSpecError> check_sql_queries(const data::DataSpec& spec) {
  if (spec.interface.kind() == DataInterfaceKind::Sql && (!spec.sql || spec.sql->queries.empty())) {
    return std::unexpected(make_error(DataKind::SqlQueriesEmpty));
  }
  return {};
}

bool is_lower_hex_digest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::string DataSpecError::message() const {
  switch (kind) {
    case DataKind::EmptySchema:
      return "schema must be non-empty for interface kind " + text;
    case DataKind::DuplicateColumn:
      return "duplicate column name: " + text;
    case DataKind::SplitRuleUnknownColumn:
      return "rule-based split references unknown column: " + text;
    case DataKind::TargetColumnUnknown:
      return "target column not present in schema: " + text;
    case DataKind::SplitKeyLabelMismatch:
      return "split key " + text + " does not match strategy label " + label;
    case DataKind::IndexRangeOrder:
      return "split index range invalid: start " + std::to_string(start) + " > stop " +
             std::to_string(stop);
    case DataKind::SplitIndicesInvalid:
      return "split indices must be non-negative and unique";
    case DataKind::Sha256Invalid:
      return "stats.sha256 must be 64-char lowercase hex";
    case DataKind::ByteCountZero:
      return "stats.byte_count must be > 0";
    case DataKind::SqlQueriesEmpty:
      return "SqlMeta requires non-empty sql.queries";
    case DataKind::SqlDefaultMissing:
      return "sql.default_query " + text + " missing from sql.queries";
    case DataKind::HuggingfaceRevisionInvalid:
      return "HuggingfaceMeta.revision must match " + std::string(kHfRevisionPattern) + ": " + text;
  }
  return {};
}

std::string DataSpecError::debug_string() const {
  auto q = [](const std::string& s) { return semver::quoted_string(s); };
  switch (kind) {
    case DataKind::EmptySchema:
      return "EmptySchema { kind: " + q(text) + " }";
    case DataKind::DuplicateColumn:
      return "DuplicateColumn(" + q(text) + ")";
    case DataKind::SplitRuleUnknownColumn:
      return "SplitRuleUnknownColumn(" + q(text) + ")";
    case DataKind::TargetColumnUnknown:
      return "TargetColumnUnknown(" + q(text) + ")";
    case DataKind::SplitKeyLabelMismatch:
      return "SplitKeyLabelMismatch { key: " + q(text) + ", label: " + q(label) + " }";
    case DataKind::IndexRangeOrder:
      return "IndexRangeOrder { start: " + std::to_string(start) + ", stop: " +
             std::to_string(stop) + " }";
    case DataKind::SplitIndicesInvalid:
      return "SplitIndicesInvalid";
    case DataKind::Sha256Invalid:
      return "Sha256Invalid";
    case DataKind::ByteCountZero:
      return "ByteCountZero";
    case DataKind::SqlQueriesEmpty:
      return "SqlQueriesEmpty";
    case DataKind::SqlDefaultMissing:
      return "SqlDefaultMissing(" + q(text) + ")";
    case DataKind::HuggingfaceRevisionInvalid:
      return "HuggingfaceRevisionInvalid(" + q(text) + ")";
  }
  return {};
}

std::expected<void, DataSpecError> check_split_rule_columns(const data::DataSpec& spec) {
  for (const auto& [key, split] : spec.splits) {
    if (const auto* rule = std::get_if<data::ColumnRule>(&split.strategy)) {
      if (!has_column(spec.schema, rule->name)) {
        return std::unexpected(make_error(DataKind::SplitRuleUnknownColumn, rule->name));
      }
    }
  }
  return {};
}

std::expected<void, DataSpecError> check_target_columns(const data::DataSpec& spec) {
  if (spec.schema.columns.empty()) return {};
  for (const auto& target : spec.target_columns) {
    if (!has_column(spec.schema, target)) {
      return std::unexpected(make_error(DataKind::TargetColumnUnknown, target));
    }
  }
  return {};
}

std::expected<void, DataSpecError> check_index_ranges(const data::DataSpec& spec) {
  for (const auto& [key, split] : spec.splits) {
    if (const auto* range = std::get_if<data::IndexRange>(&split.strategy)) {
      if (range->start > range->stop) {
        DataSpecError e = make_error(DataKind::IndexRangeOrder);
        e.start = range->start;
        e.stop = range->stop;
        return std::unexpected(std::move(e));
      }
    }
  }
  return {};
}

std::expected<void, DataSpecError> check_split_indices(const data::DataSpec& spec) {
  for (const auto& [key, split] : spec.splits) {
    if (const auto* indices = std::get_if<std::vector<std::int64_t>>(&split.strategy)) {
      std::set<std::int64_t> seen;
      for (std::int64_t i : *indices) {
        if (i < 0 || !seen.insert(i).second) {
          return std::unexpected(make_error(DataKind::SplitIndicesInvalid));
        }
      }
    }
  }
  return {};
}

std::expected<void, DataSpecError> check_stats_sha256(const data::DataSpec& spec) {
  if (!is_lower_hex_digest(spec.stats.sha256))
    return std::unexpected(make_error(DataKind::Sha256Invalid));
  return {};
}

std::expected<void, DataSpecError> check_sql_default_query(const data::DataSpec& spec) {
  if (spec.sql && spec.sql->default_query && !spec.sql->queries.contains(*spec.sql->default_query)) {
    return std::unexpected(make_error(DataKind::SqlDefaultMissing, *spec.sql->default_query));
  }
  return {};
}

std::expected<void, DataSpecError> check_huggingface_revision(const data::DataSpec& spec) {
  if (const auto* hf = std::get_if<data::HuggingfaceMeta>(&spec.interface)) {
    if (hf->revision && !is_hf_revision(*hf->revision)) {
      return std::unexpected(make_error(DataKind::HuggingfaceRevisionInvalid, *hf->revision));
    }
  }
  return {};
}

std::expected<void, DataSpecError> validate_data_spec(const data::DataSpec& spec) {
  using Check = std::expected<void, DataSpecError> (*)(const data::DataSpec&);
  static constexpr Check kChecks[] = {
      check_schema,
      check_split_rule_columns,
      check_target_columns,
      check_split_keys,
      check_index_ranges,
      check_split_indices,
      check_stats_sha256,
      [](const data::DataSpec& s) -> std::expected<void, DataSpecError> {
        if (s.stats.byte_count == 0) return std::unexpected(make_error(DataKind::ByteCountZero));
        return {};
      },
      check_sql_queries,
      check_sql_default_query,
      check_huggingface_revision,
  };
  for (Check check : kChecks) {
    if (auto ok = check(spec); !ok) return ok;
  }
  return {};
}

error::TolmError data_spec_error_to_tolm_error(DataSpecError e) {
  using error::ErrorKind;
  using error::TolmError;
  std::string message = e.message();
  switch (e.kind) {
    case DataKind::SplitRuleUnknownColumn:
      return TolmError::make(ErrorKind::DataInvalidSplitRule, std::move(message),
                             codec::Object{{"column", std::move(e.text)}});
    case DataKind::TargetColumnUnknown:
      return TolmError::make(ErrorKind::DataTargetColumnUnknown, std::move(message),
                             codec::Object{{"column", std::move(e.text)}});
    case DataKind::IndexRangeOrder:
      return TolmError::make(ErrorKind::DataInvalidSplitRule, std::move(message),
                             codec::Object{{"start", static_cast<long long>(e.start)},
                                           {"stop", static_cast<long long>(e.stop)}});
    case DataKind::SplitIndicesInvalid:
      return TolmError::make(ErrorKind::DataInvalidSplitRule, std::move(message),
                             codec::Object{{"rule", "indices"}});
    default:
      return TolmError::make(ErrorKind::DataValidation, std::move(message),
                             codec::Object{{"reason", e.debug_string()}});
  }
}

}  // namespace tolm::card
