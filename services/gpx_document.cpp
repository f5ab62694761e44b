#include "services/gpx_document.h"

#include <charconv>
#include <cstring>
#include <set>

namespace rp {

namespace {

// libxml2 reads up to a NUL, which a string_view does not promise. Callers with a view of unknown
// origin copy it into a std::string first; as a temporary it lives until the library call has
// returned.
const xmlChar* xmlText(std::string_view text) {
  return reinterpret_cast<const xmlChar*>(text.data());
}

// Borrows the library's bytes: the view is good only while the node that owns them is neither
// changed nor freed. A null pointer, which libxml2 uses for an absent string, reads as empty.
std::string_view view(const xmlChar* text) {
  return text == nullptr ? std::string_view{}
                         : std::string_view(reinterpret_cast<const char*>(text));
}

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True for a text node of nothing but XML blanks, one with no content included. Null is accepted
// and gives false, so callers may pass node->prev without a test.
bool isBlankText(const xmlNode* node) {
  if (node == nullptr || node->type != XML_TEXT_NODE) {
    return false;
  }
  for (const char c : view(node->content)) {
    if (!isXmlBlank(c)) {
      return false;
    }
  }
  return true;
}

// The text of an element or an attribute: its text and CDATA children.
std::string textOf(const xmlNode* children) {
  std::string text;
  for (const xmlNode* child = children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      text += view(child->content);
    }
  }
  return text;
}

// Looks only at attributes without a namespace, so a prefixed x:lat is not taken for lat. An
// attribute that is present but empty gives "", an absent one nullopt.
std::optional<std::string> attribute(const xmlNode* node, std::string_view name) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (a->ns == nullptr && view(a->name) == name) {
      return textOf(a->children);
    }
  }
  return std::nullopt;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && isXmlBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isXmlBlank(text.back())) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// A name for messages: control characters could drive the terminal.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return out + "\"";
}

// A text from the file or the library, for a one-line message: no control
// character, nothing past ASCII (the bytes may be anything), not too long.
std::string printable(std::string_view text) {
  constexpr std::size_t kLimit = 160;
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte >= 0x7F ? '?' : c;
    if (out.size() == kLimit) {
      return out + "...";
    }
  }
  return out;
}

// Tells whether the UTF-8 check in read() has to be skipped because the bytes announce another
// encoding, which is then left to the parser to decode. With no declaration, or one that names no
// encoding, XML means UTF-8 and the answer is false.
bool declaresOtherEncoding(std::string_view bytes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFE' && bytes[1] == '\xFF') || (bytes[0] == '\xFF' && bytes[1] == '\xFE'))) {
    return true;  // UTF-16, told by its byte order mark
  }
  if (bytes.substr(0, 5) != "<?xml") {
    return false;
  }
  // Without a closing "?>" find gives npos and the whole text is searched.
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  const std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) {
    return false;
  }
  std::size_t quote = declaration.find_first_of("\"'", at);
  if (quote == std::string_view::npos) {
    return false;
  }
  // The value ends at the same kind of quote that opened it. If that quote is missing, the length
  // wraps to a huge number and substr cuts it at the end of the declaration.
  const std::size_t end = declaration.find(declaration[quote], quote + 1);
  std::string name(declaration.substr(quote + 1, end - quote - 1));
  // Encoding names ignore case, so utf-8 becomes UTF-8 before the comparison; only ASCII letters
  // are touched.
  for (char& c : name) {
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return name != "UTF-8" && name != "UTF8";
}

// What the parser met, kept from its callbacks.
struct ParseState {
  // Needed by refuseDoctype, which is handed nothing but the parser context.
  const XmlCalls* xml = nullptr;
  bool doctype = false;
  std::string firstError;
  int firstErrorLine = 0;
};

// Works only once read() has put the address of its ParseState into _private, which it does before
// the parse starts.
ParseState& stateOf(void* context) {
  return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// A GPX file has no document type: a DTD is where entity bombs and
// external entities naming local files live, so the parse stops at its
// first word and nothing in it is read, loaded or expanded.
void refuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  stateOf(context).doctype = true;
  stateOf(context).xml->stopParser(static_cast<xmlParserCtxtPtr>(context));
}

// A second stop behind refuseDoctype: an entity declaration ends the parse in the same way and
// leads to the same message.
void refuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  refuseDoctype(context, nullptr, nullptr, nullptr);
}

void recordError(void* context, xmlErrorPtr error) {
  ParseState& state = stateOf(context);
  // Keeps the first real error and ignores warnings; later errors are often mere consequences of
  // the first. Library messages tend to end in a line break, which trimmed() removes before
  // printable() would turn it into a question mark.
  if (error != nullptr && error->level >= XML_ERR_ERROR && state.firstError.empty()) {
    state.firstError = printable(trimmed(error->message != nullptr ? error->message : "malformed"));
    state.firstErrorLine = error->line;
  }
}

