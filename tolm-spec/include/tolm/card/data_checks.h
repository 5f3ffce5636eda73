// The rules across the fields of a Data spec, applied after reading: the schema fits the
// interface kind, splits and targets name schema columns, split shapes are sound, and
// statistics, SQL logic and Hugging Face revisions have their forms. Each check returns
// the first broken rule as a DataSpecError, which data_spec_error_to_tolm_error turns
// into the structured error.
//
// Splits are kept in ascending order of their names, so when several splits break one
// rule the first by name is reported.
//
// Pure functions; they never change their input and may run on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "tolm/card/data_spec.h"
#include "tolm/error/tolm_error.h"

namespace tolm::card {

// One broken rule of a Data spec. `text`, `label`, `start` and `stop` hold the payload:
//   EmptySchema                text: the interface kind name
//   DuplicateColumn, SplitRuleUnknownColumn, TargetColumnUnknown   text: the column
//   SplitKeyLabelMismatch      text: the split's key; label: its label
//   IndexRangeOrder            start, stop
//   SqlDefaultMissing          text: the default query name
//   HuggingfaceRevisionInvalid text: the revision
//   SplitIndicesInvalid, Sha256Invalid, ByteCountZero, SqlQueriesEmpty   nothing
struct DataSpecError {
  enum class Kind : std::uint8_t {
    EmptySchema,
    DuplicateColumn,
    SplitRuleUnknownColumn,
    TargetColumnUnknown,
    SplitKeyLabelMismatch,
    IndexRangeOrder,
    SplitIndicesInvalid,
    Sha256Invalid,
    ByteCountZero,
    SqlQueriesEmpty,
    SqlDefaultMissing,
    HuggingfaceRevisionInvalid,
  };
  Kind kind = Kind::EmptySchema;
  std::string text;
  std::string label;
  std::int64_t start = 0;
  std::int64_t stop = 0;

  // "duplicate column name: id", ...
  std::string message() const;
  // The variant name with its payload: SqlQueriesEmpty, DuplicateColumn("id"),
  // EmptySchema { kind: "Pandas" }, IndexRangeOrder { start: 5, stop: 4 }.
  std::string debug_string() const;
  friend bool operator==(const DataSpecError&, const DataSpecError&) = default;
};

// Every rule, stopping at the first broken one, in this order: a non-empty schema for
// the Pandas, Polars, Arrow, Parquet and Jsonl kinds; unique column names; column rules
// on schema columns; target columns in the schema (only when it has columns); split keys
// equal to labels; ordered index ranges; non-negative unique indices; the sha256 form; a
// positive byte count; queries for the Sql kind; the default query among the queries;
// the Hugging Face revision form.
std::expected<void, DataSpecError> validate_data_spec(const data::DataSpec& spec);

// The single rules, as used by validate_data_spec.
std::expected<void, DataSpecError> check_split_rule_columns(const data::DataSpec& spec);
std::expected<void, DataSpecError> check_target_columns(const data::DataSpec& spec);
std::expected<void, DataSpecError> check_index_ranges(const data::DataSpec& spec);
std::expected<void, DataSpecError> check_split_indices(const data::DataSpec& spec);
std::expected<void, DataSpecError> check_stats_sha256(const data::DataSpec& spec);
std::expected<void, DataSpecError> check_sql_default_query(const data::DataSpec& spec);
std::expected<void, DataSpecError> check_huggingface_revision(const data::DataSpec& spec);

// The structured error of a violation: SplitRuleUnknownColumn and TargetColumnUnknown
// give {"column": ...} (data_invalid_split_rule, data_target_column_unknown),
// IndexRangeOrder {"start", "stop"} and SplitIndicesInvalid {"rule": "indices"}
// (data_invalid_split_rule); every other kind is data_validation with
// {"reason": debug_string()}.
error::TolmError data_spec_error_to_tolm_error(DataSpecError error);

}  // namespace tolm::card
