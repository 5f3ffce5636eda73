#include "tolm/verify/verifier_spec.h"

#include "tolm/codec/define.h"

namespace tolm::verify {

codec::ReadResult<VerifierSpec> read_verifier_spec(codec::Value value) {
  return codec::decode_value<VerifierSpec>(std::move(value));
}

codec::ReadResult<VerifierImplementation> read_verifier_implementation(codec::Value value) {
  return codec::decode_value<VerifierImplementation>(std::move(value));
}

}  // namespace tolm::verify

namespace tolm::codec {

ReadResult<verify::VerifierTask> Codec<verify::VerifierTask>::read(Source& src) {
  auto task = detail::read_internal<verify::VerifierTask>(src);
  if (!task) return task;
  bool one_check = std::visit(
      [](const auto& t) { return t.depends_on.empty() && !t.condition.has_value(); }, *task);
  if (!one_check) return std::unexpected(src.fix(custom_error(std::string(verify::kSingleCheckRule))));
  return task;
}

void Codec<verify::VerifierTask>::write(Sink& sink, const verify::VerifierTask& task) {
  sink.begin_object();
  sink.key(union_options<verify::VerifierTask>.tag);
  sink.string(Union<verify::VerifierTask>::names[task.index()]);
  std::visit([&](const auto& t) { write_fields(sink, t); }, task);
  sink.end_object();
}

}  // namespace tolm::codec

namespace tolm::codec {

TOLM_DEFINE_CODEC(verify::VerifierImplementation)
TOLM_DEFINE_CODEC(verify::VerifierSpec)

}  // namespace tolm::codec
