// kova_mkdb OUT.mdb SCRIPT.sql [SCRIPT.sql ...]
// Creates a fresh SQLite database from SQL scripts. Line breaks in the cheat
// texts are stored as CR LF, the form the programs use everywhere.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Runs a whole batch of SQL statements; on failure it prints the label and SQLite's message, frees
// that message, and returns false so the caller stops.
static bool exec(sqlite3 *db, const std::string &sql, const char *what)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "kova_mkdb: %s: %s\n", what, error ? error : "error");
        sqlite3_free(error);
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: kova_mkdb OUT.mdb SCRIPT.sql [SCRIPT.sql ...]\n");
        // Exits with 2 for wrong usage and 1 for any other failure.
        return 2;
    }
    const std::string out = argv[1];
    // The database is built under OUT.tmp and renamed only on success, so a failed run never
    // leaves a half-built OUT.
    const std::string tmp = out + ".tmp";
    // A leftover temporary file is removed so sqlite3_open creates an empty database instead of
    // adding to an old one.
    std::remove(tmp.c_str());
    sqlite3 *db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "kova_mkdb: cannot create %s\n", tmp.c_str());
        return 1;
    }
    bool ok = true;
    for (int i = 2; ok && i < argc; ++i) {
        // Binary mode keeps the bytes as they are; line breaks are normalised afterwards in SQL.
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "kova_mkdb: cannot read %s\n", argv[i]);
            ok = false;
            break;
        }
        std::stringstream text;
        text << in.rdbuf();
        ok = exec(db, text.str(), argv[i]);
    }
    if (ok) {
        // Strips every CR, then turns each LF into CR LF, so "a\r\nb" and "a\nb" both end as
        // "a\r\nb"; NULL columns stay NULL. The scripts must create codeitems with these columns,
        // or this step fails and nothing is written.
        ok = exec(db,
                  "UPDATE codeitems SET "
                  "Code = replace(replace(Code, char(13), ''), char(10), char(13) || char(10)), "
                  "Notes = replace(replace(Notes, char(13), ''), char(10), char(13) || char(10)), "
                  "Example = replace(replace(Example, char(13), ''), char(10), char(13) || char(10));",
                  "line breaks") &&
             exec(db, "VACUUM;", "vacuum");
    }
    // The database is closed before the rename so the file on disk is complete.
    sqlite3_close(db);
    if (!ok) {
        std::remove(tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "kova_mkdb: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
