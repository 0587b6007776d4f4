#pragma once

#include <string>

#include <QString>

// UTF-8 std::string ⇄ QString, for the JSON library's strings.
inline std::string versStd(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

inline QString depuisStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
