#pragma once

#include <memory>

#include "platform/xml_library.h"

namespace rp {

// libxml2.so.2, loaded with dlopen the first time a route file or the last
// trip needs it, and kept for the rest of the run. Linked, the library and
// the Unicode tables it brings along would cost every start a millisecond.
class LinuxXmlLibrary : public XmlLibrary {
 public:
  LinuxXmlLibrary();
  ~LinuxXmlLibrary() override;
  LinuxXmlLibrary(const LinuxXmlLibrary&) = delete;
  LinuxXmlLibrary& operator=(const LinuxXmlLibrary&) = delete;

  const XmlCalls* calls() override;

 private:
  std::unique_ptr<XmlCalls> calls_;
  bool tried_ = false;
};

}  // namespace rp
