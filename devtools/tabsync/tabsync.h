// tabsync.h - the table description tool: what its files share.
//
//   tabsync [options] APP TABLE          -v (default) -d -z -n -r
//   tabsync [options] APP TABLE1 TABLE2  -c -m
//
// Options ("abcdefgk:mno:rst:vxz?"): -a tag ('K'), -b semi-silent, -s
// silent, -k i read key, -e force index recreation (option value bit 1),
// -g NOLOGGING (bit 0), -f forced revalidation, -x quick revalidation,
// -o text storage text, -t n copy's destination kind n - 1; the last of
// -v -d -z -n -c -m -r chooses the operation (-r keeps the table count of
// the one chosen before it).
//
// Exit status: 0 after success; 1 for a usage error (unknown option, "-?",
// too few words); otherwise the error number of the failure (err_exit).
//
// NOTES
// - The database is reached through the restructuring engine's requests
//   (devtools/restructure), on the table client's connection of each
//   description's kind: local tables and SQL tables alike.
// - Descriptions are named by the full name of FIL/<table> in the
//   application folder, so that a description read from the source and one
//   read from the description file name the same table alike.
#pragma once

#include <cstdint>

namespace tmr {

// The usage text ("%s" is the program's name).
constexpr const char* kTabsyncUsage =
    "%s\t[-b|-s] [-k i]\n\t{ [-d|-n|-v|-z|-f] apl tbl } | { [-c|-m] apl tbl1 tbl2 }\n\n"
    "\t-a :\tTag le fichier en 13X\n\t-b :\tOption Semi-Silencieuse\n"
    "\t-k i :  Index de Lecture du Fichier\n\t-s :\tOption Silencieuse\n\n"
    "\t-d :\tEffacement du Fichier\n        -r :\tRetablisement des droits sur la table\n"
    "\t-g :\toption NOLOGGING (Oracle)\n\t-n :\tGeneration du fde Seul\n"
    "\t-v :\tRecopie + Init\n\t-z :\tTroncature du Fichier\n\t-f :\tRevalidation forcee\n"
    "\t-e :\tForce la recreation des indexes\n\t-x :\tRevalidation rapide\n\n"
    "\t-c :\tCopie de Fichier\n\t-m :\tMove de Fichier\n"
    "\t-o s :\tStockage de la table (remplace la ligne 4 du source)\n"
    "\t-t n :\tCopie : type n - 1 pour la table destination\n"
    "\t-? -h :\tAffiche l'Usage\n";

constexpr const char* kTabsyncOptions = "abcdefgk:mno:rst:vxz?";

// The options of one run.
struct TabsyncRun {
  int op = 'v';             // v d z n r c m
  int tables = 1;           // tables the operation takes (1, or 2 for c, m)
  int tag = 0;              // -a
  int semi = 0;             // -b
  int silent = 0;           // -s
  int key = 0;              // -k
  int forced = 0;           // -f
  int quick = 0;            // -x
  int optval = 0;           // -g: 1, -e: 2
  int kind = -1;            // -t n: n - 1
  const char* storage = nullptr;  // -o
  const char* folder = nullptr;   // the application
  const char* table1 = nullptr;
  const char* table2 = nullptr;
};

// Reads the options into *run. Returns the index of the first word after
// them, or -1 for a usage error (unknown option, "-?", too few words).
int tabsync_opts(int argc, char** argv, TabsyncRun* run);

// Progress of the row copy (prints on the standard output).
struct TabsyncProgress {
  const TabsyncRun* run;
  int32_t count;   // rows announced
  int32_t step;    // rows between two lines (and two commits)
};

// The operations. Each works in a zone of its own and returns 0 or the
// first error.
int tab_fde(const TabsyncRun* run);
int tab_valid(const TabsyncRun* run);
int tab_delete(const TabsyncRun* run);
int tab_trunc(const TabsyncRun* run);
int tab_rights(const TabsyncRun* run);
int tab_copy(const TabsyncRun* run);
int tab_move(const TabsyncRun* run);

// The whole program. Returns the exit status (or ends through err_exit).
int tabsync_main(int argc, char** argv);

}  // namespace tmr
