-- The template cheat database: the item tree and bookmarks, no rows.
-- The attached-files and version tables are added by the program when it
-- first opens a database.
PRAGMA page_size = 4096;
CREATE TABLE codeitems (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ParentID INTEGER NOT NULL DEFAULT 0,
  Description TEXT,
  Code TEXT,
  Notes TEXT,
  Example TEXT
);
CREATE INDEX codeitems_parent ON codeitems (ParentID);
CREATE TABLE bookmarks (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CodeID INTEGER NOT NULL DEFAULT 0,
  Description TEXT
);
CREATE INDEX bookmarks_code ON bookmarks (CodeID);
