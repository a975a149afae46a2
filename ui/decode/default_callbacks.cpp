// default_callbacks.cpp - the default callbacks of the in-process
// client, installed by set_defcb for background sessions.
//
//   node(s)                                     callback
//   0 and most leaves                           drop the rest of the body
//   14/1/8, 14/1/10..14, 14/1/96, 17/18, 19     dialog: button 1
//   14/30                                       dialog: button 1, nothing
//                                               chosen (item 0)
//   14/60                                       answers 1
//   17/5, 14/2, 17/16, 17/17                    answer 0
//   18/11, 18/12                                empty status block, the
//                                               call's arguments dropped
//   17/10                                       (set: the decoder starts
//                                               tmrd and relays its report)
//   14, 17, 18, 14/1, 14/1/39, 14/1/40, 14/25,  empty: nothing is read
//   14/41, 14/45, 14/47..14/49, 14/51, 14/66,
//   14/68, 14/74, 14/75, 17/19, 17/23, 17/24,
//   17/70, 17/71, 18/5..18/10, 19/1
//
// NOTES
// - Before each answer the reply stream is emptied, so an answer the
//   session did not read never passes for the next one. Dropping does not
//   empty it: a body whose bytes after an answered node lead back to node
//   0 (19/1, whose own slot is empty) would otherwise lose its answer.
// - The dialog answer is a typed integer 0, then (at levels above 64) the
//   count byte 0 of further values, then the answer length 2 and the code
//   1025 (button 1, 1024 added from level 2 on).
// - Each answer is written once: the session reads one copy.
// - Line editing (17/18: Edi, Pmt) gets the dialog answer with no data: the
//   edited text comes back empty, so Pmt runs nothing and ends.
// - The wait of a menu (14/30) gets what a client sends when nothing is
//   chosen: code 1 with the data BE16 3072 (item 0 + 3072); the plain
//   dialog answer would be taken as a key and the menu would wait forever.
#include "core/wire/wire.h"
#include "core/values/values.h"
#include "ui/decode/decode.h"
#include "ui/decode/decode_internal.h"

namespace tmr {

namespace {

int cb_drop(CliCursor* cur, int node) {
  (void)node;
  cr_drop(cur);
  return 0;
}

// Typed integer 0, the count byte above level 64, then the answer body
// (BE16 length first).
int dialog_answer(CliCursor* cur, const uint8_t* body, int n) {
  dfc_drain_reply(cur->chan);
  TypedValue v{};
  v.type = VT_INT;
  v.integer = 0;
  int r = w_val(cur->chan, &v);
  if (r >= 0 && chnver(cur->chan) > 64) r = w_byte(cur->chan, 0);
  if (r >= 0) r = w_raw(cur->chan, body, n);
  return r < 0 ? r : 0;
}

int cb_dialog(CliCursor* cur, int node) {
  (void)node;
  static const uint8_t kButton1[] = {0, 2, 4, 1};
  return dialog_answer(cur, kButton1, sizeof kButton1);
}

// 14/30: button 1 with item 0 (3072 = 0x0c00), "nothing chosen".
int cb_zone(CliCursor* cur, int node) {
  (void)node;
  static const uint8_t kNoItem[] = {0, 4, 4, 1, 0x0c, 0x00};
  return dialog_answer(cur, kNoItem, sizeof kNoItem);
}

// 14/60: the decoder answers 1.
int cb_window(CliCursor* cur, int node) {
  (void)node;
  dfc_drain_reply(cur->chan);
  return 1;
}

// The other answering nodes (17/5, 14/2, 17/16, 17/17): the decoder
// answers 0 (no interrupt, nothing chosen); the rest of the body is dropped.
int cb_zero(CliCursor* cur, int node) {
  (void)node;
  dfc_drain_reply(cur->chan);
  cr_drop(cur);
  return 0;
}

int cb_call(CliCursor* cur, int node) {
  (void)node;
  dfc_drain_reply(cur->chan);
  dfc_drain_args();
  int r = w_stblk(cur->chan, nullptr, 0);
  return r < 0 ? r : 0;
}

// The default table written into cb (kCliNodes entries), at each call:
// no copy of it is kept.
void fill_defaults(CliCallback* cb) {
  for (int n = 0; n < kCliNodes; ++n) cb[n] = nullptr;
  cb[kCliNodeRoot] = cb_drop;
  for (int n = 1; n < kCliNodes; ++n)
    if (cli_is_leaf(n)) cb[n] = cb_drop;
  static const int kEmpty[] = {170, 171, 157, 160, 154, 155, 156, 161, 168, 127, 172, 166,
                               167, 159, 162, 163, 114, 113, 158, 164, 165, 169, 173, 175,
                               176};
  for (int n : kEmpty) cb[n] = nullptr;
  static const int kDialog[] = {65, 61, 62, 63, 64, 132, 147, kCliNode19};  // 147: 17/18
  for (int n : kDialog) cb[n] = cb_dialog;
  cb[115] = cb_zone;  // 14/30
  cb[kCliNode14_60] = cb_window;
  static const int kZero[] = {kCliNode17_5, kCliNode14_2, kCliNode17_16, kCliNode17_17};
  for (int n : kZero) cb[n] = cb_zero;
  cb[kCliNode17_10] = cb_call;
  cb[1] = cb_call;  // 18/11
  cb[2] = cb_call;  // 18/12
}

}  // namespace

void set_defcb() {
  CliCallback cb[kCliNodes];
  fill_defaults(cb);
  cpy_cbtab(cb);
}

}  // namespace tmr
