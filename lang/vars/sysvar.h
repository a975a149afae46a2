// sysvar.h - system variables: their registration in the class S, the
// standard accessors, the variables the variable layer registers itself
// with their storage, the credential accessors and the `zc` stack.
//
// A system variable is the runtime's own state seen by processes as a
// variable of the class S. It is named there by its keyword token
// {2, number, 0} (lang/parse/keyword.h `kw_tok`), so the keyword table is the
// only place that spells it; its number is its keyword number (SV_* of
// lang/parse/keyword_list.h). Each is either plain storage at a fixed address of
// the runtime (read and written in its stored form, core/values/typed_value.h) or
// served by an accessor (lang/vars/var_desc.h `VarAccessor`).
//
// Start-up: `ini_class` (var_class.h) runs `sysv_ini` once the class S
// exists, when the start-up has handed it over with set_sysv_init; it
// registers the variables below and gives them their initial values. The
// other layers then register theirs with `dcl_varsys`.
//
// Variables registered here (number, name, type/size code, accessor):
//   11 menchoix 301/1 acc_i16     26 stat1   301/1 last error number
//   25 status   301/1 acc_i16     20 secmod  301/1 security mode, read only
//   21 tmrcpw   306/1 password    118 tmrcus 306/1 user name
//   28 titre    306/255 storage   41 fstat   300/1 storage
//   47 indcum   302/1 acc_i32     88 tmrdir  306/254 acc_rotxt
//   91 zc       0/0 current field 94 tmrifs  306/1 storage
//   95 tmrirs   306/2 storage     96 tmrdlrec 302/1 acc_i32
//   13 tmruprec 302/1 acc_i32     113 messname 306/255 storage
//
// Errors (the variable named by its keyword, the text messages show):
// 62 read-only variable; 13 a 16-bit variable given a value outside
// -32768..32767, named NAME=VALUE; 10 a text variable given a value that is
// not a text; 9 (no name) `zc` without a current field, or untyped; 8 `zc`
// with an index, named NAME(INDEX); 4 a variable whose service (the server
// connections) is not installed, named by the variable; 34 a number
// registered twice; 26 "ini_varsys", "oz_cour(0)", "io_ibm", "dcl_varsys".
// A failed write leaves the stored value unchanged.
//
// NOTES
// - Storage served by the standard accessors is in the machine's own
//   order (int16_t, int32_t, NUL-terminated 8-bit text, char16_t text), so
//   the other layers read and write it directly; plain storage without an
//   accessor holds the stored form (integers big-endian, texts zero-filled).
// - The server password is never given back in clear: tmrcpw reads it only
//   when it is held in the scrambled form ("CRYPT:" and a well-formed
//   scrambled text, core/text/scrambler.h), else as the empty text.
// - One thread per process: the storage and the stack are process-wide.
#pragma once

#include <cstdint>

#include "core/values/values.h"
#include "lang/vars/var_desc.h"

