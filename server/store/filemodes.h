#pragma once
// Files that hold secrets (the store with its WAL, the server's log) belong to their owner
// alone, whatever the umask: files 0600, the folders made for them 0700.
#include <QString>

namespace sup::store {

// Creates the missing folders of path with mode 0700. Raises DbError when one cannot be made.
void makeOwnerOnlyFolders(const QString &dir);
// Creates the file (empty) with mode 0600 when it does not exist and its folder does; an
// existing file keeps its mode, and a missing folder is left for the opener to refuse.
// Raises DbError.
void createOwnerOnlyFile(const QString &path);
// Opens the file for appending, created 0600 with its missing folders 0700; a file that exists
// is made 0600 too (it is this program's own log). Gives the descriptor; raises DbError.
int openOwnerOnlyLog(const QString &path);

} // namespace sup::store
