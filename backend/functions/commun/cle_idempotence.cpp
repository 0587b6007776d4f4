/*
 * Recognises a repeated operation by comparing the text form of its arguments with the one stored
 * the first time. A function calls reponseEnregistree before doing its work and, when it gets
 * none, enregistrer with the same function name, key and arguments, so that both reach the same
 * document. documentDejaCree makes the same comparison on a document that the function creates
 * itself.
 */
#include "backend/functions/commun/cle_idempotence.h"

#include <QCryptographicHash>

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/commun/erreur_fonction.h"
#include "platform/values/json_texte.h"

namespace
{

const QString champArguments = QStringLiteral("arguments");
const QString champReponse = QStringLiteral("reponse");

// The line breaks keep the parts apart: uid "u1" with key "k" and uid "u" with key "1k" give
// different sources. Hashing turns a key of any length or characters into 64 hexadecimal digits,
// which fit in one path segment.
QString chemin(ContexteFonction& contexte, const QString& fonction, const QString& cle)
{
    const QString uid = contexte.appelant() ? contexte.appelant()->uid : QString();
    const QByteArray source = (fonction + QLatin1Char('\n') + uid + QLatin1Char('\n') + cle).toUtf8();
    return QStringLiteral("operations_idempotence/") +
           QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex());
}

[[noreturn]] void dejaServi()
{
    throw ErreurFonction(
        CodeStatut::DejaExistant,
        QStringLiteral("Cet identifiant d'opération a déjà servi pour une autre opération."));
}

} // namespace

namespace CleIdempotence
{

QString empreinteArguments(const Valeur& arguments)
{
    return QString::fromUtf8(versJsonTexte(arguments));
}

std::optional<Valeur> reponseEnregistree(ContexteFonction& contexte,
                                         const QString& fonction,
                                         const QString& cle,
                                         const Valeur& arguments)
{
    const auto document = contexte.lire(chemin(contexte, fonction, cle));
    if (!document)
        return std::nullopt;
    // The key alone is not enough: answering other arguments with the recorded result would hide
    // that the new operation was never carried out.
    if (document->champs.valeur(champArguments) != Valeur(empreinteArguments(arguments)))
        dejaServi();
    return document->champs.valeur(champReponse);
}

void enregistrer(ContexteFonction& contexte,
                 const QString& fonction,
                 const QString& cle,
                 const Valeur& arguments,
                 const Valeur& reponse)
{
    Ecriture e;
    e.chemin = chemin(contexte, fonction, cle);
    e.champs.inserer(champArguments, Valeur(empreinteArguments(arguments)));
    e.champs.inserer(champReponse, reponse);
    // An answer already recorded is not overwritten: the commit requires that the document does
    // not exist yet.
    e.precondition.genre = Precondition::Genre::NExistePas;
    contexte.ecrire(std::move(e));
}

bool documentDejaCree(const std::optional<DocumentStocke>& document,
                      const QString& champEmpreinte,
                      const Valeur& arguments)
{
    if (!document)
        return false;
    if (document->champs.valeur(champEmpreinte) != Valeur(empreinteArguments(arguments)))
        dejaServi();
    return true;
}

} // namespace CleIdempotence
