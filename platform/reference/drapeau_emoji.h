#pragma once

#include <QString>

// The flag emoji of a two-letter ISO code: its two regional-indicator symbols.
QString drapeauEmoji(QStringView codeIso);
