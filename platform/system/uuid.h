#pragma once

#include <QString>

// A random version-4 UUID in its standard text form (36 characters, lower case, no braces).
QString uuidV4();
