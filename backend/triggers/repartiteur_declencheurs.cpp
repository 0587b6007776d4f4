/*
 * Joins the two ways the backend reacts to a written document: checks and writes decided inside
 * the commit, and triggers run after it. The dispatcher tells the store which paths need work,
 * wakes on each published commit and empties the outbox one work at a time, committing each work's
 * effects under its number. A work that fails is logged and removed, so it cannot hold up the next
 * ones.
 */
#include "backend/triggers/repartiteur_declencheurs.h"

#include <QDebug>
#include <QScopeGuard>

#include "backend/rules/controle_inventaires.h"
#include "backend/rules/controle_receptions.h"
#include "backend/rules/controle_sessions_caisse.h"
#include "backend/rules/controle_ventes.h"
#include "backend/store/file_declencheurs.h"
#include "backend/store/magasin_documents.h"
#include "backend/triggers/activite_commissions.h"
#include "backend/triggers/agregats_ventes.h"
#include "backend/triggers/ajustements_inventaires.h"
#include "backend/triggers/fiches_nouvelle_boutique.h"
#include "backend/triggers/mouvements_caisse.h"
#include "backend/triggers/receptions_fournisseurs.h"
#include "backend/triggers/sorties_stock_ventes.h"

// When several triggers watch the same path, their writes are joined in this order and go into one
// commit.
std::vector<Declencheur> declencheursSysteme()
{
    return {declencheurFichesNouvelleBoutique(), declencheurRemboursementsDirects(),
            declencheurReceptionsFournisseurs(), declencheurAjustementsInventaires(),
            declencheurAgregatsVentes()};
}

MagasinDocuments::EtapeValidation etapeValidationSysteme()
{
    return [](const MagasinDocuments::ChangementValidation& changement,
              const MagasinDocuments::LecteurValidation& lire) {
        // The four checks run before any write is worked out, and their results are not used, so
        // an exception is their only way to stop the commit.
        controlerVente(changement, lire);
        controlerSessionCaisse(changement, lire);
        controlerReception(changement, lire);
        controlerInventaire(changement, lire);
        // The resulting list has a fixed order, but C++ does not fix which of the three calls runs
        // first, so none may count on another having run.
        return sortiesStockDeLaVente(changement, lire) + caisseDeLaVente(changement, lire) +
               activiteCommissions(changement, lire);
    };
}

RepartiteurDeclencheurs::RepartiteurDeclencheurs(MagasinDocuments& magasin,
                                                 std::vector<Declencheur> declencheurs)
    : m_magasin(magasin)
    , m_declencheurs(std::move(declencheurs))
{
    // Points into this object, which is why the class cannot be copied and the destructor has to
    // clear the selector.
    const std::vector<Declencheur>* liste = &m_declencheurs;
    m_magasin.definirSelecteurDeclencheurs([liste](const QString& chemin) {
        for (const Declencheur& d : *liste)
            if (d.concerne(chemin))
                return true;
        return false;
    });
    // The selector is already in place here, so commits made by the first run below can record
    // work of their own.
    m_abonnement = m_magasin.flux().abonner([this](const ValidationPubliee&) { traiterEnAttente(); });
    traiterEnAttente();
}

RepartiteurDeclencheurs::~RepartiteurDeclencheurs()
{
    // Both callbacks reach into this object, and the store outlives it: left in place, the next
    // commit would call into freed memory.
    m_magasin.flux().desabonner(m_abonnement);
    m_magasin.definirSelecteurDeclencheurs({});
}

void RepartiteurDeclencheurs::traiterEnAttente()
{
    // The effects' own commits publish too: the loop already running takes their work.
    if (m_enCours)
        return;
    m_enCours = true;
    // Also clears the flag when an exception leaves the loop; otherwise every later wake-up would
    // return at once.
    const auto fin = qScopeGuard([this] { m_enCours = false; });
    while (const std::optional<TravailDeclencheur> travail = m_magasin.premierDeclencheur()) {
        QList<Ecriture> ecritures;
        try {
            for (const Declencheur& d : m_declencheurs)
                if (d.concerne(travail->chemin))
                    ecritures += d.reagir(m_magasin, *travail);
            // Made even with no writes, because passing the number is what takes the work out of
            // the outbox; without it premierDeclencheur would keep giving the same work.
            m_magasin.valider(travail->projet, ecritures, {}, {}, nullptr, travail->numero);
        } catch (const DeclencheurDejaTraite&) {
            // Another server sharing the database did it.
        } catch (const std::exception& e) {
            // Work that cannot be applied is dropped with its trace, so that the work after it runs.
            qWarning().noquote() << QStringLiteral("Déclencheur en échec sur %1 : %2")
                                        .arg(travail->chemin, QString::fromUtf8(e.what()));
            try {
                m_magasin.valider(travail->projet, {}, {}, {}, nullptr, travail->numero);
            } catch (const DeclencheurDejaTraite&) {
            }
        }
    }
}
