#include "tolm/source/source_spec.h"

#include "tolm/codec/define.h"

namespace tolm::source {

namespace {
// The auth and connection readers serve values nested in a source kind, which are read
// from a held copy: the tag may be a position there.
template <class T>
codec::ReadResult<T> read_held(codec::Value value) {
  codec::ValueSource src(value, /*held=*/true);
  return codec::read<T>(src);
}
}  // namespace

codec::ReadResult<SourceAuth> read_source_auth(codec::Value value) {
  return read_held<SourceAuth>(std::move(value));
}

codec::ReadResult<TraceConnection> read_trace_connection(codec::Value value) {
  return read_held<TraceConnection>(std::move(value));
}

codec::ReadResult<LogConnection> read_log_connection(codec::Value value) {
  return read_held<LogConnection>(std::move(value));
}

codec::ReadResult<MetricsConnection> read_metrics_connection(codec::Value value) {
  return read_held<MetricsConnection>(std::move(value));
}

codec::ReadResult<SqlConnection> read_sql_connection(codec::Value value) {
  return read_held<SqlConnection>(std::move(value));
}

codec::ReadResult<SourceSpec> read_source_spec(codec::Value value) {
  return codec::decode_value<SourceSpec>(std::move(value));
}

codec::ReadResult<SourceKind> read_source_kind(codec::Value value) {
  return codec::decode_value<SourceKind>(std::move(value));
}

}  // namespace tolm::source

namespace tolm::codec {

TOLM_DEFINE_CODEC(source::ObjectStoreSource)
TOLM_DEFINE_CODEC(source::SqlWarehouseSource)
TOLM_DEFINE_CODEC(source::MetricsSource)
TOLM_DEFINE_CODEC(source::LogsSource)
TOLM_DEFINE_CODEC(source::TracesSource)
TOLM_DEFINE_CODEC(source::SourceKind)
TOLM_DEFINE_CODEC(source::SourceSpec)

}  // namespace tolm::codec
