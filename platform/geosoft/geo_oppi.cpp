/*
 * Keeps lines, channels and their values in an SQLite file, behind functions that take integer
 * handles by pointer. A context from Create_GEO holds at most one open database, the queued
 * errors, the locks and the in-memory vectors and arrays. Values go through the SetReal calls into
 * a vector or array, and the PutChan calls write that to the file for a line and a channel, which
 * must be locked first. Writes gather in a transaction that Commit_DB, a further Open_DB or
 * Destroy_GEO commits. Failures are queued on the context for iCheckError_SYS and sGetError_GEO.
 */
#include "geosoft/geo_oppi.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Written to gdb_info by CreateComp_DB and compared in full by Open_DB, so after a change to this
// text existing files are refused.
constexpr const char* kFormat = "kestrane-gdb 1";

struct Error {
    std::string module, message;
    GeoInt number;
};

struct Context {
    sqlite3* db = nullptr;
    GeoInt dbHandle = 0;
    std::deque<Error> errors;
    // Vectors and arrays live in memory only. They outlast a change of database and go with the
    // context.
    std::map<GeoInt, std::vector<double>> vectors;
    // Values lie row by row: element (r, k) is v[r * cols + k]. SetReal_VA and PutValues both rely
    // on this layout.
    struct Array {
        GeoInt rows, cols;
        std::vector<double> v;
    };
    std::map<GeoInt, Array> arrays;
    // Ids of locked symbols, lines as well as channels. It is a set, so a symbol locked twice
    // needs one unlock.
    std::set<GeoInt> locked;
    // One counter serves vectors and arrays, so a vector's handle passed where an array is wanted
    // finds nothing and is reported. It starts at 1 because 0 is the failure answer.
    GeoInt next = 1;
};

std::map<GeoInt, std::unique_ptr<Context>>& Contexts() {
    static std::map<GeoInt, std::unique_ptr<Context>> contexts;
    return contexts;
}
// Numbers are not handed out again, so a handle kept after Destroy_GEO finds no context.
GeoInt gNextContext = 1;
// Counted across contexts and openings: the second file a context opens gets another handle than
// the first, and Open refuses the old one.
GeoInt gNextDb = 1;

// The pointer is borrowed from the map and ends with Destroy_GEO. A null or unknown handle gives
// null, which callers must test for.
Context* Find(const GeoInt* ctx) {
    if (!ctx)
        return nullptr;
    auto it = Contexts().find(*ctx);
    return it == Contexts().end() ? nullptr : it->second.get();
}

// Appends, so errors are read oldest first. With a null context there is no queue to hold the
// message, and it is dropped; iCheckError_SYS answers 1 for such a handle instead.
void Fail(Context* c, const char* module, const std::string& message, GeoInt number = 1) {
    if (c)
        c->errors.push_back({module, message, number});
}

// The context and its open database, or null with an error queued.
Context* Open(const GeoInt* ctx, const GeoInt* db, const char* module) {
    Context* c = Find(ctx);
    if (!c)
        return nullptr;
    if (!db || !c->db || *db != c->dbHandle) {
        Fail(c, module, "Invalid database handle");
        return nullptr;
    }
    return c;
}

// Runs SQL that has no bound values, one statement or several separated by semicolons, and stops
// at the first that fails. SQLite allocates the message, so it is freed here once Fail has copied
// it into the queue.
bool Exec(Context* c, const char* module, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(c->db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Fail(c, module, err ? err : "SQL error");
        sqlite3_free(err);
        return false;
    }
    return true;
}