// XML_PARSE_NOBLANKS is left out on purpose of the layout code: indentBefore, insertAfter and
// takeOut work on the blank text nodes between elements, and these must survive the parse.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace

// Checks the form by hand before converting, because from_chars alone would also take exponents,
// "inf" and "nan". Allowed are outer blanks, one sign, digits and at most one point: " +12.5 "
// gives 12.5, and ".5" and "5." pass, while "1e3", "+-5" and "." give nullopt.
std::optional<double> gpxDecimal(std::string_view text) {
  const std::string t = trimmed(text);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    ++i;
  }
  std::size_t digits = 0;
  bool point = false;
  for (std::size_t j = i; j < t.size(); ++j) {
    if (t[j] >= '0' && t[j] <= '9') {
      ++digits;
    } else if (t[j] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // Past this test t holds at least one digit, so t[0] below exists.
  if (digits == 0) {
    return std::nullopt;
  }
  // from_chars takes no plus sign, and reads the same in every locale.
  const std::size_t from = t[0] == '+' ? 1 : 0;
  double value = 0;
  const auto [end, error] = std::from_chars(t.data() + from, t.data() + t.size(), value);
  // Also refuses a number beyond the range of a double, which from_chars reports as an error.
  if (error != std::errc{} || end != t.data() + t.size()) {
    return std::nullopt;
  }
  return value;
}

// Decodes each sequence and checks its value as well as its shape. C3 A9 starts with code 3, and
// the second byte makes it (3 << 6) | 0x29 = 0xE9, which is at least 0x80 and so valid. On failure
// `where` is the offset, from 0, of the first byte of the bad sequence; on success it is left
// alone.
bool validUtf8(std::string_view bytes, std::size_t& where) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2, code = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, code = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, code = b & 0x07, least = 0x10000;
    } else {
      where = i;
      return false;
    }
    // A sequence cut off by the end of the text. The test must come before the loop, which reads
    // bytes[i + k] unchecked.
    if (i + length > bytes.size()) {
      where = i;
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) {
        where = i;
        return false;
      }
      code = (code << 6) | (c & 0x3F);
    }
    // `least` catches values written with more bytes than they need: E0 80 80 decodes to 0, below
    // 0x800. The other tests drop values past the end of Unicode (F4 90 80 80 is 0x110000) and the
    // UTF-16 surrogates (ED A0 80 is 0xD800).
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      where = i;
      return false;
    }
    i += length;
  }
  return true;
}

// Takes ownership of doc, which the destructor frees.
GpxDocument::GpxDocument(const XmlCalls& xml, xmlDocPtr doc) : xml_(xml), doc_(doc) {}

// root_, route_ and pointNodes_ point into this tree and own nothing, so freeing the document
// releases their nodes too.
GpxDocument::~GpxDocument() { xml_.freeDoc(doc_); }

GpxDocument::Loaded GpxDocument::load(const XmlCalls& xml, std::string_view bytes,
                                      std::string_view source,
                                      const std::optional<std::string>& routeName) {
  return read(xml, bytes, source, routeName, true);
}

