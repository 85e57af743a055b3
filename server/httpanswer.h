#pragma once
// The head of an answer of the HTTP front (docs/protocol.md, Answers): status line, content
// type, framing and connection, written into the room in front of the body.
#include "rdm/replybody.h"

#include <string>

namespace sup::server {

const char *reasonOf(int status);

// The status line and headers; framing is the Content-Length or Transfer-Encoding header, and
// extra (each header ending in CRLF) goes after it.
// contentType empty: the protocol's JSON.
std::string headOf(int status, const std::string &framing, bool close, const std::string &extra = {},
                   const std::string &contentType = {});

// The answer as it leaves: the head written into the room in front of the body, which is not
// copied again.
rdm::ReplyBody responseBytes(int status, rdm::ReplyBody body, bool close, const std::string &extra = {},
                             const std::string &contentType = {});

} // namespace sup::server