// A prepared statement, finalised on leaving the scope. A statement that
// did not prepare, or a value that did not bind, makes Step answer the
// error, so no statement runs with a value missing.
class Stmt {
public:
    Stmt(Context* c, const char* sql) : c_(c) {
        status_ = sqlite3_prepare_v2(c->db, sql, -1, &s_, nullptr);
        if (status_ != SQLITE_OK) {
            sqlite3_finalize(s_);
            s_ = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    bool ok() const { return s_ != nullptr; }
    Stmt& Int(int i, std::int64_t v) { return Bound(s_ ? sqlite3_bind_int64(s_, i, v) : SQLITE_MISUSE); }
    Stmt& Real(int i, double v) { return Bound(s_ ? sqlite3_bind_double(s_, i, v) : SQLITE_MISUSE); }
    // SQLITE_TRANSIENT makes SQLite take its own copy at once, so v may be a temporary that is
    // gone before Step runs.
    Stmt& Text(int i, const std::string& v) {
        return Bound(s_ ? sqlite3_bind_text(s_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT)
                        : SQLITE_MISUSE);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() {
        if (!s_ || status_ != SQLITE_OK)
            return status_ != SQLITE_OK ? status_ : SQLITE_ERROR;
        return sqlite3_step(s_);
    }
    // Ready for the next values; false when the last step failed.
    bool Reset() {
        if (!s_)
            return false;
        const int r = sqlite3_reset(s_);
        // sqlite3_reset keeps the old bindings. Clearing them makes a value left out of the next
        // row NULL instead of the previous row's value.
        sqlite3_clear_bindings(s_);
        return r == SQLITE_OK;
    }
    // Meaningful only after Step gave SQLITE_ROW. Columns count from 0, while bound values count
    // from 1.
    std::int64_t Column(int i) { return sqlite3_column_int64(s_, i); }
    std::string TextColumn(int i) {
        const unsigned char* t = sqlite3_column_text(s_, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    // The message of the last failure of this statement's database.
    std::string Message() const { return c_->db ? sqlite3_errmsg(c_->db) : "SQL error"; }

private:
    // Keeps the first failure, so a chain of Int, Real and Text needs no test between the calls.
    // Reset leaves status_ alone, so after a failed bind the statement stays refused.
    Stmt& Bound(int r) {
        if (status_ == SQLITE_OK && r != SQLITE_OK)
            status_ = r;
        return *this;
    }

    Context* c_;
    sqlite3_stmt* s_ = nullptr;
    int status_ = SQLITE_OK;
};

// Lines are kept under "L" + their number.
std::string SymbolName(const char* name, GeoInt type) {
    std::string n = name ? name : "";
    // Type 1 is a line. "100" becomes "L100", "L100" stays, and a channel "X" stays "X". Creating
    // and looking up both pass through here, so either spelling reaches the same line.
    if (type == 1 && (n.empty() || n[0] != 'L'))
        n = "L" + n;
    return n;
}

// The first column of the one row a query answers: 0 when it answers none,
// and 0 with the failure queued when it fails.
GeoInt QueryId(Stmt& s, Context* c, const char* module) {
    // Since 0 can mean no row or a failure, callers that must tell the two apart compare the
    // length of the error queue before and after.
    const int r = s.Step();
    if (r == SQLITE_ROW)
        return static_cast<GeoInt>(s.Column(0));
    if (r != SQLITE_DONE)
        Fail(c, module, s.Message());
    return 0;
}

GeoInt SymbolId(Context* c, const std::string& name, GeoInt type, const char* module) {
    Stmt s(c, "SELECT id FROM symbols WHERE name = ?1 AND type = ?2");
    s.Text(1, name).Int(2, type);
    return QueryId(s, c, module);
}

// The type of a symbol, 0 when there is none of that handle.
GeoInt SymbolType(Context* c, GeoInt id, const char* module) {
    Stmt s(c, "SELECT type FROM symbols WHERE id = ?1");
    s.Int(1, id);
    return QueryId(s, c, module);
}

// Creates a symbol and answers its id, or 0 with an error queued. Names are unique within a type,
// and a repeated name is treated by type: an existing channel's id is handed back with its stored
// category and array size unchanged, while an existing line is an error.
GeoInt MakeSymbol(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type, const GeoInt* category,
                  GeoInt arraySize, const char* module) {
    Context* c = Open(ctx, db, module);
    if (!c)
        return 0;
    if (!type || !category || (*type != 1 && *type != 2) || !name || !*name) {
        Fail(c, module, "Invalid symbol");
        return 0;
    }
    const std::string n = SymbolName(name, *type);
    // SymbolId answers 0 for a free name and for a failed query alike. If the queue has grown past
    // this length further down, the query failed and nothing is inserted.
    const std::size_t pending = c->errors.size();
    if (GeoInt id = SymbolId(c, n, *type, module)) {
        if (*type == 2)
            return id;
        Fail(c, module, "Line " + n + " exists");
        return 0;
    }
    Stmt s(c, "INSERT INTO symbols(name, type, category, array_size) VALUES(?1, ?2, ?3, ?4)");
    s.Text(1, n).Int(2, *type).Int(3, *category).Int(4, arraySize);
    if (c->errors.size() != pending)
        return 0;
    if (s.Step() != SQLITE_DONE) {
        Fail(c, module, s.Message());
        return 0;
    }
    // The id column is an INTEGER PRIMARY KEY, which SQLite uses as the rowid, so this is the new
    // symbol's id.
    return static_cast<GeoInt>(sqlite3_last_insert_rowid(c->db));
}

// Checks the handles before a write: the line must be of type 1, the channel of type 2, and the
// channel locked. Swapped handles fail the type test. No lock is asked of the line.
bool Writable(Context* c, GeoInt line, GeoInt channel, const char* module) {
    const std::size_t pending = c->errors.size();
    if (SymbolType(c, line, module) != 1 || SymbolType(c, channel, module) != 2) {
        // The general message is added only when the lookups queued none, so a failed query is not
        // reported twice.
        if (c->errors.size() == pending)
            Fail(c, module, "Invalid line or channel handle");
        return false;
    }
    if (!c->locked.count(channel)) {
        Fail(c, module, "The channel is not locked");
        return false;
    }
    return true;
}

// Replaces whatever is stored for the line and channel by rows * cols values. The delete must come
// first: the primary key (line, channel, row, col) would reject a second value in the same place,
// and a shorter set would leave old rows behind. Writing 5 rows over 8 leaves 5, and writing none
// leaves the pair empty.
bool PutValues(Context* c, GeoInt line, GeoInt channel, const double* v, GeoInt rows, GeoInt cols, const char* module) {
    Stmt del(c, "DELETE FROM line_values WHERE line = ?1 AND channel = ?2");
    del.Int(1, line).Int(2, channel);
    if (del.Step() != SQLITE_DONE) {
        Fail(c, module, del.Message());
        return false;
    }
    Stmt ins(c, "INSERT INTO line_values(line, channel, row, col, value) VALUES(?1, ?2, ?3, ?4, ?5)");
    for (GeoInt r = 0; r < rows; ++r)
        for (GeoInt k = 0; k < cols; ++k) {
            // With 3 columns, row 2 and column 1 take v[7]. Line and channel are bound again for
            // each value because Reset clears them.
            ins.Int(1, line).Int(2, channel).Int(3, r).Int(4, k).Real(5, v[static_cast<std::size_t>(r) * cols + k]);
            if (ins.Step() != SQLITE_DONE || !ins.Reset()) {
                Fail(c, module, ins.Message());
                return false;
            }
        }
    return true;
}

// Commits the open transaction; one that fails is rolled back (unless the
// database already did so), so the file keeps what it held before.
bool Commit(Context* c, const char* module) {
    // SQLite is in autocommit mode exactly when no transaction is open.
    if (sqlite3_get_autocommit(c->db))
        return true;   // nothing open
    if (Exec(c, module, "COMMIT"))
        return true;
    if (!sqlite3_get_autocommit(c->db))
        Exec(c, module, "ROLLBACK");
    return false;
}

// Commits (when a transaction is open) and closes the database; false,
// with the failure queued, when either fails.
bool CloseDb(Context* c, const char* module) {
    // Nothing to close counts as success, which lets a context's first Open_DB go ahead.
    if (!c->db)
        return true;
    bool ok = Commit(c, module);
    if (sqlite3_close(c->db) != SQLITE_OK) {
        Fail(c, module, sqlite3_errmsg(c->db));
        // Statements are all finalised by now; closing once they are is
        // left to SQLite.
        sqlite3_close_v2(c->db);
        ok = false;
    }
    // Cleared after a failure too, so the context has no open database from here on and Open
    // refuses the old handle.
    c->db = nullptr;
    c->dbHandle = 0;
    return ok;
}

} // namespace

GeoInt Create_GEO(const char*, const char*, const GeoInt*, const GeoInt*) {
    const GeoInt id = gNextContext++;
    Contexts()[id] = std::make_unique<Context>();
    return id;
}

void Destroy_GEO(const GeoInt* ctx) {
    Context* c = Find(ctx);
    if (!c)
        return;
    // Must come before the erase: the context holds a bare sqlite3 pointer and no destructor
    // closes it. Errors queued here vanish with the context, so a caller who needs to know that
    // the data was stored calls Commit_DB first.
    CloseDb(c, "Destroy_GEO");
    Contexts().erase(*ctx);
}

// Answers how many errors are waiting and leaves them queued; sGetError_GEO takes them off.
GeoInt iCheckError_SYS(const GeoInt* ctx) {
    Context* c = Find(ctx);
    if (!c)
        return 1;   // a context that is not there is an error itself
    return static_cast<GeoInt>(c->errors.size());
}

// Takes the oldest error off the queue and answers 1, or answers 0 when none is waiting, so a
// caller can loop until 0. A null output pointer skips that part, but the error is used up all the
// same.
GeoInt sGetError_GEO(const GeoInt* ctx, char* module, const GeoInt* moduleSize, char* message, const GeoInt* messageSize,
                     GeoInt* number) {
    Context* c = Find(ctx);
    if (!c || c->errors.empty())
        return 0;
    const Error e = c->errors.front();
    c->errors.pop_front();
    auto copy = [](char* to, const GeoInt* size, const std::string& from) {
        if (!to || !size || *size <= 0)
            return;
        // One byte is kept for the terminator: with a size of 5, "Invalid" arrives as "Inva".
        const std::size_t n = std::min<std::size_t>(from.size(), static_cast<std::size_t>(*size - 1));
        std::memcpy(to, from.data(), n);
        to[n] = '\0';
    };
    copy(module, moduleSize, e.module);
    copy(message, messageSize, e.message);
    if (number)
        *number = e.number;
    return 1;
}

void CreateComp_DB(const GeoInt* ctx, const char* file, const GeoInt* lines, const GeoInt* channels, const GeoInt* blobs,
                   const GeoInt* users, const GeoInt* eraseBlocks, const char*, const char*, const GeoInt* pageSize,
                   const GeoInt* compression) {
    Context* c = Find(ctx);
    if (!c)
        return;
    if (!file || !*file) {
        Fail(c, "CreateComp_DB", "No database file name");
        return;
    }
    // A file of that name is replaced.
    std::error_code ec;
    // Given an error_code, remove does not throw, and a file that was not there is no error.
    std::filesystem::remove(file, ec);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    // A temporary context lets Exec and Stmt work on the new file while c keeps the database it
    // may have open. Its errors are copied to c below. The new file is closed again at the end, so
    // it takes an Open_DB to work with it.
    Context tmp;
    tmp.db = db;
    ok = ok && Exec(&tmp, "CreateComp_DB",
                    "CREATE TABLE gdb_info(key TEXT PRIMARY KEY, value TEXT);"
                    "CREATE TABLE symbols(id INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER NOT NULL,"
                    " category INTEGER, array_size INTEGER, UNIQUE(name, type));"
                    "CREATE TABLE line_values(line INTEGER, channel INTEGER, row INTEGER, col INTEGER, value REAL,"
                    " PRIMARY KEY(line, channel, row, col)) WITHOUT ROWID;");
    if (ok) {
        // The end of this block finalises s, which has to happen before the close below:
        // sqlite3_close refuses while a statement is still there.
        Stmt s(&tmp, "INSERT INTO gdb_info(key, value) VALUES(?1, ?2)");
        const std::pair<const char*, std::string> info[] = {
            {"format", kFormat},
            {"lines", std::to_string(lines ? *lines : 0)},
            {"channels", std::to_string(channels ? *channels : 0)},
            {"blobs", std::to_string(blobs ? *blobs : 0)},
            {"users", std::to_string(users ? *users : 0)},
            {"erase_blocks", std::to_string(eraseBlocks ? *eraseBlocks : 0)},
            {"page_size", std::to_string(pageSize ? *pageSize : 0)},
            {"compression", std::to_string(compression ? *compression : 0)},
        };
        for (const auto& [k, v] : info) {
            s.Text(1, k).Text(2, v);
            ok = ok && s.Step() == SQLITE_DONE;
            // Reset stands on the left so that it runs after a failed step as well.
            ok = s.Reset() && ok;
        }
    }
    for (const Error& e : tmp.errors)
        c->errors.push_back(e);
    // The close stands on the left so that it runs after a failure too; otherwise the file would
    // still be open when it is removed below.
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    if (!ok) {
        Fail(c, "CreateComp_DB", std::string("Cannot create ") + file);
        // No half-made database is left under the name.
        std::filesystem::remove(file, ec);
        std::filesystem::remove(std::string(file) + "-journal", ec);
    }
}

GeoInt Open_DB(const GeoInt* ctx, const char* file, const char*, const char*) {
    Context* c = Find(ctx);
    if (!c)
        return 0;
    // The earlier database is committed and closed first. If that fails it is closed nevertheless,
    // the new file is not opened, and the caller finds the reason in the queue.
    if (!CloseDb(c, "Open_DB"))
        return 0;
    if (!file || sqlite3_open_v2(file, &c->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Fail(c, "Open_DB", std::string("Cannot open ") + (file ? file : ""));
        sqlite3_close(c->db);
        c->db = nullptr;
        return 0;
    }
    // Only a database of this format is opened.
    Stmt s(c, "SELECT value FROM gdb_info WHERE key = 'format'");
    // A file SQLite cannot read fails the step like one of another format.
    const bool ours = s.Step() == SQLITE_ROW && s.TextColumn(0) == kFormat;
    if (!ours) {
        Fail(c, "Open_DB", std::string(file) + " is not a Geosoft database");
        sqlite3_close(c->db);
        c->db = nullptr;
        return 0;
    }
    // From here on writes belong to one transaction. Without it SQLite would commit each statement
    // by itself, and PutValues runs one insert for each value.
    if (!Exec(c, "Open_DB", "BEGIN"))
        return 0;
    c->dbHandle = gNextDb++;
    return c->dbHandle;
}

void Commit_DB(const GeoInt* ctx, const GeoInt* db) {
    Context* c = Open(ctx, db, "Commit_DB");
    // COMMIT ends the transaction, so the next one begins at once. The database handle stays
    // valid.
    if (c && Commit(c, "Commit_DB"))
        Exec(c, "Commit_DB", "BEGIN");
}

GeoInt CreateSymb_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type, const GeoInt*,
                     const GeoInt* category) {
    return MakeSymbol(ctx, db, name, type, category, 1, "CreateSymb_DB");
}

GeoInt CreateSymbEx_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type, const GeoInt*,
                       const GeoInt* category, const GeoInt* arraySize) {
    // A missing size counts as 1, as in CreateSymb_DB. The size is only stored with the symbol:
    // PutChanVA_DB takes its column count from the array.
    return MakeSymbol(ctx, db, name, type, category, arraySize ? *arraySize : 1, "CreateSymbEx_DB");
}

GeoInt iExistSymb_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type) {
    Context* c = Open(ctx, db, "iExistSymb_DB");
    if (!c || !type)
        return 0;
    return SymbolId(c, SymbolName(name, *type), *type, "iExistSymb_DB") != 0;
}

GeoInt FindSymb_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type) {
    Context* c = Open(ctx, db, "FindSymb_DB");
    if (!c || !type)
        return 0;
    return SymbolId(c, SymbolName(name, *type), *type, "FindSymb_DB");
}

void DeleteSymb_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* symbol) {
    Context* c = Open(ctx, db, "DeleteSymb_DB");
    if (!c)
        return;
    const std::size_t pending = c->errors.size();
    if (!symbol || SymbolType(c, *symbol, "DeleteSymb_DB") == 0) {
        if (c->errors.size() == pending)
            Fail(c, "DeleteSymb_DB", "Invalid symbol handle");
        return;
    }
    // The handle may be a line's or a channel's, so the one bound value is compared with both
    // columns. Both kinds take their ids from the same table, so no other symbol's values match.
    Stmt v(c, "DELETE FROM line_values WHERE line = ?1 OR channel = ?1");
    v.Int(1, *symbol);
    if (v.Step() != SQLITE_DONE) {
        Fail(c, "DeleteSymb_DB", v.Message());
        return;
    }
    Stmt s(c, "DELETE FROM symbols WHERE id = ?1");
    s.Int(1, *symbol);
    if (s.Step() != SQLITE_DONE)
        Fail(c, "DeleteSymb_DB", s.Message());
    // SQLite may give the id of a deleted last row to the next symbol, which would then start out
    // locked if the entry stayed.
    c->locked.erase(*symbol);
}