// Returns either a document with an empty message or no document and a message that starts with
// the source. With withRoute false it stops once the root element is accepted, so routes, points
// and their limits are not looked at.
GpxDocument::Loaded GpxDocument::read(const XmlCalls& xml, std::string_view bytes,
                                      std::string_view source,
                                      const std::optional<std::string>& routeName, bool withRoute) {
  const std::string prefix = std::string(source) + ": ";
  auto refuse = [&prefix](const std::string& why) { return Loaded{nullptr, prefix + why}; };
  if (trimmed(bytes).empty()) {
    return refuse("is empty, not a GPX file");
  }
  // An offset from 0; the message counts bytes from 1.
  std::size_t bad = 0;
  if (!declaresOtherEncoding(bytes) && !validUtf8(bytes, bad)) {
    return refuse("is not valid UTF-8 (byte " + std::to_string(bad + 1) + ")");
  }

  ParseState state;
  state.xml = &xml;
  xmlParserCtxtPtr context =
      xml.createMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (context == nullptr) {
    return refuse("cannot be read: out of memory");
  }
  xml.ctxtUseOptions(context, kParseOptions);
  // State and handlers must be in place before parseDocument, since the callbacks run during that
  // call and reach the state through _private.
  context->_private = &state;
  context->sax->internalSubset = refuseDoctype;
  context->sax->entityDecl = refuseEntity;
  context->sax->serror = recordError;
  xml.parseDocument(context);
  // The tree is taken out of the context so that it can outlive it, and wellFormed is read before
  // the context is freed. Until the GpxDocument is constructed, this function has to free the tree
  // itself.
  xmlDocPtr doc = context->myDoc;
  const bool wellFormed = context->wellFormed != 0;
  context->myDoc = nullptr;
  xml.freeParserCtxt(context);
  // A parse that failed or was stopped can still leave a partial tree, which is freed here. The
  // document type is reported ahead of other errors, because stopping at it is what cut the parse
  // short.
  if (state.doctype || !wellFormed || doc == nullptr) {
    if (doc != nullptr) {
      xml.freeDoc(doc);
    }
    if (state.doctype) {
      return refuse(
          "has a document type declaration (DTD), which a GPX file never has; "
          "its entities are neither read nor expanded");
    }
    std::string why = "is not XML";
    if (!state.firstError.empty()) {
      why += " (line " + std::to_string(state.firstErrorLine) + ": " + state.firstError + ")";
    }
    return refuse(why);
  }

  // From here the unique_ptr owns the tree, so each later refusal frees it on return.
  std::unique_ptr<GpxDocument> document(new GpxDocument(xml, doc));
  GpxDocument& d = *document;
  d.root_ = xml.docGetRootElement(doc);
  const std::string_view rootName = d.root_ != nullptr ? view(d.root_->name) : "";
  const std::string_view rootNamespace =
      d.root_ != nullptr && d.root_->ns != nullptr ? view(d.root_->ns->href) : "";
  // The root must be named gpx and be in the GPX 1.0 namespace, the 1.1 namespace or none at all.
  if (rootName != "gpx" || (rootNamespace != kGpx10Namespace && rootNamespace != kGpx11Namespace &&
                            !rootNamespace.empty())) {
    std::string why = "is XML but not a GPX file (its root element is <" + printable(rootName);
    if (!rootNamespace.empty()) {
      why += "> in " + printable(rootNamespace);
    } else {
      why += ">";
    }
    return refuse(why + ")");
  }
  // isGpx compares elements with this one namespace, so in a GPX 1.0 file an element of the 1.1
  // namespace counts as foreign.
  d.namespace_ = rootNamespace;
  // The version attribute decides only when there is no namespace; otherwise the namespace does. A
  // root in the 1.0 namespace with version="1.1" is treated as 1.0.
  if (rootNamespace.empty()) {
    const std::string version = trimmed(attribute(d.root_, "version").value_or(""));
    if (version != "1.0" && version != "1.1") {
      return refuse("is a <gpx> element of no GPX version (no GPX namespace, version " +
                    quoted(version) + ")");
    }
    d.version10_ = version == "1.0";
  } else {
    d.version10_ = rootNamespace == kGpx10Namespace;
  }

  if (!withRoute) {
    return Loaded{std::move(document), {}};
  }

  // Collected for the message that lists what the file has when the wanted route is not found.
  std::vector<std::string> routeNames;
  bool waypoints = false;
  bool track = false;
  for (xmlNodePtr child = d.root_->children; child != nullptr; child = child->next) {
    if (d.isGpx(child, "rte")) {
      std::string name;
      for (const xmlNode* c = child->children; c != nullptr; c = c->next) {
        if (d.isGpx(c, "name")) {
          name = textOf(c->children);
          break;
        }
      }
      routeNames.push_back(name);
      // The first match wins: with no name asked for that is the first route, and of two routes
      // with the same name the earlier one. The comparison is exact, blanks and case included, and
      // a route without a name compares as "".
      if (d.route_ == nullptr && (!routeName || name == *routeName)) {
        d.route_ = child;
        d.routeName_ = name;
      }
    } else if (d.isGpx(child, "wpt")) {
      waypoints = true;
    } else if (d.isGpx(child, "trk")) {
      track = true;
    }
  }
  // A route asked for by name has to exist; the waypoints are no substitute for it.
  if (routeName && d.route_ == nullptr) {
    std::string why = "has no route named " + quoted(*routeName);
    if (routeNames.empty()) {
      why += " (it has no route)";
    } else {
      why += " (its routes:";
      for (std::size_t i = 0; i < routeNames.size(); ++i) {
        why += (i == 0 ? " " : ", ") + quoted(routeNames[i]);
      }
      why += ")";
    }
    return refuse(why);
  }
  // A route goes before waypoints, and waypoints before the refusal of a track. A file with none
  // of the three is not refused here.
  if (d.route_ != nullptr) {
    d.source_ = GpxSource::kRoute;
  } else if (waypoints) {
    d.source_ = GpxSource::kWaypoints;
    d.routeName_ = "Waypoints";
  } else if (track) {
    return refuse(
        "holds a track but no route or waypoints; gpsbabel makes a route of it: gpsbabel -i gpx "
        "-f " +
        std::string(source) + " -x transform,rte=trk,del -o gpx -F ROUTE.gpx");
  }
  d.readPoints();

  const std::string what = d.source_ == GpxSource::kRoute ? "the route " + quoted(d.routeName_)
                                                          : std::string("the waypoints");
  // Tested on the node list, before any point is read, so that too long a route is reported as
  // such and not by the first bad point in it.
  if (d.pointNodes_.size() > kRoutePointLimit) {
    const std::string count = std::to_string(d.pointNodes_.size());
    return refuse((d.source_ == GpxSource::kRoute ? what + " has " + count + " points"
                                                  : "holds " + count + " waypoints and no route") +
                  "; the leg table holds 51 (legs 0 to 50)");
  }
  // Keeps points_[i] the description of pointNodes_[i], which setPoints relies on. The reference
  // `point`, and the pointers to its fields in `axes`, stay valid because nothing is added to
  // points_ until the next turn.
  for (std::size_t i = 0; i < d.pointNodes_.size(); ++i) {
    const xmlNode* node = d.pointNodes_[i];
    GpxPoint& point = d.points_.emplace_back();
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
      // The first name that is not empty counts: an empty name element followed by one holding A
      // gives A.
      if (d.isGpx(c, "name") && point.name.empty()) {
        point.name = textOf(c->children);
      } else if (d.isGpx(c, "magvar") && point.magvar.empty()) {
        point.magvar = textOf(c->children);
      }
    }
    const std::string where = "point " + std::to_string(i + 1) +
                              (point.name.empty() ? "" : " (" + quoted(point.name) + ")") + " of " +
                              what + " ";
    // One row for each coordinate, so that latitude and longitude go through the same checks and
    // differ only in names, limit and target.
    struct Axis {
      const char* attribute;
      const char* word;
      double limit;
      std::string* text;
      double* value;
    };
    const Axis axes[] = {
        {"lat", "latitude", 90, &point.latitude, &point.latitudeDegrees},
        {"lon", "longitude", 180, &point.longitude, &point.longitudeDegrees},
    };
    for (const Axis& axis : axes) {
      const std::optional<std::string> text = attribute(node, axis.attribute);
      if (!text) {
        return refuse(where + "has no " + axis.word + " (" + axis.attribute + ")");
      }
      const std::optional<double> value = gpxDecimal(*text);
      if (!value) {
        return refuse(where + "has a " + axis.word + " that is not a number: " + quoted(*text));
      }
      // The limits themselves are allowed: a latitude of 90 passes and 90.0001 is refused. On
      // success the text is kept as it was written, beside the number read from it.
      if (*value < -axis.limit || *value > axis.limit) {
        return refuse(where + "has a " + axis.word + " out of range: " + trimmed(*text) + " (-" +
                      std::to_string(static_cast<int>(axis.limit)) + " to " +
                      std::to_string(static_cast<int>(axis.limit)) + ")");
      }
      *axis.text = *text;
      *axis.value = *value;
    }
  }
  return Loaded{std::move(document), {}};
}

