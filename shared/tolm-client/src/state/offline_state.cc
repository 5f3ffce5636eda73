#include "tolm/client/state/offline_state.h"

#include "tolm/codec/try.h"
#include "tolm/spec/identifier.h"

namespace tolm::client {
namespace {

using error::ErrorKind;
using error::TolmError;

TolmError not_started() { return TolmError::make(ErrorKind::SdkTessaryNotStarted, "call start_tessary before observing"); }
TolmError already_started() {
  return TolmError::make(ErrorKind::SdkTessaryAlreadyStarted, "this TolmState already started Tessary");
}
TolmError closed() {
  return TolmError::make(ErrorKind::SdkTessaryClosed, "this TolmState was shut down; create a new state to start again");
}

// Puts a start that passed begin_start back when it ends any other way than finish_start.
class StartGuard {
 public:
  explicit StartGuard(TessaryPhaseCell& cell) : cell_(&cell) {}
  ~StartGuard() {
    if (cell_) cell_->abandon_start();
  }
  void release() { cell_ = nullptr; }
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;

 private:
  TessaryPhaseCell* cell_;
};

}  // namespace

std::expected<std::shared_ptr<TessaryWriter>, TolmError> TessaryPhaseCell::current_writer() const {
  std::lock_guard lock(mutex_);
  if (const auto* running = std::get_if<Running>(&phase_)) return running->writer;
  if (std::holds_alternative<ShutDown>(phase_)) return std::unexpected(closed());
  return std::unexpected(not_started());
}

std::expected<void, TolmError> TessaryPhaseCell::begin_start() {
  std::lock_guard lock(mutex_);
  if (std::holds_alternative<ShutDown>(phase_)) return std::unexpected(closed());
  if (!std::holds_alternative<NotStarted>(phase_)) return std::unexpected(already_started());
  phase_ = Starting{};
  return {};
}

std::expected<void, TolmError> TessaryPhaseCell::finish_start(std::shared_ptr<TessaryWriter> writer) {
  {
    std::lock_guard lock(mutex_);
    if (std::holds_alternative<Starting>(phase_)) {
      phase_ = Running{std::move(writer)};
      return {};
    }
  }
  writer.reset();  // dropped outside the lock
  return std::unexpected(closed());
}

void TessaryPhaseCell::abandon_start() {
  std::lock_guard lock(mutex_);
  if (std::holds_alternative<Starting>(phase_)) phase_ = NotStarted{};
}

std::shared_ptr<TessaryWriter> TessaryPhaseCell::begin_shutdown() {
  std::lock_guard lock(mutex_);
  if (const auto* running = std::get_if<Running>(&phase_)) return running->writer;
  phase_ = ShutDown{};
  return nullptr;
}

void TessaryPhaseCell::finish_shutdown() {
  Phase previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(phase_, ShutDown{});
  }
}

std::size_t TessaryPhaseCell::phase_index() const {
  std::lock_guard lock(mutex_);
  return phase_.index();
}

std::expected<OfflineState, TolmError> OfflineState::load(const std::filesystem::path& path) {
  TOLM_ASSIGN_OR_RETURN(auto index, load_hydrated_bundle(path));
  return OfflineState{std::move(index), std::make_shared<TessaryPhaseCell>()};
}

std::expected<void, TolmError> start_tessary(const OfflineState& state, const TessaryConnector& connect) {
  TOLM_TRY(state.phase->begin_start());
  StartGuard guard(*state.phase);
  TOLM_ASSIGN_OR_RETURN(auto writer, connect());
  guard.release();
  return state.phase->finish_start(std::move(writer));
}

std::expected<void, TolmError> flush_tessary(const OfflineState& state) {
  TOLM_ASSIGN_OR_RETURN(auto writer, state.phase->current_writer());
  return writer->drain(false);
}

std::expected<void, TolmError> shutdown_tessary(const OfflineState& state) {
  std::shared_ptr<TessaryWriter> writer = state.phase->begin_shutdown();
  if (!writer) return {};
  TOLM_TRY(writer->drain(true));
  writer.reset();
  state.phase->finish_shutdown();
  return {};
}

std::expected<Run, TolmError> open_run(const OfflineState& state, std::string_view alias) {
  TOLM_ASSIGN_OR_RETURN(auto card_ref, resolve_hydrated_alias(*state.index, alias));
  return Run{spec::new_uuid_v7_string(), std::string(alias), std::move(card_ref), state.index, state.phase};
}

std::expected<RunSubject, TolmError> run_subject(const Run& run) {
  if (!run.card_ref.uid) return std::unexpected(TolmError::make(ErrorKind::Internal, "every hydrated Card carries its UID"));
  return RunSubject{*run.card_ref.uid, run.run_id};
}

}  // namespace tolm::client
