#pragma once

#include <functional>
#include <optional>

#include <QString>

// The operation key of a credit operation and the signature of the inputs it was made for: the same
// signature gets the same key again (a retry after a failure), another signature a new key; forgotten
// after a success.
class CleOperationSignee final
{
public:
    // generer draws a new key (a version 4 UUID by default).
    explicit CleOperationSignee(std::function<QString()> generer = {});

    // The kept key when it was made for this signature, else a new one kept with it.
    QString pour(const QString& signature);
    void oublier();

private:
    std::function<QString()> m_generer;
    std::optional<QString> m_cle;
    std::optional<QString> m_signature;
};