// Makes a GPX 1.1 document with a root element and no route. The route name is only remembered
// here; ensureRoute writes it when the first edit needs a route. Returns null when the library
// cannot make a document.
std::unique_ptr<GpxDocument> GpxDocument::create(const XmlCalls& xml, std::string_view routeName) {
  xmlDocPtr doc = xml.newDoc(xmlText("1.0"));
  if (doc == nullptr) {
    return nullptr;
  }
  // The document frees its encoding string with the library's own function, so it needs a copy
  // made by the library and not a pointer to a literal.
  doc->encoding = xml.strDup(xmlText("UTF-8"));
  std::unique_ptr<GpxDocument> document(new GpxDocument(xml, doc));
  GpxDocument& d = *document;
  d.created_ = true;
  d.namespace_ = kGpx11Namespace;
  // Made without a namespace at first, because newNs needs an element to hang the declaration on;
  // root_->ns is set once that exists. The null prefix makes it the default namespace, so the
  // elements are written without a prefix.
  d.root_ = xml.newDocNode(doc, nullptr, xmlText("gpx"), nullptr);
  xml.docSetRootElement(doc, d.root_);
  xmlNsPtr ns = xml.newNs(d.root_, xmlText(kGpx11Namespace), nullptr);
  d.root_->ns = ns;
  xml.setProp(d.root_, xmlText("version"), xmlText("1.1"));
  xml.setProp(d.root_, xmlText("creator"), xmlText("routeplotter"));
  xmlNsPtr xsi =
      xml.newNs(d.root_, xmlText("http://www.w3.org/2001/XMLSchema-instance"), xmlText("xsi"));
  // The value is a pair: the namespace, a blank, and where its schema is found.
  xml.setNsProp(d.root_, xsi, xmlText("schemaLocation"),
                xmlText("http://www.topografix.com/GPX/1/1 "
                        "http://www.topografix.com/GPX/1/1/gpx.xsd"));
  d.routeName_ = routeName;
  return document;
}

