/*
 * Goes through each project of the store in named steps held in a private registry: one step lists
 * shop ids, one handles a single shop, one lists actor ids, one handles a single actor. The
 * listing steps return a list value, whose elements are passed back one at a time as the data of
 * the per-item steps. Every step goes through etape(), which turns a caught exception into a log
 * line and an empty result. The constructor registers the steps and prepares the timer, but the
 * hourly repeats begin only with demarrer().
 */
#include "backend/versement_commissions.h"

#include <QLoggingCategory>

#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/reseau/commissions_creation.h"
#include "backend/store/magasin_documents.h"
#include "platform/values/erreur.h"

Q_LOGGING_CATEGORY(lcCommissions, "talvo.backend.commissions")

namespace
{

const QString etapeBoutiques = QStringLiteral("boutiquesParrainees");
const QString etapeBoutique = QStringLiteral("commissionsBoutique");
const QString etapeActeurs = QStringLiteral("acteursReseau");
const QString etapeActeur = QStringLiteral("compteursActeur");

// The id is the second segment of the path: "boutiques/b1" gives "b1".
Liste idsDe(const QList<DocumentStocke>& documents)
{
    Liste ids;
    for (const DocumentStocke& d : documents)
        ids.push_back(Valeur(d.chemin.section(QLatin1Char('/'), 1, 1)));
    return ids;
}

// The shops that name a dealer or a sponsoring shop.
Valeur boutiquesParrainees(ContexteFonction& contexte, const Valeur&)
{
    Liste ids;
    // A query filters on one field, so the two fields take two queries.
    for (const QString& champ :
         {QStringLiteral("dealer_parrain_id"), QStringLiteral("parrain_boutique_id")}) {
        RequeteStructuree requete;
        requete.collectionId = QStringLiteral("boutiques");
        Filtre filtre;
        filtre.champ = CheminChamp{{champ}, champ};
        filtre.operateur = OperateurCondition::Superieur;
        filtre.valeur = Valeur(QString());
        requete.filtre = filtre;
        // No field is asked for, since idsDe() reads only each document's path.
        requete.selection = QList<CheminChamp>{};
        const Liste trouves = idsDe(contexte.executer(requete).documents);
        ids.insert(ids.end(), trouves.begin(), trouves.end());
    }
    // The two results are joined as they come: a shop matched by both fields is listed twice, and
    // its step then runs twice in the pass.
    return Valeur(std::move(ids));
}

Valeur acteursReseau(ContexteFonction& contexte, const Valeur&)
{
    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("reseau");
    requete.selection = QList<CheminChamp>{};
    return Valeur(idsDe(contexte.executer(requete).documents));
}

Valeur commissionsBoutique(ContexteFonction& contexte, const Valeur& donnees)
{
    evaluerCommissionsBoutique(contexte, donnees.versTexte());
    return {};
}

Valeur compteursActeur(ContexteFonction& contexte, const Valeur& donnees)
{
    mettreAJourCompteursActeur(contexte, donnees.versTexte());
    return {};
}

} // namespace

VersementCommissions::VersementCommissions(MagasinDocuments& magasin,
                                           ServiceComptes& comptes,
                                           QObject* parent)
    : QObject(parent)
    , m_magasin(magasin)
    , m_comptes(comptes)
{
    // These names are the keys that appliquerAuProjet() passes to etape(); a step must be
    // registered here before it can be called.
    m_etapes.enregistrer(etapeBoutiques, boutiquesParrainees, RegistreFonctions::Acces::Public);
    m_etapes.enregistrer(etapeBoutique, commissionsBoutique, RegistreFonctions::Acces::Public);
    m_etapes.enregistrer(etapeActeurs, acteursReseau, RegistreFonctions::Acces::Public);
    m_etapes.enregistrer(etapeActeur, compteursActeur, RegistreFonctions::Acces::Public);
    m_minuterie.setInterval(60 * 60 * 1000);
    connect(&m_minuterie, &QTimer::timeout, this, &VersementCommissions::appliquer);
}

void VersementCommissions::demarrer()
{
    // The first pass runs to its end before the timer starts, so the first tick comes one hour
    // after that pass, and only if an event loop is running.
    appliquer();
    m_minuterie.start();
}

void VersementCommissions::appliquer()
{
    for (const QString& projet : m_magasin.projets())
        appliquerAuProjet(projet);
}

void VersementCommissions::appliquerAuProjet(const QString& projet)
{
    // The shops first, so that the counters see this pass's verdicts.
    if (const auto ids = etape(etapeBoutiques, Valeur(), projet))
        for (const Valeur& id : ids->liste())
            etape(etapeBoutique, id, projet);
    // Listed by its own step: when the shops' listing fails, the actors are still handled.
    if (const auto ids = etape(etapeActeurs, Valeur(), projet))
        for (const Valeur& id : ids->liste())
            etape(etapeActeur, id, projet);
}

// The optional tells a failed step from one that succeeded with an empty value, which is what the
// per-item steps return.
std::optional<Valeur>
VersementCommissions::etape(const QString& nom, const Valeur& donnees, const QString& projet)
{
    try {
        return m_etapes.appeler(nom, nullptr, donnees, projet, m_magasin, m_comptes);
    } catch (const Erreur& e) {
        qCWarning(lcCommissions).noquote() << QStringLiteral("Commissions (%1, %2 %3) : %4")
                                                  .arg(projet, nom, donnees.versTexte(), e.message());
    } catch (const std::exception& e) {
        qCWarning(lcCommissions).noquote()
            << QStringLiteral("Commissions (%1, %2 %3) : %4")
                   .arg(projet, nom, donnees.versTexte(), QString::fromLocal8Bit(e.what()));
    }
    return std::nullopt;
}
