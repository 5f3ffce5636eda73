#include "tolm/utils/errors.h"

namespace tolm::utils {
namespace {

using error::ErrorKind;

TolmError internal_with_source(std::string message, std::string source) {
  codec::Object details;
  details.push_back("source", codec::Value(std::move(source)));
  return TolmError::make(ErrorKind::Internal, std::move(message), codec::Value(std::move(details)));
}

}  // namespace

TolmError invalid_field_error(std::string_view field, std::string_view reason) {
  std::string message;
  message.reserve(field.size() + reason.size() + 13);
  message.append(field).append(" is invalid: ").append(reason);
  codec::Object details;
  details.push_back("field", codec::Value(field));
  details.push_back("reason", codec::Value(reason));
  return TolmError::make(ErrorKind::Validation, std::move(message), codec::Value(std::move(details)));
}

TolmError invalid_field_error(std::string_view field, const codec::ReadError& reason) {
  return invalid_field_error(field, reason.to_string());
}

TolmError internal_boundary_error(std::string message) {
  codec::Object details;
  details.push_back("boundary", codec::Value("tessary_python"));
  return TolmError::make(ErrorKind::Internal, std::move(message), codec::Value(std::move(details)));
}

TolmError downcast_error(std::string_view type_check_text) {
  return internal_with_source("Python object downcast failed", std::string(type_check_text));
}
TolmError class_borrow_error(std::string_view text) {
  return internal_with_source("Python class borrow failed", std::string(text));
}
TolmError json_conversion_error(const codec::ReadError& error) {
  return internal_with_source("JSON conversion failed", error.to_string());
}
TolmError local_io_error(const std::error_code& error) { return internal_with_source("local IO failed", error.message()); }
TolmError local_io_error(const LocalFsError& error) { return internal_with_source("local IO failed", error.to_string()); }

}  // namespace tolm::utils
