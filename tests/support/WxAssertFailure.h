// Every wx assert a failure of the running test, at the assert's own file and line.
#pragma once

#include <gtest/gtest.h>
#include <wx/string.h>

namespace quarlo_test {

inline void FailOnWxAssert(const wxString& file, int line, const wxString& func,
                           const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str().data(), line)
      << "wx assert in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
      << msg.utf8_str().data();
}

}  // namespace quarlo_test
