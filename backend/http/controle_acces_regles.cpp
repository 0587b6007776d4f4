/*
 * Turns a request into its caller, then puts that caller's reads, queries, writes and transaction
 * starts to the access rules, which an administrator bypasses. resoudre has to come first: the
 * Appelant it fills carries the identity that the checks pass on, null for an anonymous caller.
 * For a document or a query, a check builds its rule set through regles, whose callbacks read the
 * store when the rules ask. A check returns normally when access is granted and leaves through
 * refuser's exception otherwise.
 */
#include "backend/http/controle_acces_regles.h"

#include <utility>

#include "backend/auth/erreur_comptes.h"
#include "backend/auth/identite.h"
#include "backend/auth/service_comptes.h"
#include "backend/http/requete_http.h"
#include "backend/rules/regles_acces.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"

namespace
{

// An absent document stays distinct from one without fields: the first gives none, the second an
// empty map.
std::optional<Carte> champsDe(const std::optional<DocumentStocke>& doc)
{
    return doc ? std::optional<Carte>(doc->champs) : std::nullopt;
}

} // namespace

ControleAccesRegles::ControleAccesRegles(ServiceComptes& comptes,
                                         MagasinDocuments& magasin,
                                         QByteArray jetonAdministrateur)
    : m_comptes(comptes)
    , m_magasin(magasin)
    , m_jetonAdministrateur(std::move(jetonAdministrateur))
{
}

void ControleAccesRegles::refuser()
{
    throw ErreurBackend(CodeStatut::PermissionRefusee,
                        QStringLiteral("Missing or insufficient permissions."));
}

ReglesAcces ControleAccesRegles::regles(const QString& projet) const
{
    MagasinDocuments& magasin = m_magasin;
    // projet is captured by value because the callbacks leave with the returned object; the store
    // is captured by reference and must outlive it.
    return ReglesAcces(
        [&magasin, projet](const QString& chemin) { return champsDe(magasin.lire(projet, chemin)); },
        [&magasin] {
            EcrituresCommit commit;
            // A null pointer means that no commit is under way: the rules then get an empty list.
            if (const QList<Modification>* ecritures = magasin.ecrituresEnCours())
                for (const Modification& m : *ecritures)
                    commit.push_back(EcritureCommit{m.chemin, champsDe(m.avant), champsDe(m.apres)});
            return commit;
        });
}

Appelant ControleAccesRegles::resoudre(const RequeteHttp& requete)
{
    Appelant a;
    // Decided before the header is read, so that a malformed or expired token there cannot make
    // these endpoints answer UNAUTHENTICATED.
    if (!requete.segments.isEmpty() &&
        (requete.segments.front() == QLatin1String("identitytoolkit.googleapis.com") ||
         requete.segments.front() == QLatin1String("securetoken.googleapis.com")))
        return a;
    const QByteArray autorisation = requete.entete("authorization").trimmed();
    if (autorisation.isEmpty())
        return a;
    const qsizetype blanc = autorisation.indexOf(' ');
    const QByteArray schema = autorisation.left(blanc).toLower();
    // "Bearer abc" gives blanc = 6, the scheme "bearer" and the token "abc"; "abc" alone gives
    // blanc = -1 and is refused rather than taken as anonymous.
    if (blanc <= 0 || (schema != "bearer" && schema != "firebase"))
        throw ErreurBackend(CodeStatut::NonAuthentifie, QStringLiteral("Unauthenticated"));
    a.jeton = autorisation.mid(blanc + 1).trimmed();
    // Compared before any verification, since this token is not looked up among the accounts; the
    // caller then has neither uid nor identity.
    if (!m_jetonAdministrateur.isEmpty() && a.jeton == m_jetonAdministrateur) {
        a.genre = Appelant::Genre::Administrateur;
        return a;
    }
    try {
        auto identite = std::make_shared<Identite>(m_comptes.verifierJeton(QString::fromLatin1(a.jeton)));
        a.uid = identite->uid;
        a.identite = std::move(identite);
    } catch (const ErreurComptes&) {
        throw ErreurBackend(CodeStatut::NonAuthentifie, QStringLiteral("Unauthenticated"));
    }
    a.genre = Appelant::Genre::Utilisateur;
    return a;
}

void ControleAccesRegles::verifierLecture(const Appelant& appelant,
                                          const QString& projet,
                                          const QString& chemin)
{
    if (appelant.genre == Appelant::Genre::Administrateur)
        return;
    // The stored fields go along with the path, none when the document is absent, so the rules
    // also decide reads of missing documents.
    if (!regles(projet).peutLire(appelant.identite.get(), chemin, champsDe(m_magasin.lire(projet, chemin))))
        refuser();
}

void ControleAccesRegles::verifierRequete(const Appelant& appelant,
                                          const QString& projet,
                                          const RequeteStructuree& requete)
{
    if (appelant.genre == Appelant::Genre::Administrateur)
        return;
    if (!regles(projet).peutInterroger(appelant.identite.get(), requete))
        refuser();
}

void ControleAccesRegles::verifierEcriture(const Appelant& appelant,
                                           const QString& projet,
                                           const QString& chemin,
                                           const std::optional<DocumentStocke>& avant,
                                           const std::optional<DocumentStocke>& apres)
{
    if (appelant.genre == Appelant::Genre::Administrateur)
        return;
    // A deletion has no document after it, hence no write time to give to the rules.
    const std::optional<Horodatage> heure = apres ? std::optional(apres->modification) : std::nullopt;
    if (!regles(projet).peutEcrire(appelant.identite.get(), chemin, champsDe(avant), champsDe(apres), heure))
        refuser();
    if (m_refusEssai && m_refusEssai(chemin, champsDe(avant), champsDe(apres)))
        refuser();
}

void ControleAccesRegles::verifierTransaction(const Appelant& appelant, const QString&)
{
    if (appelant.genre != Appelant::Genre::Administrateur &&
        !ReglesAcces::peutCommencerTransaction(appelant.identite.get()))
        refuser();
}
