// The codecs of the records of connections.h.
#include "tolm/source/connections.h"

#include "tolm/codec/define.h"

namespace tolm::codec {

TOLM_DEFINE_CODEC(source::TempoConnection)
TOLM_DEFINE_CODEC(source::DatadogApmConnection)
TOLM_DEFINE_CODEC(source::JaegerConnection)
TOLM_DEFINE_CODEC(source::TraceConnection)
TOLM_DEFINE_CODEC(source::LokiConnection)
TOLM_DEFINE_CODEC(source::ElasticsearchConnection)
TOLM_DEFINE_CODEC(source::SplunkConnection)
TOLM_DEFINE_CODEC(source::LogConnection)
TOLM_DEFINE_CODEC(source::PrometheusConnection)
TOLM_DEFINE_CODEC(source::DatadogConnection)
TOLM_DEFINE_CODEC(source::CloudwatchConnection)
TOLM_DEFINE_CODEC(source::MetricsConnection)
TOLM_DEFINE_CODEC(source::BigQueryConnection)
TOLM_DEFINE_CODEC(source::SnowflakeConnection)
TOLM_DEFINE_CODEC(source::PostgresConnection)
TOLM_DEFINE_CODEC(source::SqlConnection)

}  // namespace tolm::codec
