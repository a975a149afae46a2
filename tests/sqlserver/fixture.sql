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

create function dbo.object_id(name text) returns int language sql stable as
  $$ select to_regclass(name)::oid::int $$;

-- Columns of a table: SQL Server's names are upper case.
create view dbo.syscolumns as
  select a.attrelid::int as id, upper(a.attname::text) as name, a.atttypid::int as xtype,
         case when a.atttypmod > 4 and t.typname in ('varchar', 'bpchar') then a.atttypmod - 4
              else a.attlen::int end as length,
         case when t.typname = 'numeric' and a.atttypmod > 4 then ((a.atttypmod - 4) >> 16) & 65535
              else 0 end as xprec,
         case when t.typname = 'numeric' and a.atttypmod > 4 then (a.atttypmod - 4) & 65535
              else 0 end as xscale,
         a.attnum::int as colid
    from pg_attribute a join pg_type t on t.oid = a.atttypid
   where a.attnum > 0 and not a.attisdropped
   order by a.attrelid, a.attnum;
grant select on dbo.syscolumns to public;

create function dbo.OdbcPrec(xtype int, length int, xprec int) returns int language sql immutable as
  $$ select case when xprec > 0 then xprec else length end $$;
create function dbo.OdbcScale(xtype int, xscale int) returns int language sql immutable as
  $$ select xscale $$;
create function dbo.convert_smallint(v int) returns smallint language sql immutable as
  $$ select v::smallint $$;

-- Indexes: status bit 2 unique; keycnt counts the row locator as SQL
-- Server's does (key columns + 1).
create view dbo.sysindexes as
  select i.indrelid::int as id, i.indexrelid::int as indid, upper(c.relname::text) as name,
         case when i.indisunique then 2 else 0 end as status, i.indnkeyatts + 1 as keycnt
    from pg_index i join pg_class c on c.oid = i.indexrelid
   order by i.indrelid, c.relname;
grant select on dbo.sysindexes to public;

create function dbo.index_col(tab text, indid int, nocol int) returns text language sql stable as
  $$ select upper(a.attname::text)
       from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[nocol - 1]
      where i.indexrelid = indid $$;
