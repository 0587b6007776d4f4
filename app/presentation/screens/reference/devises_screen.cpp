/*
 * Supplies the currency-specific parts of the shared referential screen: the stream to list, the
 * initial seeding, the card and the edit dialog. The base class drives them through the overridden
 * virtual methods, and all of them but the card go through the repository held in m_depot.
 */
#include "app/presentation/screens/reference/devises_screen.h"

#include "app/core/utils/texte/devise_utils.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/reference/dialogue_devise.h"

DevisesScreen::DevisesScreen(Conteneur& conteneur, QWidget* parent)
    : EcranReferentiel(conteneur, QStringLiteral("Devises"), QStringLiteral("Nouvelle devise"), parent)
    , m_depot(conteneur.lire(deviseRepositoryProvider))
{
    // Must be called from here, not from the base constructor: during base construction m_depot is
    // not initialised and virtual calls do not reach this class's overrides.
    demarrer();
}

DialogueDevise* DevisesScreen::dialogue() const
{
    // Null also when the open dialog is of another type.
    return qobject_cast<DialogueDevise*>(dialogueOuvert());
}

Flux<QList<AppDevise>> DevisesScreen::ecouter() const
{
    return m_depot->ecouterDevises();
}

// The seeding runs without being awaited; its failure is logged, not shown.
QCoro::Task<> DevisesScreen::semer(QString uid) const
{
    // The local copy keeps the repository alive while the coroutine is suspended, even if the
    // screen is destroyed.
    const std::shared_ptr<DeviseRepository> depot = m_depot;
    QCoro::Task<> semis = depot->preRemplirDevisesDepart(uid);
    co_await std::move(semis);
}

QPushButton* DevisesScreen::carte(const AppDevise& devise, QWidget* parent) const
{
    // The sample amount is formatted with the card's own currency, so the card previews its
    // settings.
    return carteReferentiel(QStringLiteral("carteDevise"), QStringLiteral("titreDevise"),
                            devise.code + QStringLiteral(" — ") + devise.nom,
                            QStringLiteral("Exemple : ") + formaterMontant(125450.0, devise), devise.actif,
                            parent);
}

QCoro::Task<> DevisesScreen::ouvrirDialogue(std::optional<AppDevise> devise)
{
    const std::shared_ptr<DeviseRepository> depot = m_depot;
    // The second function copies the fields out of the dialog, so the write it returns no longer
    // depends on that dialog when it receives the uid. Whether a currency was passed in decides
    // between modification and creation.
    return dialoguer<DialogueDevise>(
        [this, devise] { return new DialogueDevise(devise, this); },
        [depot, existe = devise.has_value()](const DialogueDevise& d) -> Ecriture {
            return [depot, existe, code = d.code(), decimales = d.decimales(), nom = d.nom(),
                    position = d.positionSymbole(), separateur = d.separateurMilliers(), statut = d.statut(),
                    symbole = d.symbole()](QString uid) {
                return existe ? depot->modifierDevise(uid, code, decimales, nom, position, separateur, statut,
                                                      symbole)
                              : depot->creerDevise(uid, code, decimales, nom, position, separateur, statut,
                                                   symbole);
            };
        });
}
