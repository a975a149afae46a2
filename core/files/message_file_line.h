// message_file_line.h - the line rules of message files, shared by the
// slot reader and the start-up lookup.
#pragma once

namespace tmr {

constexpr int kMessLineMax = 255;  // characters of a message line

// True for the line that ends a section: a form feed alone.
inline bool mess_is_break(const char* line) { return line[0] == '\f' && line[1] == '\0'; }

// Copies the message text of `line` (one line, without its line feed) into
// out (256 bytes): a line that starts with digits and a tab gives the text
// after the tab cut to that many characters (0, or no digits: 255); digits
// not followed by a tab are part of the text. Returns out.
char* mess_text(char* out, const char* line);

}  // namespace tmr