std::string_view GpxDocument::version() const { return version10_ ? "1.0" : "1.1"; }

// Compares the namespace and not the prefix, so gpx:rte and rte are the same element when both are
// bound to the file's namespace. In a file without a namespace both sides are empty and match.
bool GpxDocument::isGpx(const xmlNode* node, std::string_view localName) const {
  if (node == nullptr || node->type != XML_ELEMENT_NODE || view(node->name) != localName) {
    return false;
  }
  const std::string_view ns = node->ns != nullptr ? view(node->ns->href) : "";
  return ns == namespace_;
}

// Null in a file without a namespace. New elements then have none either, which is what isGpx
// expects of them.
xmlNsPtr GpxDocument::gpxNamespace() const { return root_->ns; }

// Collects the nodes in document order and leaves points_ alone; the caller has to bring that list
// into step.
void GpxDocument::readPoints() {
  pointNodes_.clear();
  if (source_ == GpxSource::kRoute) {
    for (xmlNodePtr c = route_->children; c != nullptr; c = c->next) {
      if (isGpx(c, "rtept")) {
        pointNodes_.push_back(c);
      }
    }
  } else if (source_ == GpxSource::kWaypoints) {
    for (xmlNodePtr c = root_->children; c != nullptr; c = c->next) {
      if (isGpx(c, "wpt")) {
        pointNodes_.push_back(c);
      }
    }
  }
}

namespace {

// The blanks that stand before a node, so that a node added beside it is
// laid out as its neighbours are.
std::string indentBefore(const xmlNode* node) {
  // Gives the whole run of blanks, line break included, such as "\n  "; empty when the node
  // directly follows another element or other text.
  return node != nullptr && isBlankText(node->prev) ? std::string(view(node->prev->content)) : "";
}

}  // namespace

// The new element is not linked into the tree yet, so the caller must attach it. Its text goes in
// as a separate text node because the content argument of newDocNode is read as markup, where an &
// in a name would start an entity reference; a text node takes it literally.
xmlNodePtr GpxDocument::newGpxElement(std::string_view localName, std::string_view text) {
  xmlNodePtr node = xml_.newDocNode(doc_, gpxNamespace(), xmlText(std::string(localName)), nullptr);
  if (!text.empty()) {
    xml_.addChild(node, xml_.newDocText(doc_, xmlText(std::string(text))));
  }
  return node;
}

namespace {

// Puts node after anchor, with the anchor's indentation before it.
void insertAfter(const XmlCalls& xml, xmlDocPtr doc, xmlNodePtr anchor, xmlNodePtr node) {
  // With "\n  " before the anchor, the result is anchor, "\n  ", node. What followed the anchor
  // now follows the node, so the closing tag of the parent keeps its place.
  const std::string indent = indentBefore(anchor);
  xml.addNextSibling(anchor, node);
  if (!indent.empty()) {
    xml.addPrevSibling(node, xml.newDocText(doc, xmlText(indent)));
  }
}

// The element's content becomes this text alone.
void setText(const XmlCalls& xml, xmlDocPtr doc, xmlNodePtr element, std::string_view value) {
  while (element->children != nullptr) {
    xmlNodePtr child = element->children;
    xml.unlinkNode(child);
    xml.freeNode(child);
  }
  xml.addChild(element, xml.newDocText(doc, xmlText(std::string(value))));
}

// Takes node out with the blanks before it.
void takeOut(const XmlCalls& xml, xmlNodePtr node) {
  // Undoes what insertAfter does, so that no empty line stays behind. The node itself is only
  // unlinked: the caller either frees it or puts it in elsewhere.
  if (isBlankText(node->prev)) {
    xmlNodePtr blanks = node->prev;
    xml.unlinkNode(blanks);
    xml.freeNode(blanks);
  }
  xml.unlinkNode(node);
}

// Looks at the root alone, since that is where setRouteExtension declares new namespaces.
bool prefixTaken(const xmlNode* root, std::string_view prefix) {
  for (const xmlNs* ns = root->nsDef; ns != nullptr; ns = ns->next) {
    if (view(ns->prefix) == prefix) {
      return true;
    }
  }
  return false;
}

xmlNodePtr lastElementChild(xmlNodePtr parent) {
  xmlNodePtr last = nullptr;
  for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      last = c;
    }
  }
  return last;
}

}  // namespace

