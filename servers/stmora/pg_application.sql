-- pg_application.sql - what a PostgreSQL database needs before tabsync can
-- create the tables of one application (folder) on it through stmora. Run
-- it once per application, as a superuser, in the database that the
-- folder's connection file names:
--
--   psql -d appdb -v folder=APP -f $TMRDIR/share/tamrol/sql/pg_application.sql
--
-- Settings (psql -v NAME=VALUE):
--   folder    the application folder (required). The schema of its tables
--             is the folder's name in lower case: APP -> app.
--   user      the database user stmora logs on as: the user of the
--             connection file (tmrora -u). Default: the schema's name.
--   password  that user's password. Default: none, the server's
--             authentication decides (peer or trust on a local socket, or
--             a password file of libpq). Nothing here holds a password.
--
-- It makes what is missing, and leaves what is there:
--   - the login role `user`, and its right to connect to the database;
--   - the schema, owned by that role;
--   - the roles <schema>_tmr and <schema>_tmr_sys, to which the server
--     grants the rights on each new table and its sequence, with the use
--     of the schema;
--   - the procedure <schema>.spq5_<schema>_prop_grant(owner, tab), which the
--     server calls after the grants of each new table. It does nothing; a
--     site may give it a body of its own, which a later run keeps.
-- Run again, it changes nothing but the password when one is given.
\set ON_ERROR_STOP on
\set QUIET on

\if :{?folder}
\else
  \set VERBOSITY terse
  do $$ begin raise exception 'pg_application.sql: give the application folder: psql -v folder=APP ...'; end $$;
\endif

-- Folder names become unquoted names of the grant statements: a letter
-- or "_" first, then letters, digits and "_", at most 12 in all.
select :'folder' ~ '^[A-Za-z_][A-Za-z0-9_]{0,11}$' as tmr_folder_ok, lower(:'folder') as tmr_schema \gset
\if :tmr_folder_ok
\else
  \set VERBOSITY terse
  do $$ begin raise exception 'pg_application.sql: a folder is 1 to 12 letters, digits or "_", a letter or "_" first'; end $$;
\endif
\if :{?user}
\else
  \set user :tmr_schema
\endif
select :'tmr_schema' || '_tmr' as tmr_role, :'tmr_schema' || '_tmr_sys' as tmr_role_sys,
       'spq5_' || :'tmr_schema' || '_prop_grant' as tmr_proc \gset

begin;

select format('create role %I login', :'user')
  where not exists (select from pg_roles where rolname = :'user') \gexec
\if :{?password}
  select format('alter role %I password %L', :'user', :'password') \gexec
\endif
select format('grant connect on database %I to %I', current_database(), :'user') \gexec

select format('create schema %I authorization %I', :'tmr_schema', :'user')
  where not exists (select from pg_namespace where nspname = :'tmr_schema') \gexec
select format('grant usage, create on schema %I to %I', :'tmr_schema', :'user') \gexec

select format('create role %I', r) from unnest(array[:'tmr_role', :'tmr_role_sys']) as r
  where not exists (select from pg_roles where rolname = r) \gexec
select format('grant usage on schema %I to %I, %I', :'tmr_schema', :'tmr_role', :'tmr_role_sys') \gexec

select format('create procedure %I.%I(owner text, tab text) language plpgsql as %L',
              :'tmr_schema', :'tmr_proc', 'begin null; end'),
       format('alter procedure %I.%I(text, text) owner to %I', :'tmr_schema', :'tmr_proc', :'user')
  where not exists (select from pg_proc p join pg_namespace n on n.oid = p.pronamespace
                    where n.nspname = :'tmr_schema' and p.proname = :'tmr_proc') \gexec

commit;

\echo pg_application.sql: database :DBNAME, schema :tmr_schema, user :user, roles :tmr_role and :tmr_role_sys, procedure :tmr_schema.:tmr_proc
