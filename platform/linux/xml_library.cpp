#include "platform/linux/xml_library.h"

#include <dlfcn.h>

namespace rp {

namespace {

constexpr const char* kLibraryName = "libxml2.so.2";

template <typename Call>
bool find(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(::dlsym(library, name));
  return call != nullptr;
}

bool findAll(void* library, XmlCalls& c) {
  return find(library, "xmlCreateMemoryParserCtxt", c.createMemoryParserCtxt) &&
         find(library, "xmlCtxtUseOptions", c.ctxtUseOptions) &&
         find(library, "xmlParseDocument", c.parseDocument) &&
         find(library, "xmlFreeParserCtxt", c.freeParserCtxt) &&
         find(library, "xmlStopParser", c.stopParser) && find(library, "xmlFreeDoc", c.freeDoc) &&
         find(library, "xmlDocGetRootElement", c.docGetRootElement) &&
         find(library, "xmlNewDoc", c.newDoc) &&
         find(library, "xmlDocSetRootElement", c.docSetRootElement) &&
         find(library, "xmlNewNs", c.newNs) &&
         find(library, "xmlSearchNsByHref", c.searchNsByHref) &&
         find(library, "xmlNewDocNode", c.newDocNode) &&
         find(library, "xmlNewDocText", c.newDocText) &&
         find(library, "xmlDOMWrapCloneNode", c.cloneNode) &&
         find(library, "xmlNodeSetName", c.nodeSetName) && find(library, "xmlSetProp", c.setProp) &&
         find(library, "xmlSetNsProp", c.setNsProp) && find(library, "xmlAddChild", c.addChild) &&
         find(library, "xmlAddNextSibling", c.addNextSibling) &&
         find(library, "xmlAddPrevSibling", c.addPrevSibling) &&
         find(library, "xmlUnlinkNode", c.unlinkNode) && find(library, "xmlFreeNode", c.freeNode) &&
         find(library, "xmlBufferCreate", c.bufferCreate) &&
         find(library, "xmlBufferFree", c.bufferFree) &&
         find(library, "xmlBufferContent", c.bufferContent) &&
         find(library, "xmlBufferLength", c.bufferLength) &&
         find(library, "xmlSaveToBuffer", c.saveToBuffer) &&
         find(library, "xmlSaveDoc", c.saveDoc) && find(library, "xmlSaveClose", c.saveClose) &&
         find(library, "xmlStrdup", c.strDup);
}

}  // namespace

LinuxXmlLibrary::LinuxXmlLibrary() = default;
LinuxXmlLibrary::~LinuxXmlLibrary() = default;

const XmlCalls* LinuxXmlLibrary::calls() {
  if (!tried_) {
    tried_ = true;
    // Never closed: the library keeps global state until the process ends.
    if (void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL)) {
      auto calls = std::make_unique<XmlCalls>();
      if (findAll(library, *calls)) {
        calls_ = std::move(calls);
      }
    }
  }
  return calls_.get();
}

}  // namespace rp
