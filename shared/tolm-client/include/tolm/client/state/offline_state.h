// The offline state: a loaded bundle shared by the state and its runs, and the phase of
// the state's one telemetry writer.
//
//   auto state = OfflineState::load(path);                       // the validated bundle
//   start_tessary(*state, connect);   // NotStarted -> Starting -> Running
//   auto writer = state->phase->current_writer();                // each observation
//   auto run = open_run(*state, "model");                        // a new run id per run
//   shutdown_tessary(*state);         // drains and closes; final
//
// The phase lock is held only to read or change the phase, never while connecting,
// draining or writing. Phase errors carry no details:
//   TOLM_SDK_400_TESSARY_NOT_STARTED     "call start_tessary before observing"
//   TOLM_SDK_409_TESSARY_ALREADY_STARTED "this TolmState already started Tessary"
//   TOLM_SDK_409_TESSARY_CLOSED          "this TolmState was shut down; create a new state to start again"
// Connecting, describing and draining are the telemetry client's; their errors pass
// through unchanged.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "tolm/client/state/validated_bundle.h"
#include "tolm/error/tolm_error.h"
#include "tolm/spec/card_ref.h"

namespace tolm::client {

// What the state needs of its telemetry writer; the telemetry client provides it.
class TessaryWriter {
 public:
  virtual ~TessaryWriter() = default;
  // Drains every producer; with `close`, the writer is closed to writes as well.
  virtual std::expected<void, error::TolmError> drain(bool close) = 0;
};

// Connects the state's one writer and describes its fixed tables.
using TessaryConnector = std::function<std::expected<std::shared_ptr<TessaryWriter>, error::TolmError>()>;

class TessaryPhaseCell {
 public:
  struct NotStarted {};
  struct Starting {};
  struct Running {
    std::shared_ptr<TessaryWriter> writer;
  };
  struct ShutDown {};
  using Phase = std::variant<NotStarted, Starting, Running, ShutDown>;

  std::expected<std::shared_ptr<TessaryWriter>, error::TolmError> current_writer() const;
  std::expected<void, error::TolmError> begin_start();
  std::expected<void, error::TolmError> finish_start(std::shared_ptr<TessaryWriter> writer);
  void abandon_start();
  // Null when no drain is needed (the phase is now ShutDown); else the writer to drain.
  std::shared_ptr<TessaryWriter> begin_shutdown();
  void finish_shutdown();

  // The phase's index: 0 NotStarted, 1 Starting, 2 Running, 3 ShutDown.
  std::size_t phase_index() const;

 private:
  mutable std::mutex mutex_;
  Phase phase_;
};

struct OfflineState {
  std::shared_ptr<const ValidatedBundle> index;
  std::shared_ptr<TessaryPhaseCell> phase;

  static std::expected<OfflineState, error::TolmError> load(const std::filesystem::path& path);
};

std::expected<void, error::TolmError> start_tessary(const OfflineState& state, const TessaryConnector& connect);
std::expected<void, error::TolmError> flush_tessary(const OfflineState& state);
std::expected<void, error::TolmError> shutdown_tessary(const OfflineState& state);

struct Run {
  std::string run_id;  // a new UUIDv7
  std::string alias;
  spec::CardRef card_ref;  // exact
  std::shared_ptr<const ValidatedBundle> index;
  std::shared_ptr<TessaryPhaseCell> phase;
};

// Resolves the alias (an unknown one fails and mints nothing), then mints the run id.
std::expected<Run, error::TolmError> open_run(const OfflineState& state, std::string_view alias);

struct RunSubject {
  std::string card_uid;
  std::string run_id;
};
// An absent uid is an internal fault: "every hydrated Card carries its UID".
std::expected<RunSubject, error::TolmError> run_subject(const Run& run);

}  // namespace tolm::client