namespace tmr {

constexpr int kSysvarMax = 123;  // highest system-variable number

// ---- registration (sysvar_register.cpp) --------------------------------

// Registers system variable `number` (1..123) in the class S: one dimension
// of `count` elements, lower bound 0, stored at `addr` (null when `acc`
// serves everything), named by its token. Returns 0; 34 (the keyword) for
// a number already registered; 26 "dcl_varsys" for a number outside
// 1..123 or neither storage nor accessor; add_var's errors (7 before the
// class S exists, 8, 31).
int dcl_varsys(int number, void* addr, int type, int sizecode, int count, VarAccessor acc);

// The class S that dcl_varsys registers in (0 before ini_varsys).
int sysv_class();

// The descriptor of system variable `number` in the class S, null when it
// is not registered (no error).
VarDesc* sysv_find(int number);

// The name of a variable for messages: the keyword of a system variable
// (its token when the number has no keyword), else the variable's name.
// Points into the keyword table or the descriptor.
const char* sysv_name(const VarDesc* d);

// Registers the 16 variables above in `cls_s`, which becomes the class S.
// Returns 0; 26 "ini_varsys" when that class holds them already;
// dcl_varsys's errors (variables registered before the failure stay).
int ini_varsys(int cls_s);

// Gives the variables of ini_varsys their initial values (titre empty,
// menchoix, stat1, fstat and indcum 0, tmrifs empty, tmrirs a line feed)
// and empties the zc stack, whose entries then come from the zone of the
// class S. Returns 0.
int ini_sysv();

// ini_varsys then ini_sysv: the routine the start-up gives to
// set_sysv_init (var_class.h) before ini_class.
int sysv_ini(int cls_s);

// ---- standard accessors (sysvar_access.cpp) ---------------------------
// Each follows the VarAccessor contract. The element is found with
// adr_var (an address failure returns the error it recorded). A write
// with a work value but no value stores 0 or the empty text. Clear with no
// index clears every element.

// Signed 16-bit storage (type 301). Read: an integer. Write: the value
// converted to an integer; outside -32768..32767 error 13 named NAME=VALUE.
// Clear: 0.
int acc_i16(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// As acc_i16 for reads; writes and clears fail with error 62.
int acc_ro16(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// 32-bit storage (type 302). Read: an integer. Write: the value converted
// to an integer (its conversion errors). Clear: 0.
int acc_i32(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// As acc_i32 for reads; writes and clears fail with error 62.
int acc_ro32(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// 8-bit text, NUL-terminated within the element. Read: a text (381), the
// value's text object reused. Writes and clears fail with error 62.
int acc_rotxt(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// 8-bit text of the element's size. Read: a text. Write: a text only
// (else error 10), its characters' low bytes, at most size - 1 of them,
// NUL-terminated. Clear: the first byte 0.
int acc_txt8(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// UCS-2 text (char16_t) of the element's size. Read: a text. Write: a
// value that is not a text is first converted to its text form; at most
// size / 2 - 1 characters, zero-terminated. Clear: the first character 0.
int acc_txt16(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// Packed decimal field (type 308) in its stored form. Read and write
// through ld_val / st_val (a field of more than 16 bytes is error 26
// "io_ibm"). Clear: the element's bytes 0 and its last byte 0x0C (packed
// zero); with no index every element, whatever the dimension count (the
// declaration of a field through this accessor so gives packed zeros);
// error 6 (the name) when the element has no address.
int io_ibm(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// ---- the variables registered here (sysvar_state.cpp) ----------------------

// Plain storage and storage of the standard accessors, for the layers that
// read or set them directly.
extern int16_t sv_menchoix;     // menchoix (acc_i16)
extern int16_t sv_status;       // status (acc_i16)
extern char sv_titre[256];      // titre: 255-byte field, byte 255 always 0
extern uint8_t sv_fstat;        // fstat: status of the last table operation
extern int32_t sv_indcum;       // indcum (acc_i32)
extern char sv_tmrifs[2];       // tmrifs: 1-byte field, byte 1 always 0
extern char sv_tmrirs[3];       // tmrirs: 2-byte field, byte 2 always 0
extern int32_t sv_tmrdlrec;     // tmrdlrec (acc_i32)
extern int32_t sv_tmruprec;     // tmruprec (acc_i32)
extern char sv_messname[256];   // messname: 255-byte field, byte 255 always 0

// tmrdir (read-only for processes): the start-up sets it; cut to 253
// characters.
void set_tmrdir(const char* dir);
const char* get_tmrdir();

// stat1: the error state's last number (core/err/error.h err_last); a write
// sets it. Range as acc_i16.
int acc_stat1(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// ---- credentials of the default server (sysvar_server.cpp) ----------------

// The server connections' side of tmrcpw, tmrcus and secmod, installed by
// the connection layer. Texts are 8-bit, at most 255 characters.
struct SysvServer {
  // The default server's user and password into out (256 bytes). 0 or a
  // negative error.
  int (*get_user)(char* out);
  int (*get_password)(char* out);
  // Sets them. 0 or a negative error.
  int (*set_user)(const char* user);
  int (*set_password)(const char* password);
  // The session's security mode.
  int (*auth_mode)();
};

// Installs the service (copied; null removes it). Without it tmrcpw and
// tmrcus fail with error 4 named by the variable, and so does a read of
// secmod.
void sysv_set_server(const SysvServer* s);

// tmrcpw: read gives the password only when it is held scrambled ("CRYPT:"
// followed by a well-formed scrambled text), otherwise the empty text;
// write takes a text (else error 10; longer than 255 characters error 50,
// never cut) as the new password; clear sets the empty password.
int acc_cpw(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// tmrcus: the default server's user name, read, written (text only, else
// error 10; longer than 255 characters error 50) and cleared (empty name).
int acc_cus(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
// secmod: the session's security mode as an integer; writes and clears
// are ignored.
int acc_secmod(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// ---- the zc stack (sysvar_zc.cpp) -------------------------------------------

// Pushes (value not null) the current field value with its kept flag (a
// kept field ignores writes through zc), or pops (value null) the top
// entry; then retypes zc from the new current value: none gives type 0,
// a text shorter than 256 characters 378 with size code 255, any other
// value its own type with size code 0. The value stays the caller's and
// must outlive its entry. Returns 0; 26 "oz_cour(0)" for a pop of an empty
// stack; the container's memory error for a push (the stack unchanged).
int oz_cour(TypedValue* value, int kept);

// Depth of the stack, and its current value (null when empty).
int zc_depth();
TypedValue* zc_cur();

// zc: with an empty stack every access fails with error 9; more than one
// index, or an index other than 0, error 8. Read: a copy of the current
// value. Write: ignored for a kept field; error 9 when zc is untyped; else
// the value converted to zc's evaluation type replaces the current value.
// Clear: the current value becomes the empty value of zc's evaluation type
// (a text gets a new text object of 255 characters).
int acc_zc(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

}  // namespace tmr
