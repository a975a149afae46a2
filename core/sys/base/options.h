// options.h - the command-line option parser and the command-line splitter.
//
// The programs read their options with getopt and split a command text into
// words with split_args. Both follow the platform's own rules, which differ
// from the POSIX ones: an unknown option ends the parsing (there is no "?"
// answer), and only the first option letter of a word can take the rest of
// the word as its argument.
//
// NOTES
// - The parser state is process-wide: opt_ind is the index of the next
//   argument word (starts at 1), opt_pos the position inside the current
//   word (starts at 1, just after the "-"), opt_arg the argument of the last
//   option that takes one.
#pragma once

namespace tmr {

extern int opt_ind;         // index of the next argument word
extern int opt_pos;         // position inside the current word
extern const char* opt_arg; // argument of the last option with an argument

// Sets the parser state back to its start (index 1, position 1, no
// argument), so that another argument list can be parsed.
void opt_reset();

// Returns the next option letter of argv[opt_ind...], or -1 when parsing
// ends: the index has reached argc, the word does not start with "-", the
// character at the position is not an option letter of `optstring` (an
// unknown option; the end of the word counts as unknown) or is ":".
// `optstring` lists the letters; a letter followed by ":" takes an argument:
// when that letter is the first of its word and more characters follow,
// they are the argument; otherwise the next word is, and is consumed. A
// letter with an argument always moves to the next word (so in "-abx y"
// with b taking an argument, b gets "y" and "x" is passed over); a letter
// without one stays in its word while characters follow (grouped options).
// A letter whose argument word is missing (it was the last word) ends the
// parsing: -1, with the state left at that word. Never records an error.
int getopt(int argc, char* const argv[], const char* optstring);

// Splits `line` in place into at most `max` words stored in words[0..]:
// words are separated by blanks (spaces and tabs); a word that starts with
// a double or a single quote runs to the next same quote (or the end of the
// line), the quotes not included, and may be empty; a quote inside a word
// is kept. A closing quote ends its word. Terminators are written into
// `line`. Returns the number of words (0 for a blank line); words[count] is
// not written.
int split_args(char* line, char** words, int max);

}  // namespace tmr
