#pragma once
// The forms of the envelopes around the answers the program reads with its table-driven reader (object
// interface answers and version 3.2 bridge answers): the bare forms helmgate-sim writes by default, and
// the forms that declare the namespaces of the program's own settings. The end-to-end tests of the
// listings and of the DR group commands run under each form, as the test's parameter.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace e2e {

/// One envelope form: its opening tags, or none for the server's default.
struct EnvelopeForm {
  std::string name;    ///< the parameter's name in the test's name
  std::string object;  ///< opening tag of object-interface answers; empty: helmgate-sim's default
  std::string bridge;  ///< opening tag of version 3.2 bridge answers; empty: helmgate-sim's default

  /// The state document at `path` in this form: the document itself for the default form, otherwise a
  /// copy that names the form's envelopes (in a scratch folder that lives as long as the test program).
  std::string state(const std::string& path) const;
};

/// Every form, the default one first.
const std::vector<EnvelopeForm>& envelope_forms();

/// The parameter's name in the test's name (the name generator of INSTANTIATE_TEST_SUITE_P).
struct EnvelopeFormName {
  std::string operator()(const ::testing::TestParamInfo<EnvelopeForm>& info) const { return info.param.name; }
};

/// Printed by GoogleTest beside a failed test's parameter.
inline void PrintTo(const EnvelopeForm& form, std::ostream* out) {
  *out << form.name;
}

}  // namespace e2e
