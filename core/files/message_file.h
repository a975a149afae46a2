// message_file.h - the language's message files.
//
// User-visible texts that depend on the language live in one plain text
// file per language, "lan/<code>" under the installation's system folder
// ("FRA" by default). The file is cut into chapters by lines holding a
// single form feed (0x0C), chapter 0 first; message n of a chapter is its
// line n, counted from 0. A line may start with a maximum length: digits
// and a tab; the text is then what follows the tab, cut to that many
// characters (0 or no digits: 255).
//
// Two files can be open at once (slots 0 and 1); slot 0 is the session's
// language, opened by ini_mess. Lookups answer in one shared 256-byte
// buffer that the next lookup overwrites.
//
// Language codes come from outside (the -l option, the client): only
// letters, digits and "_", 1 to 8 characters, are accepted.
#pragma once

#include "core/mem/mem.h"

namespace tmr {

struct FileRef;

constexpr int kMessChapterError = 13;   // error texts: message n = error n
constexpr int kMessChapterSignal = 14;  // signal and start-up texts
constexpr int kMessLangMax = 8;         // characters of a language code

// True when code is a valid language code (letters, digits, "_", 1 to 8).
bool mess_lang_ok(const char* code);

// Opens the message file of language `code` ("FRA" when null or empty) as
// slot 0: frees the previous message zone (its refusal is returned), makes
// a new zone, keeps the code and opens "!lan/<code>" with open_mess.
// Returns 0; error 50 "ini_mess" for an invalid code (nothing changed);
// the zone, open and read errors of open_mess.
int ini_mess(const char* code);

// The language code of slot 0 ("" before ini_mess).
const char* mess_lang();

// Opens and indexes the file `ref` as slot 0 or 1, in `zone` (which owns
// the file and the chapter table; freeing the zone closes the slot).
// Returns 0; error 26 "open_mess" for another slot or a stale zone; the
// open and memory errors of the file and zone layers; error 58 named by the
// file's full name when a line cannot be read. A slot that was open is
// closed first; on failure the slot is left closed.
int open_mess(ZoneHandle zone, int slot, const FileRef& ref);

// Message `number` of `chapter` in slot `slot`: the text in the shared
// buffer, empty when not found (bad slot, closed slot, chapter or line
// missing). Never fails.
const char* get_mess(int slot, int chapter, int number);

// The next line of the slot's file after the last one read (shared buffer,
// the maximum-length prefix applied); an empty text for a closed slot; null
// (and an empty buffer) at the end of the file or on a read error.
const char* nxt_mess(int slot);

// Start-up lookup, without the message slots (before zones, volumes and
// sequential files exist): reads "<dir>/lan/<lang>" ("FRA" when lang is
// null or empty) with the standard file functions and writes into out (256
// bytes) message -n of chapter 14 for a negative n, else message n of
// chapter 13, its line feed replaced by "!" (no maximum-length prefix).
// When the file cannot be opened, ends first or the chapter has fewer
// lines: "Err. No " and n. An
// invalid language code records error 50 "err_mess" and answers "Err. No ".
// Returns out.
char* err_mess(char* out, int number, const char* lang, const char* dir);

// The pending error as one line for a person (error_line.cpp), in `out`
// (at most size - 1 characters): the error line of errtxt, then ": " and
// the operating system's reason (sys_reason) when the first error is one
// of the system's own (23, 25) or came from a system code. Leaves the
// error state as it is.
void errline(char* out, int size);

// Test support: forgets both slots and the message zone without touching
// zones or files (for a test that starts a zone state of its own).
void mess_test_reset();

}  // namespace tmr