void LockSymb_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* symbol, const GeoInt*, const GeoInt*) {
    Context* c = Open(ctx, db, "LockSymb_DB");
    if (!c)
        return;
    const std::size_t pending = c->errors.size();
    if (!symbol || SymbolType(c, *symbol, "LockSymb_DB") == 0) {
        if (c->errors.size() == pending)
            Fail(c, "LockSymb_DB", "Invalid symbol handle");
        return;
    }
    c->locked.insert(*symbol);
}

void UnLockSymb_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* symbol) {
    Context* c = Open(ctx, db, "UnLockSymb_DB");
    if (!c)
        return;
    if (!symbol || !c->locked.erase(*symbol))
        Fail(c, "UnLockSymb_DB", "The symbol is not locked");
}

GeoInt FirstSelLine_DB(const GeoInt* ctx, const GeoInt* db) {
    Context* c = Open(ctx, db, "FirstSelLine_DB");
    if (!c)
        return 0;
    // Lines are walked in the order of their ids. 0 means there is no line, or that the query
    // failed and queued an error.
    Stmt s(c, "SELECT id FROM symbols WHERE type = 1 ORDER BY id LIMIT 1");
    return QueryId(s, c, "FirstSelLine_DB");
}

GeoInt NextSelLine_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* previous) {
    Context* c = Open(ctx, db, "NextSelLine_DB");
    if (!c || !previous)
        return 0;
    Stmt s(c, "SELECT id FROM symbols WHERE type = 1 AND id > ?1 ORDER BY id LIMIT 1");
    s.Int(1, *previous);
    return QueryId(s, c, "NextSelLine_DB");
}

