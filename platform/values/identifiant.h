#pragma once

#include <QString>

// A document id: 20 characters drawn from A-Z, a-z and 0-9.
QString genererIdDocument();
