// cnx_file_format.h - the connection file of an application folder: byte
// layout, the one place the writers (tmrora, tmrodbc) and the readers (the
// data servers) take it from.
//
// A file named "tmrora" (Oracle data server) or "tmrodbc" (SQL Server data
// server), without extension, in the application's folder. A sequence of
// fields, each ended by one line feed (0x0A, no carriage return):
//
//   field  tmrora                    tmrodbc
//     1    database name (-b)        base (-b, may be empty)
//     2    user (-u)                 user (-u)
//     3    password block, 9 bytes   password block, 9 bytes
//     4    data tablespace (-d)      data source (-d)
//     5    index tablespace (-i)     table file group (-t)
//     6    -                         index file group (-i)
//
// Text fields hold at most 254 characters and may be empty. The password
// field is exactly 9 bytes: the 8 bytes of the scrambled block
// (core/text/cnx_scrambler.h), which may be any value (0x0A and 0x00
// included), then the line feed. A reader takes those 9 bytes by length,
// never as a line.
//
// NOTES
// - The writers create the file readable and writable by its owner only
//   (mode 0600); an existing file is emptied and gets that mode too.
#pragma once

namespace tmr {

constexpr const char kCnxOraName[] = "tmrora";
constexpr const char kCnxOdbcName[] = "tmrodbc";
constexpr char kCnxFieldEnd = '\n';
constexpr int kCnxTextMax = 254;     // characters of a text field
constexpr int kCnxPasswordField = 9; // scrambled block + line feed
constexpr int kCnxPasswordPos = 3;   // the password is the third field
constexpr int kCnxOraFields = 5;
constexpr int kCnxOdbcFields = 6;

}  // namespace tmr
