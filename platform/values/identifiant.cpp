/*
 * Draws twenty characters independently from the system's random source; the bound of 62 leaves
 * out the alphabet's terminating null.
 */
#include "platform/values/identifiant.h"

#include <QRandomGenerator>

QString genererIdDocument()
{
    static constexpr char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int taille = 62;
    QString id;
    id.reserve(20);
    auto* generateur = QRandomGenerator::system();
    for (int i = 0; i < 20; ++i)
        id.append(QChar(alphabet[generateur->bounded(taille)]));
    return id;
}
