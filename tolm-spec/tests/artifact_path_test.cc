#include "tolm/spec/artifact_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolm::spec {
namespace artifact_path_test {

using Kind = ArtifactPathError::Kind;

TEST(ArtifactPath, Accepted) {
  for (std::string_view path : {"model.bin", "weights/part-001.safetensors", "a/b/c.tar.gz",
                                "...", ".hidden", "a..b", "rc.1/x", "A_Z-09"}) {
    auto r = check_artifact_relative_path(path);
    ASSERT_TRUE(r.has_value()) << path << ": " << r.error().to_string();
    EXPECT_EQ(*r, path);
  }
}

TEST(ArtifactPath, Refusals) {
  struct Case {
    std::string_view path;
    Kind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {"", Kind::EmptyPath, "artifact path must not be empty"},
      {"/etc/passwd", Kind::NotRelative, "artifact path must be relative"},
      {"/a/../b", Kind::NotRelative, "artifact path must be relative"},
      {"dir\\file", Kind::Backslash, "artifact path must use forward slashes"},
      {"a\\b//c", Kind::Backslash, "artifact path must use forward slashes"},
      {"dir//file", Kind::EmptySegment, "artifact path must not contain empty segments"},
      {"dir/", Kind::EmptySegment, "artifact path must not contain empty segments"},
      {"../x", Kind::ParentTraversal, "artifact path must not contain parent traversal"},
      {"a/../b", Kind::ParentTraversal, "artifact path must not contain parent traversal"},
      {"./x", Kind::CurrentDirSegment, "artifact path must not contain current-dir segments"},
      {"a/./b", Kind::CurrentDirSegment, "artifact path must not contain current-dir segments"},
      {"a b/../c", Kind::InvalidCharacter, "artifact path segment contains invalid character: ' '"},
      {"caf\xC3\xA9.txt", Kind::InvalidCharacter,
       "artifact path segment contains invalid character: '\xC3\xA9'"},
      {"c:x", Kind::InvalidCharacter, "artifact path segment contains invalid character: ':'"},
      {"it's", Kind::InvalidCharacter, "artifact path segment contains invalid character: '\\''"},
      {"a\tb", Kind::InvalidCharacter, "artifact path segment contains invalid character: '\\t'"},
      {"e\xCC\x81", Kind::InvalidCharacter,
       "artifact path segment contains invalid character: '\\u{301}'"},
      {"a\xFF", Kind::InvalidCharacter,
       "artifact path segment contains invalid character: '\xEF\xBF\xBD'"},
  };
  for (const auto& c : cases) {
    auto r = check_artifact_relative_path(c.path);
    ASSERT_FALSE(r.has_value()) << c.path;
    EXPECT_EQ(r.error().kind, c.kind) << c.path;
    EXPECT_EQ(r.error().to_string(), c.text) << c.path;
  }
}

TEST(UploadId, Table) {
  struct Case {
    std::string_view text;
    std::optional<UploadIdError> error;
  };
  const Case cases[] = {
      {"tlu_0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", std::nullopt},
      {"tlu_0190A4B2-C3D4-7E8F-9A0B-1C2D3E4F5A6B", std::nullopt},
      {"tlu_{0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b}", std::nullopt},
      {"tlu_urn:uuid:0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", std::nullopt},
      {"tlu_0190a4b2c3d47e8f9a0b1c2d3e4f5a6b", std::nullopt},
      {"TLU_0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", UploadIdError::MissingPrefix},
      {"tlu", UploadIdError::MissingPrefix},
      {"", UploadIdError::MissingPrefix},
      {"0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", UploadIdError::MissingPrefix},
      {"tlu_", UploadIdError::InvalidBody},
      {"tlu_550e8400-e29b-41d4-a716-446655440000", UploadIdError::InvalidBody},
      {"tlu_ 0190a4b2-c3d4-7e8f-9a0b-1c2d3e4f5a6b", UploadIdError::InvalidBody},
  };
  for (const auto& c : cases) {
    auto r = parse_upload_id(c.text);
    if (c.error) {
      ASSERT_FALSE(r.has_value()) << c.text;
      EXPECT_EQ(r.error(), *c.error) << c.text;
    } else {
      ASSERT_TRUE(r.has_value()) << c.text;
      EXPECT_EQ(*r, c.text);
    }
  }
  EXPECT_EQ(message(UploadIdError::MissingPrefix), "upload id must start with tlu_");
  EXPECT_EQ(message(UploadIdError::InvalidBody), "upload id body must be a valid UUIDv7");
}

}  // namespace artifact_path_test
}  // namespace tolm::spec
