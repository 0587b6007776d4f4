/*
 * Stores the code, details and network flag; the message goes to the base class.
 */
#include "platform/cloud/erreur_cloud.h"

#include <utility>

ErreurCloud::ErreurCloud(QString code, QString message, Valeur details, bool echecReseau)
    : Erreur(std::move(message))
    , m_code(std::move(code))
    , m_details(std::move(details))
    , m_echecReseau(echecReseau)
{
}
