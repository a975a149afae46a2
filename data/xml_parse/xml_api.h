// xml_api.h - the Expat functions of the XML parsing layer, found in the
// system's library when a parse first needs them (internal to
// data/xml_parse).
//
// NOTES
// - A session that never parses XML never maps the library. The library
//   is named by its soname, libexpat.so.1 (see docs/platform.md).
#pragma once

#include <expat.h>

// The functions the layer calls.
#define TMR_XML_FUNCS(X)                 \
  X(XML_ErrorString)                     \
  X(XML_GetCurrentColumnNumber)          \
  X(XML_GetCurrentLineNumber)            \
  X(XML_GetErrorCode)                    \
  X(XML_Parse)                           \
  X(XML_ParserCreateNS)                  \
  X(XML_ParserFree)                      \
  X(XML_SetCharacterDataHandler)         \
  X(XML_SetCommentHandler)               \
  X(XML_SetDefaultHandlerExpand)         \
  X(XML_SetElementHandler)               \
  X(XML_SetEndCdataSectionHandler)       \
  X(XML_SetEndNamespaceDeclHandler)      \
  X(XML_SetProcessingInstructionHandler) \
  X(XML_SetStartCdataSectionHandler)     \
  X(XML_SetStartNamespaceDeclHandler)    \
  X(XML_SetUserData)                     \
  X(XML_SetXmlDeclHandler)               \
  X(XML_StopParser)

namespace tmr {

struct XmlApi {
#define TMR_XML_FIELD(f) decltype(&::f) f;
  TMR_XML_FUNCS(TMR_XML_FIELD)
#undef TMR_XML_FIELD
};

// Loads the library and finds every function, once. Returns 0; error 31
// named "Saxparse" when the library or one of its functions is missing (the
// next call tries again).
int xml_load();

// The table, filled by a successful xml_load.
const XmlApi& xml();

}  // namespace tmr
