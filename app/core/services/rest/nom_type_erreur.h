#pragma once

#include <exception>

#include <QString>

// Readable class name of an exception, for the debug log and the fallback messages.
QString nomTypeErreur(std::exception_ptr erreur);
