#include "pelko/agent/after_agent_callbacks.h"

namespace pelko::agent {

std::string panic_payload_text(const std::exception_ptr& payload) {
  if (!payload) return std::string(kNonStringPanicPayload);
  try {
    std::rethrow_exception(payload);
  } catch (const char* text) {
    return text ? std::string(text) : std::string(kNonStringPanicPayload);
  } catch (const std::string& text) {
    return text;
  } catch (std::string_view text) {
    return std::string(text);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return std::string(kNonStringPanicPayload);
  }
}

}  // namespace pelko::agent
