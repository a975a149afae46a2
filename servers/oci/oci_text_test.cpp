// oci_text_test.cpp - Oracle statement texts as PostgreSQL runs them, and
// what the texts are taken for (run, nothing to run, a definition).
#include <gtest/gtest.h>

#include <string>

#include "servers/oci/oci.h"

namespace tmr {
namespace {

// Each case runs one statement through oci_translate and compares both the kind and the exact
// text, so the expected texts keep every blank the rewrites leave behind: in the storage case the
// erased words take the spaces after them, but the "\n " before Tablespace, the "\n" before
// Storage and the single spaces after ")", 40 and 10 stay, which is why that text ends in "\n \n
// ".
TEST(OciText, Translations) {
  // One statement and what it must become; name labels the case when an expectation fails.
  struct Case {
    const char* name;
    const char* in;
    // 0 is a statement to run, 1 is nothing to run (the output is then empty), and 2 is a
    // definition; the session's schema setting also gets 2, which oci_translate gives to what must
    // run on its own.
    int kind;
    const char* out;
  } cases[] = {
      {"markers, not inside quotes", "Select A.X from T A Where A.X = :1 and A.Y = ':2' and A.Z > :12", 0,
       "Select A.X from T A Where A.X = $1 and A.Y = ':2' and A.Z > $12"},
      {"sequence", "Select APP.seq_ART.nextval from dual", 0, "Select nextval('APP.seq_ART')"},
      {"table with storage",
       "Create Table APP.T\n(\nA_0 number(10) not NULL,\nB_0 varchar2(20),\nC_0 number,\nD_0 date,\n"
       "E_0 clob,\nF_0 blob\n)\n Tablespace DATA\nStorage ( Initial 10K Next 10K ) PCTUSED 40 PCTFREE 10"
       " NOLOGGING",
       2,
       "Create Table APP.T\n(\nrowid bigint generated always as identity primary key,\nA_0 numeric(10) not "
       "NULL,\nB_0 varchar(20),\nC_0 numeric,\nD_0 timestamp(0),\nE_0 text,\nF_0 bytea\n)\n \n   "},
      {"index in the table's schema", "Create Unique Index APP.T_K1 On APP.T ( A_0, B_0 Desc) Tablespace I",
       2, "Create Unique Index T_K1 On APP.T ( A_0, B_0 Desc) "},
      {"logging switch", "Alter Index APP.T_K1 LOGGING", 1, ""},
      {"the session's schema", "Alter Session Set Current_Schema = APP", 2, "SET search_path TO APP, public"},
      {"view compiled", "Alter View T2 Compile", 1, ""},
      {"columns made not null", "Alter Table APP.T Modify \n(\nA_0 not NULL,\nB_0 not NULL\n)\n", 2,
       "ALTER TABLE APP.T ALTER COLUMN A_0 SET NOT NULL, ALTER COLUMN B_0 SET NOT NULL"},
      {"columns added", "Alter table APP.T Add Q_0 number(5), Q_1 varchar2(3)", 2,
       "Alter table APP.T ADD Q_0 numeric(5), ADD Q_1 varchar(3)"},
      {"rename", "Rename T1 To T2", 2, "ALTER TABLE T1 RENAME TO T2"},
      // A table of database link L is table T of schema L; a column
      // qualified by the table's name follows it; a text is never changed.
      {"a link's table read", "Select R_.ROWID, R_.*\nFrom APP.T@OTHER R_ Where R_.X_0 = 'a@b'", 0,
       "Select R_.ROWID, R_.*\nFrom other.T R_ Where R_.X_0 = 'a@b'"},
      {"a link's table written", "DELETE FROM APP.T@OTHER WHERE APP.T.X_0 = :1 AND APP.U.X_0 = 2", 0,
       "DELETE FROM other.T WHERE other.T.X_0 = $1 AND APP.U.X_0 = 2"},
      {"a link's table updated", "Update APP.T@OTHER set\nX_0= :1\nWhere APP.T.Rowid=:2", 0,
       "Update other.T set\nX_0= $1\nWhere other.T.Rowid=$2"},
      {"grant", "Grant Select On APP.SEQ_T To APP_TMR_SYS", 2, "Grant Select On APP.SEQ_T To APP_TMR_SYS"},
      {"outer join",
       "Select A.ROWID, A.*, B.*\nFrom APP.T A, APP.U B Where ((B.K_0(+) = A.X_0) AND (B.L_0(+) = $9))"
       "\nOrder by A.X_0",
       0,
       "Select A.ROWID, A.*, B.*\nFrom APP.T A LEFT JOIN APP.U B ON ((B.K_0 = A.X_0) AND (B.L_0 = $9))"
       "\nOrder by A.X_0"},
      {"outer join opening the Where clause, a condition after it",
       "Select A.ROWID, A.*, B.*\nFrom APP.T A, APP.U B\nWhere ((B.K_0(+) = A.X_0))\nAnd A.X_0 > :1", 0,
       "Select A.ROWID, A.*, B.*\nFrom APP.T A LEFT JOIN APP.U B ON ((B.K_0 = A.X_0)) Where A.X_0 > $1"},
      {"outer join after a condition, named by the table's name",
       "Select APP.T.X_0, APP.U.K_0\nFrom APP.T, APP.U\nWhere APP.T.X_0 > :1\nAnd ((APP.U.K_0(+) = APP.T.X_0))"
       "\nFor Update",
       0,
       "Select APP.T.X_0, APP.U.K_0\nFrom APP.T LEFT JOIN APP.U ON ((APP.U.K_0 = APP.T.X_0)) Where APP.T.X_0 > $1"
       "\nFor Update"},
      {"outer and inner joins",
       "Select A.*, B.*, C.*\nFrom APP.T A, APP.U B, APP.V C\nWhere ((B.K_0(+) = A.X_0)) AND ((C.K_0 = A.Y_0))",
       0,
       "Select A.*, B.*, C.*\nFrom APP.T A LEFT JOIN APP.U B ON ((B.K_0 = A.X_0)) CROSS JOIN APP.V C"
       " Where ((C.K_0 = A.Y_0))"},
      {"extent unknown", "Select Initial_Extent from All_Tables where Table_name = 'T' and Owner = 'APP'", 0,
       "select null::int where false"},
      {"decimal with its scale", "Create Table APP.T\n(\nA_0 number(12,2) not NULL\n)\n", 2,
       "Create Table APP.T\n(\nrowid bigint generated always as identity primary key,\nA_0 numeric(12,2) not "
       "NULL\n)\n"},
      {"set targets without their qualifiers",
       "UPDATE APP.T SET APP.T.Q_0 = APP.T.Q_0+( :1),\nAPP.T.P_0 = f(APP.T.A_0, :2)\nWhere APP.T.X_0 > :3", 0,
       "UPDATE APP.T SET Q_0 = APP.T.Q_0+( $1),\nP_0 = f(APP.T.A_0, $2)\nWhere APP.T.X_0 > $3"},
      {"sequence in a value list", "insert into APP.T values (APP.SEQ_T.nextval, 1)", 0,
       "insert into APP.T values (nextval('APP.SEQ_T'), 1)"},
      // Quoted texts, names and comments are never rewritten; a statement
      // that is none of the above is sent as written.
      {"words inside a value", "insert into t values (1, 'x from all_tables', 'Select a.nextval from dual')", 0,
       "insert into t values (1, 'x from all_tables', 'Select a.nextval from dual')"},
      {"a value that is a whole dictionary query",
       "update t set v = 'Select sys.obj$.obj# from sys.obj$' where k = :1", 0,
       "update t set v = 'Select sys.obj$.obj# from sys.obj$' where k = $1"},
      {"markers and joins inside values and comments",
       "update t set v = ':1 (+) it''s :2', w = \"a:3\" -- :4 (+)\n/* from all_tables */ where k = :5", 0,
       "update t set v = ':1 (+) it''s :2', w = \"a:3\" -- :4 (+)\n/* from all_tables */ where k = $5"},
      {"escaped and dollar-quoted texts", "insert into t values (E'it\\'s :1', $$ :2 nologging $$, :3)", 0,
       "insert into t values (E'it\\'s :1', $$ :2 nologging $$, $3)"},
      {"casts are no markers", "select a::int from t where b = :1", 0, "select a::int from t where b = $1"},
      {"a text not closed", "insert into t values ('x from all_tables", 0,
       "insert into t values ('x from all_tables"},
      {"storage words in a definition's values", "Create view APP.V as select 'Tablespace x' as t from APP.T", 2,
       "Create view APP.V as select 'Tablespace x' as t from APP.T"},
  };
  // The cases share no state: each call tokenizes its own text, so a case's result does not depend
  // on the order of the list.
  for (const Case& c : cases) {
    // Every expectation failing inside this iteration is reported with the case's name, since the
    // loop gives no other way to tell the cases apart.
    SCOPED_TRACE(c.name);
    std::string out;
    // EXPECT rather than ASSERT, so a wrong kind still lets the text be compared and the remaining
    // cases run.
    EXPECT_EQ(oci_translate(c.in, &out), c.kind);
    EXPECT_EQ(out, c.out);
  }
}

// The replacement queries are fixed pg_catalog texts, so the exact SQL is not compared here; only
// the kind and the absence of any sys. name are checked.
TEST(OciText, DictionaryQueriesComeFromTheCatalog) {
  // Each text begins with one of the significant-token prefixes that dictionary matches, compared
  // lower-cased and without blanks, such as select sys . obj$ . obj#; the rest of the statement,
  // its Where clause included, is not read, because the replacement takes its values as $1 and $2.
  // The third text needs its to_number(bitand after the name, or no prefix would match it.
  const char* dict[] = {
      "Select sys.obj$.obj#\nfrom sys.obj$, sys.user$\nWhere sys.user$.name = :1 and sys.obj$.name = :2",
      "Select sys.col$.name\nfrom sys.col$\nWhere sys.col$.obj# = :1 and sys.col$.col# > 0",
      "Select sys.obj$.name, to_number(bitand(sys.ind$.property, 1)), sys.ind$.obj#\nfrom sys.ind$",
      "Select sys.icol$.obj#, sys.icol$.col#\nfrom sys.icol$\nWhere sys.icol$.bo# = :1",
  };
  // Dictionary queries are answered before markers are renumbered, so the :1 and :2 in these texts
  // never reach the output.
  for (const char* d : dict) {
    std::string out;
    EXPECT_EQ(oci_translate(d, &out), 0);
    // A pg_ name shows the text came from the catalog queries rather than from the default path,
    // which would pass the statement on as written.
    EXPECT_NE(out.find("pg_"), std::string::npos) << out;
    // No sys. left means the statement was replaced whole; the default path keeps every sys.obj$
    // and would fail here, printing the text it produced.
    EXPECT_EQ(out.find("sys."), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace tmr
