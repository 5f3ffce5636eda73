#include "tolm/utils/errors.h"

#include <gtest/gtest.h>

namespace tolm::utils {
namespace errors_test {

std::vector<std::string> keys(const codec::Value& v) {
  std::vector<std::string> out;
  for (const auto& m : v.as_object()) out.push_back(m.key);
  return out;
}

TEST(InvalidFieldError, MessageAndDetailsInOrder) {
  TolmError e = invalid_field_error("name", "expected a provider deployment name");
  EXPECT_EQ(e.code(), "TOLM_SPEC_400_VALIDATION");
  EXPECT_EQ(e.message(), "name is invalid: expected a provider deployment name");
  EXPECT_EQ(keys(e.details()), (std::vector<std::string>{"field", "reason"}));
  EXPECT_EQ(*e.details().get("reason"), codec::Value("expected a provider deployment name"));
  EXPECT_EQ(keys(invalid_field_error("x", "").details()), (std::vector<std::string>{"field", "reason"}));
}

TEST(InvalidFieldError, ReaderErrorsCarryTheirPositionWhenTheyHaveOne) {
  EXPECT_EQ(invalid_field_error("schema", codec::ReadError{"expected value", 0, 0}).message(),
            "schema is invalid: expected value");
  EXPECT_EQ(invalid_field_error("schema", codec::ReadError{"expected value", 3, 7}).message(),
            "schema is invalid: expected value at line 3 column 7");
}

TEST(InternalErrors, Shapes) {
  TolmError b = internal_boundary_error("terminal lock poisoned");
  EXPECT_EQ(b.code(), "TOLM_SPEC_500_INTERNAL");
  EXPECT_EQ(b.message(), "terminal lock poisoned");
  EXPECT_EQ(keys(b.details()), (std::vector<std::string>{"boundary"}));
  EXPECT_EQ(*b.details().get("boundary"), codec::Value("tessary_python"));

  struct Case {
    TolmError error;
    std::string message;
    std::string source;
  };
  for (const Case& c : {
           Case{downcast_error("'int' object is not an instance of 'str'"), "Python object downcast failed",
                "'int' object is not an instance of 'str'"},
           Case{class_borrow_error("Already mutably borrowed"), "Python class borrow failed", "Already mutably borrowed"},
           Case{json_conversion_error(codec::ReadError{"trailing characters", 1, 4}), "JSON conversion failed",
                "trailing characters at line 1 column 4"},
           Case{local_io_error(std::make_error_code(std::errc::no_such_file_or_directory)), "local IO failed",
                "No such file or directory"},
           Case{local_io_error(LocalFsError{LocalFsError::NotAFile{"/x"}}), "local IO failed",
                "local path is not a file: /x"},
       }) {
    EXPECT_EQ(c.error.code(), "TOLM_SPEC_500_INTERNAL");
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(*c.error.details().get("source"), codec::Value(c.source));
  }
}

}  // namespace errors_test
}  // namespace tolm::utils