GeoInt Create_VV(const GeoInt* ctx, const GeoInt*, const GeoInt* length) {
    Context* c = Find(ctx);
    if (!c)
        return 0;
    // The limit is 67108864 values, 512 MiB of doubles. A length of 0 is allowed.
    if (!length || *length < 0 || *length > (1 << 26)) {
        Fail(c, "Create_VV", "Invalid length");
        return 0;
    }
    const GeoInt id = c->next++;
    c->vectors[id].assign(static_cast<std::size_t>(*length), 0.0);
    return id;
}

GeoInt Create_VA(const GeoInt* ctx, const GeoInt*, const GeoInt* rows, const GeoInt* columns) {
    Context* c = Find(ctx);
    if (!c)
        return 0;
    // The product is formed in 64 bits, so large factors cannot wrap round and pass: 10000 by
    // 10000 is 100000000, above the limit of 67108864, and is refused.
    if (!rows || !columns || *rows < 0 || *columns < 0 ||
        static_cast<std::int64_t>(*rows) * *columns > (static_cast<std::int64_t>(1) << 26)) {
        Fail(c, "Create_VA", "Invalid size");
        return 0;
    }
    const GeoInt id = c->next++;
    c->arrays[id] = {*rows, *columns, std::vector<double>(static_cast<std::size_t>(*rows) * *columns, 0.0)};
    return id;
}

