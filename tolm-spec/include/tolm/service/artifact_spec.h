// The Artifact card's spec body: what kind of artifact, where its bytes live, their
// content type, size and integrity value, the card of its schema, the framework adapter
// that loads it, an external location and open metadata.
//
//   {"artifact_kind": "model", "artifact_uris": ["s3://b/model.safetensors"],
//    "size_bytes": 1048576, "integrity": "sha256:...",
//    "schema_ref": "schemas/model.yaml",
//    "framework_adapter": {"name": "torch", "version": "latest"}}
//
// Reading checks shapes and types only; no text has a rule (the adapter's version is free
// text, not a semantic version). Both records skip unknown keys and also read from the
// sequence of their fields in declaration order. Written with absent values and empty
// lists and maps left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tolm/codec/describe.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/non_secret_value.h"

namespace tolm::service {

struct FrameworkAdapterRef {
  std::string name;
  std::string version;  // free text
  spec::NonSecretMap config;
  friend bool operator==(const FrameworkAdapterRef&, const FrameworkAdapterRef&) = default;
};

struct ArtifactSpec {
  std::string artifact_kind;  // required; free text
  std::vector<std::string> artifact_uris;
  std::optional<std::string> content_type;
  std::optional<std::uint64_t> size_bytes;
  std::optional<std::string> integrity;
  std::optional<spec::Ref> schema_ref;
  std::optional<FrameworkAdapterRef> framework_adapter;
  std::optional<std::string> external_uri;
  spec::NonSecretMap metadata;
  friend bool operator==(const ArtifactSpec&, const ArtifactSpec&) = default;
};

// Readers over a JSON value (consumed).
codec::ReadResult<ArtifactSpec> read_artifact_spec(codec::Value value);
// Null gives none.
codec::ReadResult<std::optional<FrameworkAdapterRef>> read_framework_adapter_ref(
    codec::Value value);

}  // namespace tolm::service

namespace tolm::codec {

template <>
struct Record<service::FrameworkAdapterRef> {
  static constexpr std::string_view name = "FrameworkAdapterRef";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("name", &service::FrameworkAdapterRef::name),
      field("version", &service::FrameworkAdapterRef::version),
      field("config", &service::FrameworkAdapterRef::config).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::FrameworkAdapterRef);

template <>
struct Record<service::ArtifactSpec> {
  static constexpr std::string_view name = "ArtifactSpec";
  static constexpr RecordOptions options{.unknown = Unknown::Skip};
  static constexpr auto fields = std::make_tuple(
      field("artifact_kind", &service::ArtifactSpec::artifact_kind),
      field("artifact_uris", &service::ArtifactSpec::artifact_uris).or_default().skip_if_empty(),
      field("content_type", &service::ArtifactSpec::content_type).skip_if_none(),
      field("size_bytes", &service::ArtifactSpec::size_bytes).skip_if_none(),
      field("integrity", &service::ArtifactSpec::integrity).skip_if_none(),
      field("schema_ref", &service::ArtifactSpec::schema_ref).skip_if_none(),
      field("framework_adapter", &service::ArtifactSpec::framework_adapter).skip_if_none(),
      field("external_uri", &service::ArtifactSpec::external_uri).skip_if_none(),
      field("metadata", &service::ArtifactSpec::metadata).or_default().skip_if_empty());
};
TOLM_DECLARE_CODEC(service::ArtifactSpec);

}  // namespace tolm::codec
