-- fixture.sql - the SQL Server catalog that stmodbc queries, played by a
-- PostgreSQL database (test stand-in; never installed). Loaded by the
-- superuser into the test database; the database's search path puts dbo
-- after the user's own schema, as SQL Server resolves unqualified names.
create schema dbo;
grant usage on schema dbo to public;

-- The sequence emulation's table (one row a table or view).
create table dbo.SS_SEQUENCE (name varchar(30) not null, usr varchar(30) not null, value int not null);
grant select, insert, update, delete on dbo.SS_SEQUENCE to public;

-- Column ordinals for the index query.
create table dbo.SS_NOCOL (nocol int not null);
insert into dbo.SS_NOCOL select generate_series(1, 40);
grant select on dbo.SS_NOCOL to public;

-- No file groups: the driver's groups are tested against this and emptied.
create table dbo.sysfilegroups (groupname varchar(128) not null);
grant select on dbo.sysfilegroups to public;

-- Other databases of the server live in this one PostgreSQL database: the
-- owner OWN of database DB is the schema "db$own" (the shim turns the
-- names DB.OWN.T into db$own.T). The database of a schema: '' for this
-- one.
create function dbo.db_of(nsp text) returns text language sql immutable as
  $$ select case when position('$' in nsp) > 0 then split_part(nsp, '$', 1) else '' end $$;

-- OWN.T, or DB.OWN.T of another database.
create function dbo.object_id(name text) returns int language sql stable as
  $$ select case when array_length(string_to_array(name, '.'), 1) = 3
                      and lower(split_part(name, '.', 1)) <> current_database()
                 then to_regclass(split_part(name, '.', 1) || '$' || split_part(name, '.', 2) || '.'
                                  || split_part(name, '.', 3))::oid::int
                 else to_regclass(name)::oid::int end $$;

-- The catalog views of database `db` ('' this one) in schema `sch`:
-- columns and indexes of that database's tables only. SQL Server's names
-- are upper case; index status bit 2 is unique; keycnt counts the row
-- locator as SQL Server's does (key columns + 1).
create function dbo.tmr_catalog(sch text, db text) returns void language plpgsql as $f$
begin
  execute format($v$
    create view %I.syscolumns as
      select a.attrelid::int as id, upper(a.attname::text) as name, a.atttypid::int as xtype,
             case when a.atttypmod > 4 and t.typname in ('varchar', 'bpchar') then a.atttypmod - 4
                  else a.attlen::int end as length,
             case when t.typname = 'numeric' and a.atttypmod > 4 then ((a.atttypmod - 4) >> 16) & 65535
                  else 0 end as xprec,
             case when t.typname = 'numeric' and a.atttypmod > 4 then (a.atttypmod - 4) & 65535
                  else 0 end as xscale,
             a.attnum::int as colid
        from pg_attribute a join pg_type t on t.oid = a.atttypid
             join pg_class r on r.oid = a.attrelid join pg_namespace n on n.oid = r.relnamespace
       where a.attnum > 0 and not a.attisdropped and dbo.db_of(n.nspname) = %L
       order by a.attrelid, a.attnum$v$, sch, db);
  execute format($v$
    create view %I.sysindexes as
      select i.indrelid::int as id, i.indexrelid::int as indid, upper(c.relname::text) as name,
             case when i.indisunique then 2 else 0 end as status, i.indnkeyatts + 1 as keycnt
        from pg_index i join pg_class c on c.oid = i.indexrelid join pg_namespace n on n.oid = c.relnamespace
       where dbo.db_of(n.nspname) = %L
       order by i.indrelid, c.relname$v$, sch, db);
  execute format('grant select on %I.syscolumns, %I.sysindexes to public', sch, sch);
end $f$;
select dbo.tmr_catalog('dbo', '');

-- The server's type list of older servers (master.dbo.spt_datatype_info).
create schema "master$dbo";
grant usage on schema "master$dbo" to public;
create table "master$dbo".spt_datatype_info (ODBCVer int, TYPE_NAME varchar(30), data_precision int,
                                             numeric_scale int);
insert into "master$dbo".spt_datatype_info values
  (2, 'real', 7, null), (2, 'float', 15, null), (2, 'datetime', 23, 3),
  (3, 'real', 24, null), (3, 'datetime', 16, 0),
  (2, 'image', 2147483647, null), (2, 'ntext', 1073741823, null);
grant select on "master$dbo".spt_datatype_info to public;

create function dbo.OdbcPrec(xtype int, length int, xprec int) returns int language sql immutable as
  $$ select case when xprec > 0 then xprec else length end $$;
create function dbo.OdbcScale(xtype int, xscale int) returns int language sql immutable as
  $$ select xscale $$;
create function dbo.convert_smallint(v int) returns smallint language sql immutable as
  $$ select v::smallint $$;

create function dbo.index_col(tab text, indid int, nocol int) returns text language sql stable as
  $$ select upper(a.attname::text)
       from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[nocol - 1]
      where i.indexrelid = indid $$;
