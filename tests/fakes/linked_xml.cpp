/*
 * Fills the XML call table with the addresses of the libxml2 functions linked into the test
 * program, so code that goes through the table runs the real parser and writer without loading a
 * library at run time.
 */
#include "tests/fakes/linked_xml.h"

namespace rp::testing {

const XmlCalls& linkedXmlCalls() {
  // Built on the first call and kept until the program ends, so LinkedXmlLibrary can hand out its
  // address freely.
  static const XmlCalls calls = [] {
    // Nothing else fills this table, so a call added to XmlCalls needs a line here too.
    XmlCalls c;
    c.createMemoryParserCtxt = &::xmlCreateMemoryParserCtxt;
    c.ctxtUseOptions = &::xmlCtxtUseOptions;
    c.parseDocument = &::xmlParseDocument;
    c.freeParserCtxt = &::xmlFreeParserCtxt;
    c.stopParser = &::xmlStopParser;
    c.freeDoc = &::xmlFreeDoc;
    c.docGetRootElement = &::xmlDocGetRootElement;
    c.newDoc = &::xmlNewDoc;
    c.docSetRootElement = &::xmlDocSetRootElement;
    c.newNs = &::xmlNewNs;
    c.searchNsByHref = &::xmlSearchNsByHref;
    c.newDocNode = &::xmlNewDocNode;
    c.newDocText = &::xmlNewDocText;
    // This is the DOM-wrapper clone, which takes different arguments from xmlCloneNode.
    c.cloneNode = &::xmlDOMWrapCloneNode;
    c.nodeSetName = &::xmlNodeSetName;
    c.setProp = &::xmlSetProp;
    c.setNsProp = &::xmlSetNsProp;
    c.addChild = &::xmlAddChild;
    c.addNextSibling = &::xmlAddNextSibling;
    c.addPrevSibling = &::xmlAddPrevSibling;
    c.unlinkNode = &::xmlUnlinkNode;
    c.freeNode = &::xmlFreeNode;
    c.bufferCreate = &::xmlBufferCreate;
    c.bufferFree = &::xmlBufferFree;
    c.bufferContent = &::xmlBufferContent;
    c.bufferLength = &::xmlBufferLength;
    c.saveToBuffer = &::xmlSaveToBuffer;
    c.saveDoc = &::xmlSaveDoc;
    c.saveClose = &::xmlSaveClose;
    c.strDup = &::xmlStrdup;
    return c;
  }();
  return calls;
}

}  // namespace rp::testing
