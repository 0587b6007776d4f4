/*
 * Sorts a request's sender into anonymous, administrator or user from its Authorization header,
 * and gives the checks empty bodies, so that a subclass overrides those that must be able to
 * refuse.
 */
#include "backend/http/controle_acces.h"

#include "backend/http/requete_http.h"

Appelant ControleAcces::resoudre(const RequeteHttp& requete)
{
    Appelant a;
    const QByteArray autorisation = requete.entete("authorization").trimmed();
    // An absent or blank header leaves the defaults: Anonyme, with no token.
    if (autorisation.isEmpty())
        return a;
    const qsizetype blanc = autorisation.indexOf(' ');
    // "Bearer abc" gives "abc"; a value without a space is taken whole as the token.
    a.jeton = blanc > 0 ? autorisation.mid(blanc + 1).trimmed() : autorisation;
    a.genre = a.jeton == "owner" ? Appelant::Genre::Administrateur : Appelant::Genre::Utilisateur;
    return a;
}

void ControleAcces::verifierLecture(const Appelant&, const QString&, const QString&) {}

void ControleAcces::verifierRequete(const Appelant&, const QString&, const RequeteStructuree&) {}

void ControleAcces::verifierEcriture(const Appelant&,
                                     const QString&,
                                     const QString&,
                                     const std::optional<DocumentStocke>&,
                                     const std::optional<DocumentStocke>&)
{
}

void ControleAcces::verifierTransaction(const Appelant&, const QString&) {}
