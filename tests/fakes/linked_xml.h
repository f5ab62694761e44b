#pragma once

#include "platform/xml_library.h"

namespace rp::testing {

// The XML library linked into the test program: the same calls the program
// loads with dlopen.
const XmlCalls& linkedXmlCalls();

class LinkedXmlLibrary : public XmlLibrary {
 public:
  const XmlCalls* calls() override { return available ? &linkedXmlCalls() : nullptr; }
  bool available = true;
};

}  // namespace rp::testing
