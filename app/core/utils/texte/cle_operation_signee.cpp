#include "app/core/utils/texte/cle_operation_signee.h"

#include "platform/system/uuid.h"

CleOperationSignee::CleOperationSignee(std::function<QString()> generer)
    : m_generer(generer ? std::move(generer) : std::function<QString()>(uuidV4))
{
}

QString CleOperationSignee::pour(const QString& signature)
{
    if (!m_cle || m_signature != signature) {
        m_cle = m_generer();
        m_signature = signature;
    }
    return *m_cle;
}

void CleOperationSignee::oublier()
{
    m_cle.reset();
    m_signature.reset();
}
