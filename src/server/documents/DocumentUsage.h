#pragma once

#include <QString>

#include <optional>

namespace tessaro::server {

class ServerContext;
class Database;
struct DocumentTarget;

// A document that refers to another: a child by its parent number, or a document whose lines
// were taken from the other (its source number, on the master or the lines).
struct DocumentUser
{
    int moduleNo = 0;
    qint64 orderNo = 0;
};

// The first document that refers to the given one; nullopt when none does. Modules that share
// the document's master row are part of it, not users.
std::optional<DocumentUser> findDocumentUser(ServerContext &server, Database &db, const DocumentTarget &target,
                                             qint64 orderNo);

}
