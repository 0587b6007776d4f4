/*
 * Connects the shared referential frame to the activity-sector repository: the overrides supply
 * the live list, the seeding, the card of a sector and the dialog that edits one. The constructor
 * starts the frame, and what the dialog holds comes back as a closure that writes it for a given
 * user.
 */
#include "app/presentation/screens/reference/secteurs_activite_screen.h"

#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "app/presentation/providers/reference/secteur_activite_repository_provider.h"
#include "app/presentation/screens/reference/dialogue_secteur_activite.h"

SecteursActiviteScreen::SecteursActiviteScreen(Conteneur& conteneur, QWidget* parent)
    : EcranReferentiel(
          conteneur, QStringLiteral("Secteurs d'activité"), QStringLiteral("Nouveau secteur"), parent)
    , m_depot(conteneur.lire(secteurActiviteRepositoryProvider))
{
    // Comes after m_depot is set, because ecouter() and semer() read that member.
    demarrer();
}

DialogueSecteurActivite* SecteursActiviteScreen::dialogue() const
{
    return qobject_cast<DialogueSecteurActivite*>(dialogueOuvert());
}

Flux<QList<AppSecteurActivite>> SecteursActiviteScreen::ecouter() const
{
    return m_depot->ecouterSecteurs();
}

// The seeding runs without being awaited; its failure is logged, not shown.
QCoro::Task<> SecteursActiviteScreen::semer(QString uid) const
{
    // The local copy keeps the repository alive in the coroutine frame, even if the screen is
    // destroyed while the seeding is pending.
    const std::shared_ptr<SecteurActiviteRepository> depot = m_depot;
    QCoro::Task<> semis = depot->preRemplirSecteursDepart(uid);
    co_await std::move(semis);
}

QPushButton* SecteursActiviteScreen::carte(const AppSecteurActivite& secteur, QWidget* parent) const
{
    return carteReferentiel(QStringLiteral("carteSecteur"), QStringLiteral("nomSecteur"), secteur.nom,
                            QString(), secteur.actif, parent);
}

QCoro::Task<> SecteursActiviteScreen::ouvrirDialogue(std::optional<AppSecteurActivite> secteur)
{
    const std::shared_ptr<SecteurActiviteRepository> depot = m_depot;
    return dialoguer<DialogueSecteurActivite>(
        [this, secteur] { return new DialogueSecteurActivite(secteur, this); },
        [depot, secteur](const DialogueSecteurActivite& d) -> Ecriture {
            // The name and status are copied out of the dialog, so the write no longer needs it.
            // With a sector its id selects the update; without one a sector is created.
            return [depot, id = secteur ? std::optional<QString>(secteur->id) : std::nullopt, nom = d.nom(),
                    statut = d.statut()](QString uid) {
                return id ? depot->modifierSecteur(uid, *id, nom, statut)
                          : depot->creerSecteur(uid, nom, statut);
            };
        });
}
