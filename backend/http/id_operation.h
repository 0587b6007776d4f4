#pragma once

#include <optional>

#include <QString>

struct RequeteHttp;

// The client's operation id (header X-Talvo-Id-Operation) of a commit or a function call: opaque
// text of 1 to 200 printable ASCII characters. None when the header is absent; throws
// INVALID_ARGUMENT when it is malformed.
std::optional<QString> idOperation(const RequeteHttp& requete);
