#pragma once
// What the player store's opening and its look at a file it did not write
// share about the files on disk: the store's folder, the SQLite header, the
// tables a development server's store holds, the process holding its lock
// (PlayerStoreFiles.cpp).
#include <string>

namespace devserver {

// The folders of `folder` that are missing made, each 0700: the store's
// folder holds the players' secrets. False with `why` when one cannot be.
bool makeStoreFolder(const std::string& folder, std::string& why);
// The folder of the file at `path`.
std::string storeFolderOf(const std::string& path);
// What is wrong with the SQLite file header, the first 100 bytes of
// `header` (a file at least that long), as SQLite itself reads it: empty
// when it is well formed. `logBeside`: a write-ahead log with frames lies
// beside the file, which only a file whose header says it keeps one has.
std::string storeHeaderFault(const unsigned char* header, bool logBeside);
// Whether the file at `path`, or its write-ahead log, holds a development
// server store's tables.
bool storeTablesBeside(const std::string& path);
// The process that holds the lock on the file open at `fd`, as the kernel
// lists it ("process 1234 (devserver)"); empty when it lists none.
std::string storeHolder(int fd);

}  // namespace devserver
