// xml_api.cpp - the Expat library, loaded on first use.
//
// NOTES
// - The table is filled completely before it is marked ready.
#include "data/xml_parse/xml_api.h"

#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr const char* kExpatLib = "libexpat.so.1";

XmlApi g_api;
bool g_xml_ready = false;

template <typename T>
bool find(void* lib, const char* name, T* slot) {
  void* p = sys_lib_symbol(lib, name, "Saxparse");
  if (p == nullptr) return false;
  *slot = reinterpret_cast<T>(p);
  return true;
}

}  // namespace

int xml_load() {
  if (g_xml_ready) return 0;
  void* lib = sys_lib_open(kExpatLib, "Saxparse");
  if (lib == nullptr) return seterr(E_NOMEM, "Saxparse");
  XmlApi api{};
  bool ok = true;
#define TMR_FIND_XML(f) ok = ok && find(lib, #f, &api.f);
  TMR_XML_FUNCS(TMR_FIND_XML)
#undef TMR_FIND_XML
  if (!ok) return seterr(E_NOMEM, "Saxparse");
  g_api = api;
  g_xml_ready = true;
  return 0;
}

const XmlApi& xml() { return g_api; }

}  // namespace tmr
