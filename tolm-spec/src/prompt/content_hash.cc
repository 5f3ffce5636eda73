#include "tolm/prompt/content_hash.h"

#include <openssl/evp.h>

#include "tolm/codec/try.h"
#include "tolm/prompt/canonical_json.h"
#include "tolm/prompt/compile.h"

namespace tolm::prompt {

namespace {

error::TolmError internal(std::string message) {
  return error::TolmError::make(error::ErrorKind::Internal, std::move(message));
}

constexpr std::string_view kSerializeInvariant =
    "a compiled PromptSpec always serializes its authored form: ";

}  // namespace

std::expected<std::string, error::TolmError> sha256_content_hash(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length != 32) {
    return std::unexpected(internal("SHA-256 digest failed"));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "sha256:";
  out.reserve(7 + 2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0f]);
  }
  return out;
}

std::expected<std::string, error::TolmError> prompt_content_hash(const Prompt& prompt) {
  TOLM_ASSIGN_OR_RETURN(auto compiled, compile_authored_prompt(prompt));
  auto authored = authored_prompt_json(compiled);
  if (!authored) {
    return std::unexpected(
        internal(std::string(kSerializeInvariant) + prompt_error_debug(authored.error())));
  }
  std::string canonical;
  canonical.reserve(128);
  if (auto written = write_canonical_json(*authored, canonical); !written) {
    return std::unexpected(internal(std::string(kSerializeInvariant) + written.error().message));
  }
  return sha256_content_hash(canonical);
}

}  // namespace tolm::prompt
