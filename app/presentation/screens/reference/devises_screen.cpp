#include "app/presentation/screens/reference/devises_screen.h"

#include <exception>

#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/utils/devise_utils.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/reference/dialogue_devise.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/reference/corps_referentiel.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The seeding runs without being awaited; its failure is logged, not shown.
QCoro::Task<> semerSansAttendre(std::shared_ptr<DeviseRepository> depot, QString uid)
{
    co_await depot->preRemplirDevisesDepart(uid);
}

} // namespace

DevisesScreen::DevisesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_depot(conteneur.lire(deviseRepositoryProvider))
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Devises"), this);
    m_ajouter = boutonAjouterReferentiel(barre, QStringLiteral("Nouvelle devise"));
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        if (peutModifier())
            lancerDetache(ouvrirDialogue(std::nullopt), this);
    });
    disposition->addWidget(barre);
    m_corps = new CorpsReferentiel(this);
    disposition->addWidget(m_corps, 1);

    partie([this](Lecteur& l) {
        const auto utilisateur = l.watch(authStateProvider).valeur().value_or(std::nullopt);
        const std::optional<QString> uid =
            utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
        // The referential is read as the signed-in user: a change of user listens again.
        if (uid != m_uid || !m_abonnement.actif()) {
            m_uid = uid;
            m_abonnement = m_depot->ecouterDevises().ecouter(
                [this](const QList<AppDevise>& devises) { recevoir(devises); }, [](std::exception_ptr) {});
        }
        if (m_uid && !m_semisLance) {
            m_semisLance = true;
            lancerDetache(semerSansAttendre(m_depot, *m_uid), this);
        }
        afficher();
    });
}

DialogueDevise* DevisesScreen::dialogue() const
{
    return m_dialogue;
}

bool DevisesScreen::peutModifier() const
{
    return m_uid.has_value() && !m_enregistrement;
}

void DevisesScreen::recevoir(const QList<AppDevise>& devises)
{
    m_devises = devises;
    afficher();
}

void DevisesScreen::afficher()
{
    m_ajouter->setEnabled(peutModifier());
    if (m_erreur) {
        m_corps->afficherErreur(*m_erreur);
        return;
    }
    if (m_devises.isEmpty()) {
        m_corps->afficherChargement();
        return;
    }
    QList<QWidget*> cartes;
    for (const AppDevise& devise : std::as_const(m_devises)) {
        QPushButton* carte =
            carteReferentiel(QStringLiteral("carteDevise"), QStringLiteral("titreDevise"),
                             devise.code + QStringLiteral(" — ") + devise.nom,
                             QStringLiteral("Exemple : ") + formaterMontant(125450.0, devise), devise.actif,
                             m_corps->contenu());
        connect(carte, &QPushButton::clicked, this, [this, devise] {
            if (peutModifier())
                lancerDetache(ouvrirDialogue(devise), this);
        });
        cartes.append(carte);
    }
    m_corps->afficherCartes(cartes, m_enregistrement);
}

QCoro::Task<> DevisesScreen::ouvrirDialogue(std::optional<AppDevise> devise)
{
    if (m_dialogue)
        co_return;
    QPointer<DevisesScreen> moi(this);
    QPointer<DialogueDevise> dialogue = new DialogueDevise(devise, this);
    m_dialogue = dialogue;
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    const QString code = dialogue->code();
    const int decimales = dialogue->decimales();
    const QString nom = dialogue->nom();
    const QString position = dialogue->positionSymbole();
    const QString separateur = dialogue->separateurMilliers();
    const QString statut = dialogue->statut();
    const QString symbole = dialogue->symbole();
    m_dialogue.clear();
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted || !peutModifier())
        co_return;

    const std::shared_ptr<DeviseRepository> depot = m_depot;
    const QString uid = *m_uid;
    m_enregistrement = true;
    m_erreur.reset();
    afficher();
    std::exception_ptr echec;
    try {
        if (devise)
            co_await depot->modifierDevise(uid, code, decimales, nom, position, separateur, statut, symbole);
        else
            co_await depot->creerDevise(uid, code, decimales, nom, position, separateur, statut, symbole);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = QStringLiteral("Erreur : ") + texteErreur(echec);
    m_enregistrement = false;
    afficher();
}