void SetReal_VV(const GeoInt* ctx, const GeoInt* vv, const GeoInt* index, const double* value) {
    Context* c = Find(ctx);
    if (!c)
        return;
    auto it = vv ? c->vectors.find(*vv) : c->vectors.end();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (it == c->vectors.end() || !index || !value || *index < 0 ||
        static_cast<std::size_t>(*index) >= it->second.size()) {
        Fail(c, "SetReal_VV", "Invalid vector or index");
        return;
    }
    it->second[static_cast<std::size_t>(*index)] = *value;
}

void SetReal_VA(const GeoInt* ctx, const GeoInt* va, const GeoInt* row, const GeoInt* column, const double* value) {
    Context* c = Find(ctx);
    if (!c)
        return;
    auto it = va ? c->arrays.find(*va) : c->arrays.end();
    // Row and column are tested one by one, as a column too large could still fall inside v: in an
    // array of 3 columns, row 0 and column 3 would hit row 1, column 0.
    if (it == c->arrays.end() || !row || !column || !value || *row < 0 || *row >= it->second.rows || *column < 0 ||
        *column >= it->second.cols) {
        Fail(c, "SetReal_VA", "Invalid array or index");
        return;
    }
    it->second.v[static_cast<std::size_t>(*row) * it->second.cols + *column] = *value;
}