// Does nothing when there is a route. Otherwise it adds one holding just its name; source_ and the
// point lists still describe the old state until setPoints runs.
void GpxDocument::ensureRoute() {
  if (route_ != nullptr) {
    return;
  }
  route_ = newGpxElement("rte");
  // After the last route, else the last waypoint, else the metadata: before
  // the tracks and the extensions, as the schema orders them.
  xmlNodePtr anchor = nullptr;
  xmlNodePtr firstAfter = nullptr;
  for (xmlNodePtr c = root_->children; c != nullptr; c = c->next) {
    if (isGpx(c, "metadata") || isGpx(c, "wpt") || isGpx(c, "rte")) {
      anchor = c;
    } else if (firstAfter == nullptr && c->type == XML_ELEMENT_NODE && anchor == nullptr) {
      firstAfter = c;
    }
  }
  std::string indent;
  if (anchor != nullptr) {
    indent = indentBefore(anchor);
    insertAfter(xml_, doc_, anchor, route_);
  } else if (firstAfter != nullptr) {
    // The route goes between the blanks and the element they belonged to, so the same blanks are
    // added again to indent that element.
    indent = indentBefore(firstAfter);
    xml_.addPrevSibling(firstAfter, route_);
    if (!indent.empty()) {
      xml_.addPrevSibling(firstAfter, xml_.newDocText(doc_, xmlText(indent)));
    }
  } else {
    xml_.addChild(root_, route_);
  }
  // One level deeper than the route: "\n  " becomes "\n    ". Without blanks to copy, as in a
  // document made by create(), none are added, and serializeIn does the indenting.
  const std::string childIndent = indent.empty() ? "" : indent + "  ";
  if (!childIndent.empty()) {
    xml_.addChild(route_, xml_.newDocText(doc_, xmlText(childIndent)));
  }
  xml_.addChild(route_, newGpxElement("name", routeName_));
  if (!indent.empty()) {
    xml_.addChild(route_, xml_.newDocText(doc_, xmlText(indent)));
  }
}

// Tries "Leg 3", then "Leg 3 #2", "Leg 3 #3" and so on until no entry of points_ has the name.
std::string GpxDocument::uniquePointName(std::size_t leg) const {
  std::set<std::string> taken;
  for (const GpxPoint& p : points_) {
    taken.insert(p.name);
  }
  const std::string base = "Leg " + std::to_string(leg);
  std::string name = base;
  for (int n = 2; taken.count(name) != 0; ++n) {
    name = base + " #" + std::to_string(n);
  }
  return name;
}

void GpxDocument::setPointName(xmlNodePtr point, std::string_view name) {
  // The schema's order: the name comes after these.
  constexpr std::string_view kBefore[] = {"ele", "time", "magvar", "geoidheight"};
  xmlNodePtr after = nullptr;
  for (xmlNodePtr c = point->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (isGpx(c, "name")) {
      setText(xml_, doc_, c, name);
      return;
    }
    for (const std::string_view before : kBefore) {
      if (isGpx(c, before)) after = c;
    }
  }
  xmlNodePtr element = newGpxElement("name", name);
  if (after != nullptr) {
    insertAfter(xml_, doc_, after, element);
  } else if (point->children != nullptr) {
    xml_.addPrevSibling(point->children, element);
  } else {
    xml_.addChild(point, element);
  }
}

