// cnxfile.h - the connection-file writers tmrora and tmrodbc.
//
// Both tools read the same kind of command line (options with a value,
// then the application), scramble the password as soon as it is read, and
// write the fields of the folder's connection file in the order of
// core/files/cnx_file_format.h. A CnxTool describes one of them: its file,
// its options, which option fills which field, which are required, and its
// usage text.
//
//   options -> CnxArgs (password scrambled) -> inivol, fldusr(application)
//     -> memory, reserve, slots -> file created 0600 -> fields -> close
//
// NOTES
// - "-p -" reads the password from the first line of the standard input
//   (without its line feed), so that it need not appear in the process
//   list or a shell history.
// - A value longer than a field holds (254 characters) prints the usage:
//   a reader would cut it.
#pragma once

namespace tmr {

struct CnxTool {
  const char* file;            // file name in the folder
  const char* options;         // getopt letters
  const char* fields;          // option letter of each field, in file order
  const char* required;        // option letters that must be given
  const char* const* usage;    // usage lines; the first is formatted with argv[0]
  int slots;                   // sequential-file slots to prepare
};

extern const CnxTool kTmrora;
extern const CnxTool kTmrodbc;

// The whole tool: returns its exit status (0 written; 1 usage; the error
// number of a failure after its line on the standard-error stream).
int cnx_main(const CnxTool& tool, int argc, char** argv);

}  // namespace tmr
