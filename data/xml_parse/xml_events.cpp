// xml_events.cpp - the event layer of Saxparse: Expat's callbacks turned
// into SaxEvents for a sink.
//
// The document is handed over as UTF-16 in little-endian byte order (the
// order of the runtime's UCS-2 texts), written byte by byte. Character
// data is gathered while Expat delivers it in pieces and given to the
// sink as one event before the next event of any other kind, and at the
// end of the parse.
//
// NOTES
// - A sink's failure stops the parser for good (XML_StopParser, not
//   resumable); Expat then ends with its error for an aborted parse.
// - The parser lives in a holder that frees it on every path.
#include <expat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/xml_parse/xml_api.h"
#include "data/xml_parse/xml_parse.h"

namespace tmr {

namespace {

struct ParserFree {
  void operator()(XML_ParserStruct* p) const { xml().XML_ParserFree(p); }
};

struct Run {
  XML_Parser parser = nullptr;
  SaxSink sink = nullptr;
  void* ctx = nullptr;
  int handler_error = 0;
  bool text_wanted = false;
  std::string text;       // character data gathered so far
  bool text_pending = false;
};

bool stopped(const Run* r) { return r->handler_error < 0; }

void deliver(Run* r, const SaxEvent& e) {
  if (stopped(r)) return;
  int rc = r->sink(r->ctx, e);
  if (rc < 0) {
    r->handler_error = rc;
    xml().XML_StopParser(r->parser, XML_FALSE);
  }
}

// The gathered character data as one event.
void flush_text(Run* r) {
  if (!r->text_pending) return;
  r->text_pending = false;
  SaxEvent e{};
  e.kind = 3;
  e.text[0] = r->text.c_str();
  e.len = static_cast<int>(r->text.size());
  deliver(r, e);
  r->text.clear();
}

Run* run_of(void* data) { return static_cast<Run*>(data); }

// An event of `kind` with up to two texts.
SaxEvent event(int kind, const XML_Char* t0 = nullptr, const XML_Char* t1 = nullptr) {
  SaxEvent e{};
  e.kind = kind;
  e.text[0] = t0;
  e.text[1] = t1;
  return e;
}

// Every event but character data first ends the text gathered before it.
void emit(void* data, const SaxEvent& e) {
  Run* r = run_of(data);
  flush_text(r);
  deliver(r, e);
}

void XMLCALL on_default(void* data, const XML_Char* s, int len) {
  std::string copy(s, static_cast<size_t>(len));
  SaxEvent e = event(0, copy.c_str());
  e.len = len;
  emit(data, e);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  SaxEvent e = event(1, name);
  e.attrs = atts;
  while (atts[2 * e.count] != nullptr) ++e.count;
  emit(data, e);
}

void XMLCALL on_end(void* data, const XML_Char* name) { emit(data, event(2, name)); }

void XMLCALL on_text(void* data, const XML_Char* s, int len) {
  Run* r = run_of(data);
  if (stopped(r)) return;
  r->text.append(s, static_cast<size_t>(len));
  r->text_pending = true;
}

void XMLCALL on_pi(void* data, const XML_Char* target, const XML_Char* pidata) {
  emit(data, event(4, target, pidata));
}

void XMLCALL on_comment(void* data, const XML_Char* s) {
  SaxEvent e = event(5, s);
  e.len = static_cast<int>(std::char_traits<char>::length(s));
  emit(data, e);
}

void XMLCALL on_ns_start(void* data, const XML_Char* prefix, const XML_Char* uri) {
  emit(data, event(6, prefix, uri));
}

void XMLCALL on_ns_end(void* data, const XML_Char* prefix) { emit(data, event(7, prefix)); }

void XMLCALL on_decl(void* data, const XML_Char* version, const XML_Char* encoding,
                     int standalone) {
  SaxEvent e = event(8, version, encoding);
  e.count = standalone;
  emit(data, e);
}

void XMLCALL on_cdata_start(void* data) { emit(data, event(9)); }

void XMLCALL on_cdata_end(void* data) { emit(data, event(10)); }

bool wants(uint32_t kinds, int k) { return (kinds & (1u << k)) != 0; }

// Registers the callbacks of the kinds asked for. Every kind that can
// come between two pieces of character data is watched while character
// data is asked for, so that the pieces are joined per text node.
// (With the default handler asked for, those kinds reach it instead and
// it ends the text in the same way.)
void set_handlers(XML_Parser p, uint32_t kinds) {
  const bool text = wants(kinds, 3) && !wants(kinds, 0);
  if (wants(kinds, 0)) xml().XML_SetDefaultHandlerExpand(p, on_default);
  if (wants(kinds, 1) || wants(kinds, 2) || text) xml().XML_SetElementHandler(p, on_start, on_end);
  if (wants(kinds, 3)) xml().XML_SetCharacterDataHandler(p, on_text);
  if (wants(kinds, 4) || text) xml().XML_SetProcessingInstructionHandler(p, on_pi);
  if (wants(kinds, 5) || text) xml().XML_SetCommentHandler(p, on_comment);
  if (wants(kinds, 6)) xml().XML_SetStartNamespaceDeclHandler(p, on_ns_start);
  if (wants(kinds, 7)) xml().XML_SetEndNamespaceDeclHandler(p, on_ns_end);
  if (wants(kinds, 8)) xml().XML_SetXmlDeclHandler(p, on_decl);
  if (wants(kinds, 9) || text) xml().XML_SetStartCdataSectionHandler(p, on_cdata_start);
  if (wants(kinds, 10) || text) xml().XML_SetEndCdataSectionHandler(p, on_cdata_end);
}

}  // namespace

int sax_run(const char16_t* doc, int n, uint32_t kinds, SaxSink sink, void* ctx,
            SaxResult* out) {
  *out = SaxResult{};
  if (int r = xml_load(); r < 0) return r;
  std::unique_ptr<XML_ParserStruct, ParserFree> holder(xml().XML_ParserCreateNS("UTF-16LE", ':'));
  if (holder == nullptr) return seterr(E_NOMEM, "Saxparse");
  XML_Parser p = holder.get();
  // The sink only sees the kinds asked for; the others are watched for
  // joining character data only.
  struct Filter {
    Run run;
    uint32_t kinds;
    SaxSink sink;
    void* ctx;
  } f{Run{}, kinds, sink, ctx};
  f.run.parser = p;
  f.run.sink = [](void* c, const SaxEvent& e) {
    auto* fl = static_cast<Filter*>(c);
    if (!wants(fl->kinds, e.kind)) return 0;
    return fl->sink(fl->ctx, e);
  };
  f.run.ctx = &f;
  xml().XML_SetUserData(p, &f.run);
  set_handlers(p, kinds);
  std::vector<char> bytes(static_cast<size_t>(n > 0 ? n : 0) * 2);
  for (int k = 0; k < n; ++k) {
    bytes[2 * k] = static_cast<char>(doc[k] & 0xff);
    bytes[2 * k + 1] = static_cast<char>(doc[k] >> 8);
  }
  XML_Status st = xml().XML_Parse(p, bytes.data(), static_cast<int>(bytes.size()), XML_FALSE);
  if (st == XML_STATUS_OK) flush_text(&f.run);
  out->handler_error = f.run.handler_error;
  if (st == XML_STATUS_OK && f.run.handler_error == 0) {
    out->ok = 1;
    return 0;
  }
  const XML_LChar* msg = xml().XML_ErrorString(xml().XML_GetErrorCode(p));
  out->message = msg != nullptr ? msg : "";
  out->line = static_cast<long>(xml().XML_GetCurrentLineNumber(p));
  out->column = static_cast<long>(xml().XML_GetCurrentColumnNumber(p));
  return 0;
}

int sax_lobcode(int64_t bytes) {
  const int64_t need = 2 * bytes + 6;
  for (int k = 0; k <= kLongSizeCodeMax; ++k) {
    if ((int64_t{1024} << k) >= need) return k;
  }
  return seterr(E_BOUNDS, "Saxparse");
}

std::u16string sax_ucs2(const char* s, int64_t bytes, int64_t max) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  int64_t k = 0;
  while (k < bytes && (max < 0 || static_cast<int64_t>(out.size()) < max)) {
    unsigned c = p[k];
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (k + len > bytes) break;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int j = 1; j < len; ++j) cp = (cp << 6) | (p[k + j] & 0x3F);
    k += len;
    if (cp >= 0x10000) {
      if (max >= 0 && static_cast<int64_t>(out.size()) + 2 > max) break;
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace tmr