void GpxDocument::setPoints(const std::vector<PlannedPoint>& planned,
                            const std::vector<std::optional<std::string>>& names) {
  if (route_ == nullptr && planned.empty()) {
    return;
  }
  const bool fromWaypoints = source_ != GpxSource::kRoute;
  ensureRoute();

  std::vector<xmlNodePtr> nodes;
  std::vector<GpxPoint> points;
  std::vector<bool> used(pointNodes_.size(), false);
  for (std::size_t leg = 0; leg < planned.size(); ++leg) {
    const PlannedPoint& p = planned[leg];
    const std::optional<std::string> name = leg < names.size() ? names[leg] : std::nullopt;
    xmlNodePtr node = nullptr;
    GpxPoint point;
    if (p.existing && *p.existing < pointNodes_.size() && !used[*p.existing]) {
      used[*p.existing] = true;
      node = pointNodes_[*p.existing];
      point = points_[*p.existing];
      if (fromWaypoints) {
        // The waypoint stays; the route gets a copy with all it holds, its
        // namespaces those already in scope in the route.
        xmlNodePtr copy = nullptr;
        xml_.cloneNode(nullptr, doc_, node, &copy, doc_, route_, 1, 0);
        node = copy;
        xml_.nodeSetName(node, xmlText("rtept"));
      }
    } else {
      node = newGpxElement("rtept");
      point.name = name ? *name : uniquePointName(leg);
      // Attributes first, then the name, as the schema has them.
      xml_.setProp(node, xmlText("lat"), xmlText("0"));
      xml_.setProp(node, xmlText("lon"), xmlText("0"));
      xml_.addChild(node, newGpxElement("name", point.name));
      points_.push_back(point);  // so that the next new name differs
    }
    if (p.latitude && p.longitude) {
      xml_.setProp(node, xmlText("lat"), xmlText(*p.latitude));
      xml_.setProp(node, xmlText("lon"), xmlText(*p.longitude));
      point.latitude = *p.latitude;
      point.longitude = *p.longitude;
      point.latitudeDegrees = gpxDecimal(*p.latitude).value_or(0);
      point.longitudeDegrees = gpxDecimal(*p.longitude).value_or(0);
    }
    if (name && point.name != *name) {
      setPointName(node, *name);
      point.name = *name;
    }
    nodes.push_back(node);
    points.push_back(point);
  }

  if (!fromWaypoints) {
    for (std::size_t i = 0; i < pointNodes_.size(); ++i) {
      if (!used[i]) {
        takeOut(xml_, pointNodes_[i]);
        xml_.freeNode(pointNodes_[i]);
      }
    }
  }
  // Points already in place stay untouched, blanks and all; only what moved
  // or is new is put after the point before it (the first after the
  // route's own fields).
  xmlNodePtr previous = nullptr;
  for (xmlNodePtr node : nodes) {
    xmlNodePtr expected = previous != nullptr ? previous->next : route_->children;
    while (expected != nullptr && (expected->type != XML_ELEMENT_NODE ||
                                   (previous == nullptr && !isGpx(expected, "rtept")))) {
      expected = expected->next;
    }
    if (node != expected || node->parent != route_) {
      if (node->parent != nullptr) {
        takeOut(xml_, node);
      }
      xmlNodePtr anchor = previous;
      if (anchor == nullptr) {
        for (xmlNodePtr c = route_->children; c != nullptr; c = c->next) {
          if (c->type == XML_ELEMENT_NODE && !isGpx(c, "rtept")) {
            anchor = c;
          }
        }
      }
      if (anchor != nullptr) {
        insertAfter(xml_, doc_, anchor, node);
      } else if (route_->children != nullptr) {
        xml_.addPrevSibling(route_->children, node);
      } else {
        xml_.addChild(route_, node);
      }
    }
    previous = node;
  }
  source_ = GpxSource::kRoute;
  pointNodes_ = std::move(nodes);
  points_ = std::move(points);
}

