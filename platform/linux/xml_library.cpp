/*
 * Gives the program a table of libxml2 functions, found by name at run time. The first request
 * opens the library and has findAll fill a fresh table, which is kept only when every lookup
 * succeeded. Later requests get the same pointer, or null again after a failure, so callers must
 * check it. The table belongs to the LinuxXmlLibrary object and must not be used after it is gone.
 */
#include "platform/linux/xml_library.h"

#include <dlfcn.h>

#include "platform/linux/loaded_library.h"

namespace rp {

namespace {

constexpr const char* kLibraryName = "libxml2.so.2";

// The chain stops at the first lookup that fails and leaves the remaining fields untouched, so the
// table may be used only when this returns true. One missing function makes the whole library
// count as unavailable.
bool findAll(void* library, XmlCalls& c) {
  return findCall(library, "xmlCreateMemoryParserCtxt", c.createMemoryParserCtxt) &&
         findCall(library, "xmlCtxtUseOptions", c.ctxtUseOptions) &&
         findCall(library, "xmlParseDocument", c.parseDocument) &&
         findCall(library, "xmlFreeParserCtxt", c.freeParserCtxt) &&
         findCall(library, "xmlStopParser", c.stopParser) &&
         findCall(library, "xmlFreeDoc", c.freeDoc) &&
         findCall(library, "xmlDocGetRootElement", c.docGetRootElement) &&
         findCall(library, "xmlNewDoc", c.newDoc) &&
         findCall(library, "xmlDocSetRootElement", c.docSetRootElement) &&
         findCall(library, "xmlNewNs", c.newNs) &&
         findCall(library, "xmlSearchNsByHref", c.searchNsByHref) &&
         findCall(library, "xmlNewDocNode", c.newDocNode) &&
         findCall(library, "xmlNewDocText", c.newDocText) &&
         findCall(library, "xmlDOMWrapCloneNode", c.cloneNode) &&
         findCall(library, "xmlNodeSetName", c.nodeSetName) &&
         findCall(library, "xmlSetProp", c.setProp) &&
         findCall(library, "xmlSetNsProp", c.setNsProp) &&
         findCall(library, "xmlAddChild", c.addChild) &&
         findCall(library, "xmlAddNextSibling", c.addNextSibling) &&
         findCall(library, "xmlAddPrevSibling", c.addPrevSibling) &&
         findCall(library, "xmlUnlinkNode", c.unlinkNode) &&
         findCall(library, "xmlFreeNode", c.freeNode) &&
         findCall(library, "xmlBufferCreate", c.bufferCreate) &&
         findCall(library, "xmlBufferFree", c.bufferFree) &&
         findCall(library, "xmlBufferContent", c.bufferContent) &&
         findCall(library, "xmlBufferLength", c.bufferLength) &&
         findCall(library, "xmlSaveToBuffer", c.saveToBuffer) &&
         findCall(library, "xmlSaveDoc", c.saveDoc) &&
         findCall(library, "xmlSaveClose", c.saveClose) && findCall(library, "xmlStrdup", c.strDup);
}

}  // namespace

LinuxXmlLibrary::LinuxXmlLibrary() = default;
LinuxXmlLibrary::~LinuxXmlLibrary() = default;

const XmlCalls* LinuxXmlLibrary::calls() {
  if (!tried_) {
    // Set before the attempt, so that a failure is remembered too: a missing library costs one
    // dlopen, not one for each request.
    tried_ = true;
    // Never closed: the library keeps global state until the process ends.
    if (void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL)) {
      // Filled apart from calls_, which therefore holds either nothing or a complete table.
      auto calls = std::make_unique<XmlCalls>();
      if (findAll(library, *calls)) {
        calls_ = std::move(calls);
      }
    }
  }
  return calls_.get();
}

}  // namespace rp
