#pragma once

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

namespace rp {

// The calls of the XML library that route files use, by the types its
// headers declare them with, so that a call through a pointer is checked
// like a direct one.
struct XmlCalls {
  decltype(&::xmlCreateMemoryParserCtxt) createMemoryParserCtxt = nullptr;
  decltype(&::xmlCtxtUseOptions) ctxtUseOptions = nullptr;
  decltype(&::xmlParseDocument) parseDocument = nullptr;
  decltype(&::xmlFreeParserCtxt) freeParserCtxt = nullptr;
  decltype(&::xmlStopParser) stopParser = nullptr;
  decltype(&::xmlFreeDoc) freeDoc = nullptr;
  decltype(&::xmlDocGetRootElement) docGetRootElement = nullptr;
  decltype(&::xmlNewDoc) newDoc = nullptr;
  decltype(&::xmlDocSetRootElement) docSetRootElement = nullptr;
  decltype(&::xmlNewNs) newNs = nullptr;
  decltype(&::xmlSearchNsByHref) searchNsByHref = nullptr;
  decltype(&::xmlNewDocNode) newDocNode = nullptr;
  decltype(&::xmlNewDocText) newDocText = nullptr;
  decltype(&::xmlDOMWrapCloneNode) cloneNode = nullptr;
  decltype(&::xmlNodeSetName) nodeSetName = nullptr;
  decltype(&::xmlSetProp) setProp = nullptr;
  decltype(&::xmlSetNsProp) setNsProp = nullptr;
  decltype(&::xmlAddChild) addChild = nullptr;
  decltype(&::xmlAddNextSibling) addNextSibling = nullptr;
  decltype(&::xmlAddPrevSibling) addPrevSibling = nullptr;
  decltype(&::xmlUnlinkNode) unlinkNode = nullptr;
  decltype(&::xmlFreeNode) freeNode = nullptr;
  decltype(&::xmlBufferCreate) bufferCreate = nullptr;
  decltype(&::xmlBufferFree) bufferFree = nullptr;
  decltype(&::xmlBufferContent) bufferContent = nullptr;
  decltype(&::xmlBufferLength) bufferLength = nullptr;
  decltype(&::xmlSaveToBuffer) saveToBuffer = nullptr;
  decltype(&::xmlSaveDoc) saveDoc = nullptr;
  decltype(&::xmlSaveClose) saveClose = nullptr;
  decltype(&::xmlStrdup) strDup = nullptr;
};

// The XML library, reached only when a route file or the last trip first
// needs it: the program's start does not pay for mapping it.
class XmlLibrary {
 public:
  virtual ~XmlLibrary() = default;
  // Nothing when the library or one of its calls cannot be found.
  virtual const XmlCalls* calls() = 0;
};

}  // namespace rp