namespace {

xmlNodePtr childElement(xmlNodePtr parent, std::string_view namespaceUri,
                        std::string_view localName) {
  for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE && view(c->name) == localName &&
        (c->ns != nullptr ? view(c->ns->href) : "") == namespaceUri) {
      return c;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> GpxDocument::extensionOf(xmlNodePtr owner, std::string_view namespaceUri,
                                                    std::string_view localName) const {
  // GPX 1.0 puts other namespaces' elements in the route or point itself.
  xmlNodePtr holder = version10_ ? owner : childElement(owner, namespace_, "extensions");
  if (holder == nullptr) {
    return std::nullopt;
  }
  xmlNodePtr element = childElement(holder, namespaceUri, localName);
  if (element == nullptr) {
    return std::nullopt;
  }
  return textOf(element->children);
}

std::optional<std::string> GpxDocument::routeExtension(std::string_view namespaceUri,
                                                       std::string_view localName) const {
  if (route_ == nullptr) {
    return std::nullopt;
  }
  return extensionOf(route_, namespaceUri, localName);
}

std::optional<std::string> GpxDocument::pointExtension(std::size_t point,
                                                       std::string_view namespaceUri,
                                                       std::string_view localName) const {
  if (point >= pointNodes_.size()) {
    return std::nullopt;
  }
  return extensionOf(pointNodes_[point], namespaceUri, localName);
}

void GpxDocument::setRouteExtension(std::string_view namespaceUri, std::string_view prefix,
                                    std::string_view localName, std::string_view value) {
  ensureRoute();
  if (source_ == GpxSource::kWaypoints || source_ == GpxSource::kNothing) {
    std::vector<PlannedPoint> keep;
    for (std::size_t i = 0; i < pointNodes_.size(); ++i) {
      keep.push_back(PlannedPoint{i, std::nullopt, std::nullopt});
    }
    setPoints(keep);
  }
  setExtensionOf(route_, namespaceUri, prefix, localName, value);
}

void GpxDocument::setPointExtension(std::size_t point, std::string_view namespaceUri,
                                    std::string_view prefix, std::string_view localName,
                                    std::optional<std::string_view> value) {
  if (source_ != GpxSource::kRoute || point >= pointNodes_.size()) {
    return;
  }
  setExtensionOf(pointNodes_[point], namespaceUri, prefix, localName, value);
}

void GpxDocument::setExtensionOf(xmlNodePtr owner, std::string_view namespaceUri,
                                 std::string_view prefix, std::string_view localName,
                                 std::optional<std::string_view> value) {
  // A route's extensions come before its points; a point's are its last
  // elements.
  const bool route = owner == route_;
  const auto lastBeforePoints = [&](xmlNodePtr parent) {
    xmlNodePtr last = nullptr;
    for (xmlNodePtr c = parent->children; c != nullptr; c = c->next) {
      if (c->type == XML_ELEMENT_NODE && !isGpx(c, "rtept")) {
        last = c;
      }
    }
    return last;
  };
  const auto putLast = [&](xmlNodePtr parent, xmlNodePtr node) {
    xmlNodePtr anchor = route ? lastBeforePoints(parent) : lastElementChild(parent);
    if (anchor != nullptr) {
      insertAfter(xml_, doc_, anchor, node);
    } else if (route && parent->children != nullptr) {
      xml_.addPrevSibling(parent->children, node);
    } else {
      xml_.addChild(parent, node);
    }
  };
  xmlNodePtr holder = version10_ ? owner : childElement(owner, namespace_, "extensions");
  if (!value) {
    xmlNodePtr element =
        holder != nullptr ? childElement(holder, namespaceUri, localName) : nullptr;
    if (element != nullptr) {
      takeOut(xml_, element);
      xml_.freeNode(element);
      // Extensions made to hold it alone go with it.
      if (holder != owner && lastElementChild(holder) == nullptr) {
        takeOut(xml_, holder);
        xml_.freeNode(holder);
      }
    }
    return;
  }
  if (holder == nullptr) {
    holder = newGpxElement("extensions");
    putLast(owner, holder);
  }
  const std::string uri(namespaceUri);
  xmlNsPtr ns = xml_.searchNsByHref(doc_, holder, xmlText(uri));
  if (ns == nullptr) {
    // A prefix already bound to another namespace gets a number.
    std::string name(prefix);
    for (int n = 2; prefixTaken(root_, name); ++n) {
      name = std::string(prefix) + std::to_string(n);
    }
    ns = xml_.newNs(root_, xmlText(uri), xmlText(name));
  }
  xmlNodePtr element = childElement(holder, namespaceUri, localName);
  if (element == nullptr) {
    element = xml_.newDocNode(doc_, ns, xmlText(std::string(localName)), nullptr);
    if (holder == owner) {
      putLast(holder, element);
    } else if (xmlNodePtr last = lastElementChild(holder)) {
      insertAfter(xml_, doc_, last, element);
    } else {
      xml_.addChild(holder, element);
    }
  }
  setText(xml_, doc_, element, *value);
}

std::optional<std::string> GpxDocument::serializeIn(const char* encoding) const {
  xmlBufferPtr buffer = xml_.bufferCreate();
  if (buffer == nullptr) {
    return std::nullopt;
  }
  // A document made here has no layout of its own: it is indented.
  xmlSaveCtxtPtr save = xml_.saveToBuffer(buffer, encoding, created_ ? XML_SAVE_FORMAT : 0);
  std::optional<std::string> bytes;
  if (save != nullptr) {
    const long written = xml_.saveDoc(save, doc_);
    // saveClose is called first in the condition so that it runs even when saveDoc has failed,
    // since it frees the save context. It also flushes, so the buffer is complete only after it.
    if (xml_.saveClose(save) >= 0 && written >= 0) {
      bytes.emplace(reinterpret_cast<const char*>(xml_.bufferContent(buffer)),
                    static_cast<std::size_t>(xml_.bufferLength(buffer)));
    }
  }
  // The bytes were copied into the string above, so the buffer can go.
  xml_.bufferFree(buffer);
  return bytes;
}

std::optional<std::string> GpxDocument::serialize() const {
  // Written back in the file's own encoding when that reads back as the
  // same document; an encoding the library writes but cannot read again
  // (UTF-7, say) gives way to UTF-8, so that a save never leaves a file that
  // no reader takes.
  const char* own =
      doc_->encoding != nullptr ? reinterpret_cast<const char*>(doc_->encoding) : nullptr;
  // With no encoding recorded, the first turn passes null and leaves the choice to the library; if
  // that output does not read back, the loop ends without a second try.
  for (const char* encoding : {own, "UTF-8"}) {
    std::optional<std::string> bytes = serializeIn(encoding);
    // Read back as a document; its route may be any, not only the first.
    if (bytes && read(xml_, *bytes, "", std::nullopt, false).document) {
      return bytes;
    }
    if (own == nullptr) {
      break;
    }
  }
  return std::nullopt;
}

}  // namespace rp
