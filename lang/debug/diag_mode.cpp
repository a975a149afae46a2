// diag_mode.cpp - dbgmode (the debugger switch and the client's display
// flag), dbglog (three kept texts), and the registration of the four
// diagnostic variables.
//
// NOTES
// - dbgmode element 1 switches the debugger only while element 0 is set;
//   a failed switch fails the write and leaves the byte as it was.
// - Clearing dbglog as a whole releases all three texts.
#include <string>

#include "core/mem/mem.h"
#include "lang/debug/debug.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

void dbgl_own_handlers();
void diag_close_streams();
void dbg_test_reset_switch();

namespace {

constexpr int kModeBytes = 3;
constexpr int kLogTexts = 3;
constexpr int kMsgDisplayA = 37;
constexpr int kMsgDisplayB = 38;

// Three bytes of dbgmode: element 0 gates element 1's debugger switch, and element 2 is the
// display flag that send_display passes to the client.
uint8_t g_mode[kModeBytes] = {};
std::u16string g_log[kLogTexts];
// Marks which texts were set; dbg_logtext returns null for an unset or cleared text, while a write
// with a null value stores an empty text that still counts as set.
bool g_has_log[kLogTexts] = {};
DiagServices g_services{};

// Display messages 37 and 38 with `flag` ("X" or "") as the first text.
int send_display(const char* flag) {
  // Without a cli_tsu service no message is sent and the call succeeds.
  if (g_services.cli_tsu == nullptr) return 0;
  int r = g_services.cli_tsu(kMsgDisplayA, flag, "");
  // The second message goes out only after the first succeeded, so the first error is the one
  // returned.
  if (r >= 0) r = g_services.cli_tsu(kMsgDisplayB, flag, "");
  return r < 0 ? r : 0;
}

int set_text(TypedValue* v, const std::u16string& s) {
  v->type = VT_LONGTEXT;
  int r = val_text(v, kValTextRoom);
  return r < 0 ? r : wst_set(v->text, s.c_str());
}

}  // namespace

DiagServices& diag_services() { return g_services; }

void diag_set_services(const DiagServices* s) { g_services = s != nullptr ? *s : DiagServices{}; }

int dbg_modebyte(int element) {
  return element >= 0 && element < kModeBytes ? g_mode[element] : 0;
}

const char16_t* dbg_logtext(int element) {
  if (element < 1 || element > kLogTexts || !g_has_log[element - 1]) return nullptr;
  return g_log[element - 1].c_str();
}

int io_dbgm(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  // More than one subscript, or a subscript outside 0..2, fails with E_INDEX before any byte
  // changes.
  if (n >= 2 || (n == 1 && (idx[0] < 0 || idx[0] >= kModeBytes))) {
    return seterr(E_INDEX, sysv_name(d));
  }
  const int i = n == 1 ? idx[0] : 0;
  // Both pointers null means clear: the whole variable zeroes every byte and sends the cleared
  // flag; one element zeroes its byte, sending the flag only for element 2.
  if (value == nullptr && work == nullptr) {
    if (n == 0) {
      for (uint8_t& b : g_mode) b = 0;
      return send_display("");
    }
    g_mode[i] = 0;
    return i == 2 ? send_display("") : 0;
  }
  if (work == nullptr) {
    value->type = VT_INT;
    value->integer = g_mode[i];
    return 0;
  }
  if (value == nullptr) return seterr(E_TYPE, sysv_name(d));
  int r = cpyval(work, value);
  if (r >= 0) r = toint(work);
  if (r < 0) return r;
  // The value is converted to an integer in work; for example 300 fails with E_RANGE and the byte
  // keeps its old value.
  if (work->type != VT_INT || work->integer < 0 || work->integer > 255) {
    return seterr(E_RANGE, sysv_name(d));
  }
  const int v = work->integer;
  // The display message and the debugger switch run before the byte is stored, so a failure of
  // either leaves g_mode[i] unchanged.
  if (i == 2) {
    r = send_display(v != 0 ? "X" : "");
    if (r < 0) return r;
  }
  if (i == 1) {
    // While element 0 is zero, a write to element 1 succeeds without storing or switching.
    if (g_mode[0] == 0) return 0;
    r = dbg_sw(v);
    if (r < 0) return r;
  }
  g_mode[i] = static_cast<uint8_t>(v);
  return 0;
}

int io_dbgt(VarDesc*, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr && work == nullptr && n == 0) {
    for (int k = 0; k < kLogTexts; ++k) {
      // Swapping with an empty string releases the storage, which clear() would keep.
      std::u16string().swap(g_log[k]);
      g_has_log[k] = false;
    }
    return 0;
  }
  if (n != 1 || idx[0] < 1 || idx[0] > kLogTexts) return seterr(E_INDEX, "dbglog");
  const int k = idx[0] - 1;
  if (value == nullptr && work == nullptr) {
    std::u16string().swap(g_log[k]);
    g_has_log[k] = false;
    return 0;
  }
  // An unset element reads as an empty text.
  if (work == nullptr) return set_text(value, g_has_log[k] ? g_log[k] : std::u16string());
  std::u16string text;
  if (value != nullptr) {
    int r = cpyval(work, value);
    if (r >= 0) r = valstr(work);
    if (r < 0) return r;
    if (work->text != nullptr) text = wst_buf(work->text);
  }
  g_log[k] = std::move(text);
  g_has_log[k] = true;
  return 0;
}

int ini_dbgvar() {
  struct Row {
    int number;
    int type;
    int sizecode;
    int count;
    VarAccessor acc;
  } rows[] = {{SV_DBGLONG, VT_INT, 1, 100, io_dbgl},
              {SV_DBGSTR, VT_TEXT8, 255, 1, io_dbgs},
              {SV_DBGMODE, VT_BYTE, 1, 3, io_dbgm},
              {SV_DBGLOG, VT_LONGTEXT, 4, 2, io_dbgt}};
  for (const Row& row : rows) {
    // Variables already registered are skipped, so a repeated call does not declare them again;
    // the handlers below are installed on every call.
    if (sysv_find(row.number) != nullptr) continue;
    int r = dcl_varsys(row.number, nullptr, row.type, row.sizecode, row.count, row.acc);
    if (r < 0) return r;
  }
  dbgl_own_handlers();
  return 0;
}

int ini_diag() {
  // The variables are registered only after ini_dbg succeeds.
  int r = ini_dbg();
  return r < 0 ? r : ini_dbgvar();
}

void dbg_test_reset() {
  dbg_test_reset_switch();
  for (uint8_t& b : g_mode) b = 0;
  for (int k = 0; k < kLogTexts; ++k) {
    g_log[k].clear();
    g_has_log[k] = false;
  }
  diag_close_streams();
  // Resetting the services leaves cli_tsu and server_trace null, so display messages are skipped
  // and server trace writes fail with E_NOCLASS.
  g_services = DiagServices{};
}

}  // namespace tmr
