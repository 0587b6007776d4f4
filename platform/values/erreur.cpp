/*
 * Stores the message both as QString and as UTF-8 bytes, so what() can return a pointer without
 * converting.
 */
#include "platform/values/erreur.h"

#include <utility>

// m_message must stay declared before m_what, which is built from it.
Erreur::Erreur(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{
}
