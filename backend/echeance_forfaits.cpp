/*
 * Goes through the projects at start and on a timer, and applies the plan expiry to the shops
 * whose date has passed. A pass first asks for the ids of the expired shops of a project, then
 * makes a separate call for each id. Both steps go through the object's own function registry,
 * which supplies them with a context. Backend errors are logged and the pass goes on.
 */
#include "backend/echeance_forfaits.h"

#include <QLoggingCategory>

#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/forfaits/fonctions_forfaits.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"

Q_LOGGING_CATEGORY(lcEcheance, "talvo.backend.forfaits")

namespace
{

const QString etapeListe = QStringLiteral("boutiquesExpirees");
const QString etapeBoutique = QStringLiteral("echeanceForfait");

Valeur boutiquesExpirees(ContexteFonction& contexte, const Valeur&)
{
    RequeteStructuree requete;
    requete.collectionId = QStringLiteral("boutiques");
    Filtre filtre;
    filtre.champ = CheminChamp{{QStringLiteral("forfait_expire_le")}, QStringLiteral("forfait_expire_le")};
    // The comparison is strict: a plan that expires exactly now waits for a later pass.
    filtre.operateur = OperateurCondition::Inferieur;
    filtre.valeur = Valeur(contexte.maintenant());
    requete.filtre = filtre;
    Liste ids;
    // The id is the second segment of the path: "boutiques/b1" gives "b1".
    for (const DocumentStocke& d : contexte.executer(requete).documents)
        ids.push_back(Valeur(d.chemin.section(QLatin1Char('/'), 1, 1)));
    return Valeur(std::move(ids));
}

Valeur echeanceForfait(ContexteFonction& contexte, const Valeur& donnees)
{
    appliquerEcheanceForfait(contexte, donnees.versTexte());
    return {};
}

} // namespace

EcheanceForfaits::EcheanceForfaits(MagasinDocuments& magasin, ServiceComptes& comptes, QObject* parent)
    : QObject(parent)
    , m_magasin(magasin)
    , m_comptes(comptes)
{
    // The steps are called by appliquer with a null caller, so they must not rely on a signed-in
    // account.
    m_etapes.enregistrer(etapeListe, boutiquesExpirees, RegistreFonctions::Acces::Public);
    m_etapes.enregistrer(etapeBoutique, echeanceForfait, RegistreFonctions::Acces::Public);
    m_minuterie.setInterval(10 * 60 * 1000);
    connect(&m_minuterie, &QTimer::timeout, this, &EcheanceForfaits::appliquer);
}

void EcheanceForfaits::demarrer()
{
    // The timer first fires after a whole interval, hence this immediate pass.
    appliquer();
    m_minuterie.start();
}

void EcheanceForfaits::appliquer()
{
    for (const QString& projet : m_magasin.projets()) {
        Valeur ids;
        try {
            ids = m_etapes.appeler(etapeListe, nullptr, Carte(), projet, m_magasin, m_comptes);
        } catch (const ErreurBackend& e) {
            qCWarning(lcEcheance).noquote()
                << QStringLiteral("Échéance des forfaits (%1) : %2").arg(projet, e.message());
            // Without its list a project has nothing to process; the next pass asks again.
            continue;
        }
        // Each shop on its own: a failing shop leaves the others to expire.
        for (const Valeur& id : ids.liste()) {
            try {
                m_etapes.appeler(etapeBoutique, nullptr, id, projet, m_magasin, m_comptes);
            } catch (const ErreurBackend& e) {
                qCWarning(lcEcheance).noquote() << QStringLiteral("Échéance du forfait de %1 (%2) : %3")
                                                       .arg(id.versTexte(), projet, e.message());
            }
        }
    }
}