void Destroy_VV(const GeoInt* ctx, const GeoInt* vv) {
    Context* c = Find(ctx);
    if (c && (!vv || !c->vectors.erase(*vv)))
        Fail(c, "Destroy_VV", "Invalid vector");
}

void Destroy_VA(const GeoInt* ctx, const GeoInt* va) {
    Context* c = Find(ctx);
    if (c && (!va || !c->arrays.erase(*va)))
        Fail(c, "Destroy_VA", "Invalid array");
}

void PutChanVV_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* line, const GeoInt* channel, const GeoInt* vv) {
    Context* c = Open(ctx, db, "PutChanVV_DB");
    if (!c || !line || !channel || !Writable(c, *line, *channel, "PutChanVV_DB"))
        return;
    auto it = vv ? c->vectors.find(*vv) : c->vectors.end();
    if (it == c->vectors.end()) {
        Fail(c, "PutChanVV_DB", "Invalid vector");
        return;
    }
    // A vector is stored as a single column: element i goes to row i, column 0. The values are
    // copied into the file, so the vector may be changed or destroyed afterwards.
    PutValues(c, *line, *channel, it->second.data(), static_cast<GeoInt>(it->second.size()), 1, "PutChanVV_DB");
}

void PutChanVA_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* line, const GeoInt* channel, const GeoInt* va) {
    Context* c = Open(ctx, db, "PutChanVA_DB");
    if (!c || !line || !channel || !Writable(c, *line, *channel, "PutChanVA_DB"))
        return;
    auto it = va ? c->arrays.find(*va) : c->arrays.end();
    if (it == c->arrays.end()) {
        Fail(c, "PutChanVA_DB", "Invalid array");
        return;
    }
    // The array keeps its shape: element (r, k) goes to row r, column k of the table.
    PutValues(c, *line, *channel, it->second.v.data(), it->second.rows, it->second.cols, "PutChanVA_DB");
}
