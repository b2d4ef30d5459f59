// The database library of the Geosoft export, over SQLite: a context
// (Create_GEO .. Destroy_GEO) holds one open database, the vectors and
// arrays made in it and a queue of errors. Every integer argument is
// passed by address, as the library's callers keep them in argument cells;
// handles are positive integers, 0 answers a failure.
//
// A database (one SQLite file) holds, in a transaction from Open_DB to
// Commit_DB (or to Destroy_GEO):
//   gdb_info(key TEXT PRIMARY KEY, value TEXT)  format, page size and
//       compression as asked (recorded, not applied), the creation counts
//   symbols(id INTEGER PRIMARY KEY, name TEXT, type INTEGER, category
//       INTEGER, array_size INTEGER, UNIQUE(name, type))  lines (type 1,
//       named "L" + the number) and channels (type 2), in creation order
//   line_values(line, channel, row, col, value REAL, PRIMARY KEY(line,
//       channel, row, col))  the values of a line's channels
// Outside names reach SQL only as bound parameters. No account exists:
// the user name and password that Open_DB takes are checked for nothing
// and kept nowhere.
#pragma once

#include <cstdint>

using GeoInt = std::int32_t;

// A context: 0 on failure.
GeoInt Create_GEO(const char* application, const char* version, const GeoInt* p1, const GeoInt* p2);
// Commits and closes the database and releases the context. A commit that
// fails here is rolled back and can no longer be reported: a caller that
// must know calls Commit_DB first.
void Destroy_GEO(const GeoInt* ctx);
// Non-zero while errors are pending.
GeoInt iCheckError_SYS(const GeoInt* ctx);
// Takes the oldest pending error into the buffers (cut to their sizes);
// non-zero when there was one.
GeoInt sGetError_GEO(const GeoInt* ctx, char* module, const GeoInt* moduleSize, char* message,
                     const GeoInt* messageSize, GeoInt* number);

// A new, empty database at file, replacing a file of that name.
void CreateComp_DB(const GeoInt* ctx, const char* file, const GeoInt* lines, const GeoInt* channels,
                   const GeoInt* blobs, const GeoInt* users, const GeoInt* eraseBlocks, const char* user,
                   const char* password, const GeoInt* pageSize, const GeoInt* compression);
GeoInt Open_DB(const GeoInt* ctx, const char* file, const char* user, const char* password);
// Commits what was written since Open_DB (or the last commit) and goes on
// in a new transaction. A commit that fails (a full disk) is rolled back,
// so the file holds what it held before, and the failure is queued.
void Commit_DB(const GeoInt* ctx, const GeoInt* db);

// A symbol: type 1 line (a name "1010" is kept as "L1010"), 2 channel; a
// channel name that exists answers its handle.
GeoInt CreateSymb_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type,
                     const GeoInt* ownership, const GeoInt* category);
GeoInt CreateSymbEx_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type,
                       const GeoInt* ownership, const GeoInt* category, const GeoInt* arraySize);
GeoInt iExistSymb_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type);
GeoInt FindSymb_DB(const GeoInt* ctx, const GeoInt* db, const char* name, const GeoInt* type);
// Removes a symbol; a line takes its values with it.
void DeleteSymb_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* symbol);
void LockSymb_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* symbol, const GeoInt* lockType,
                 const GeoInt* wait);
void UnLockSymb_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* symbol);
// Lines in creation order; 0 after the last.
GeoInt FirstSelLine_DB(const GeoInt* ctx, const GeoInt* db);
GeoInt NextSelLine_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* previous);

GeoInt Create_VV(const GeoInt* ctx, const GeoInt* elementType, const GeoInt* length);
GeoInt Create_VA(const GeoInt* ctx, const GeoInt* elementType, const GeoInt* rows, const GeoInt* columns);
void SetReal_VV(const GeoInt* ctx, const GeoInt* vv, const GeoInt* index, const double* value);
void SetReal_VA(const GeoInt* ctx, const GeoInt* va, const GeoInt* row, const GeoInt* column, const double* value);
void Destroy_VV(const GeoInt* ctx, const GeoInt* vv);
void Destroy_VA(const GeoInt* ctx, const GeoInt* va);
// Replace the whole channel of the line (the channel must be locked).
void PutChanVV_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* line, const GeoInt* channel, const GeoInt* vv);
void PutChanVA_DB(const GeoInt* ctx, const GeoInt* db, const GeoInt* line, const GeoInt* channel, const GeoInt* va);
