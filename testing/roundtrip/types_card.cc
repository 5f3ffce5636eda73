// Round-trip registry: the card envelope, the Data and Model bodies, card references and errors.
#include "forms.h"
#include "tolm/card/data_spec.h"
#include "tolm/card/envelope.h"
#include "tolm/card/field_spec.h"
#include "tolm/card/model_spec.h"
#include "tolm/error/problem.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_ref.h"
#include "tolm/spec/non_secret_value.h"

namespace tolm::roundtrip {

void add_card_types(std::vector<RoundTripType>& out) {
  out.insert(out.end(), {
      TOLM_ROUND_TRIP(card::data::DataStats),
      TOLM_ROUND_TRIP(card::data::SqlLogic),
      TOLM_ROUND_TRIP(card::data::ColumnRule),
      TOLM_ROUND_TRIP(card::data::IndexRange),
      TOLM_ROUND_TRIP(card::data::SplitStrategy),
      TOLM_ROUND_TRIP(card::data::DataSplit),
      TOLM_ROUND_TRIP(card::data::DataSchema),
      TOLM_ROUND_TRIP(card::data::PandasMeta),
      TOLM_ROUND_TRIP(card::data::PolarsMeta),
      TOLM_ROUND_TRIP(card::data::ArrowMeta),
      TOLM_ROUND_TRIP(card::data::ParquetMeta),
      TOLM_ROUND_TRIP(card::data::NumpyMeta),
      TOLM_ROUND_TRIP(card::data::TorchMeta),
      TOLM_ROUND_TRIP(card::data::SqlMeta),
      TOLM_ROUND_TRIP(card::data::JsonlMeta),
      TOLM_ROUND_TRIP(card::data::ImageMeta),
      TOLM_ROUND_TRIP(card::data::TextMeta),
      TOLM_ROUND_TRIP(card::data::HuggingfaceMeta),
      TOLM_ROUND_TRIP(card::data::CustomDataMeta),
      TOLM_ROUND_TRIP(card::data::DataInterface),
      TOLM_ROUND_TRIP(card::data::DataSpec),
      TOLM_ROUND_TRIP(card::BumpPre),
      TOLM_ROUND_TRIP(card::BumpBuild),
      TOLM_ROUND_TRIP(card::BumpPreBuild),
      TOLM_ROUND_TRIP(card::VersionBump),
      TOLM_ROUND_TRIP(card::Origin),
      TOLM_ROUND_TRIP(card::Metadata),
      TOLM_ROUND_TRIP(card::CardRelationship),
      TOLM_ROUND_TRIP(card::Relationships),
      TOLM_ROUND_TRIP(card::VerificationError),
      TOLM_ROUND_TRIP(card::DriftBaselineStatus),
      TOLM_ROUND_TRIP(card::VerificationStatus),
      TOLM_ROUND_TRIP(card::Status),
      TOLM_ROUND_TRIP(card::CardHelper),
      TOLM_ROUND_TRIP(card::Dim),
      TOLM_ROUND_TRIP(card::FieldSpec),
      TOLM_ROUND_TRIP(card::model::SklearnMeta),
      TOLM_ROUND_TRIP(card::model::XgboostMeta),
      TOLM_ROUND_TRIP(card::model::LightgbmMeta),
      TOLM_ROUND_TRIP(card::model::CatboostMeta),
      TOLM_ROUND_TRIP(card::model::LightningMeta),
      TOLM_ROUND_TRIP(card::model::TorchMeta),
      TOLM_ROUND_TRIP(card::model::TensorflowMeta),
      TOLM_ROUND_TRIP(card::model::HuggingfaceMeta),
      TOLM_ROUND_TRIP(card::model::CustomMeta),
      TOLM_ROUND_TRIP(card::model::ModelInterface),
      TOLM_ROUND_TRIP(card::model::ModelSignature),
      TOLM_ROUND_TRIP(card::model::SampleInput),
      TOLM_ROUND_TRIP(card::model::ModelSpec),
      TOLM_ROUND_TRIP(spec::CardRef),
      TOLM_ROUND_TRIP(spec::SiblingRef),
      TOLM_ROUND_TRIP(spec::Ref),
      TOLM_ROUND_TRIP(error::TolmProblem),
      TOLM_ROUND_TRIP(spec::NonSecretValue),
  });
}

// The card bodies and the envelope, also made by the card round trip (cards.cc).
template card::CardHelper Gen::make<card::CardHelper>();
// ... and the metadata, also made by the card classes' envelope test.
template card::Metadata Gen::make<card::Metadata>();
template card::data::DataSpec Gen::make<card::data::DataSpec>();
template card::model::ModelSpec Gen::make<card::model::ModelSpec>();

}  // namespace tolm::roundtrip
