#include "app/presentation/screens/reference/secteurs_activite_screen.h"

#include <exception>

#include <QCoroSignal>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/reference/secteur_activite_repository_provider.h"
#include "app/presentation/screens/reference/dialogue_secteur_activite.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/reference/corps_referentiel.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"

namespace
{

// The seeding runs without being awaited; its failure is logged, not shown.
QCoro::Task<> semerSansAttendre(std::shared_ptr<SecteurActiviteRepository> depot, QString uid)
{
    co_await depot->preRemplirSecteursDepart(uid);
}

} // namespace

SecteursActiviteScreen::SecteursActiviteScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_depot(conteneur.lire(secteurActiviteRepositoryProvider))
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Secteurs d'activité"), this);
    m_ajouter = boutonAjouterReferentiel(barre, QStringLiteral("Nouveau secteur"));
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
            m_abonnement = m_depot->ecouterSecteurs().ecouter(
                [this](const QList<AppSecteurActivite>& secteurs) { recevoir(secteurs); },
                [](std::exception_ptr) {});
        }
        if (m_uid && !m_semisLance) {
            m_semisLance = true;
            lancerDetache(semerSansAttendre(m_depot, *m_uid), this);
        }
        afficher();
    });
}

DialogueSecteurActivite* SecteursActiviteScreen::dialogue() const
{
    return m_dialogue;
}

bool SecteursActiviteScreen::peutModifier() const
{
    return m_uid.has_value() && !m_enregistrement;
}

void SecteursActiviteScreen::recevoir(const QList<AppSecteurActivite>& secteurs)
{
    m_secteurs = secteurs;
    afficher();
}

void SecteursActiviteScreen::afficher()
{
    m_ajouter->setEnabled(peutModifier());
    if (m_erreur) {
        m_corps->afficherErreur(*m_erreur);
        return;
    }
    if (m_secteurs.isEmpty()) {
        m_corps->afficherChargement();
        return;
    }
    QList<QWidget*> cartes;
    for (const AppSecteurActivite& secteur : std::as_const(m_secteurs)) {
        QPushButton* carte = carteReferentiel(QStringLiteral("carteSecteur"), QStringLiteral("nomSecteur"),
                                              secteur.nom, QString(), secteur.actif, m_corps->contenu());
        connect(carte, &QPushButton::clicked, this, [this, secteur] {
            if (peutModifier())
                lancerDetache(ouvrirDialogue(secteur), this);
        });
        cartes.append(carte);
    }
    m_corps->afficherCartes(cartes, m_enregistrement);
}

QCoro::Task<> SecteursActiviteScreen::ouvrirDialogue(std::optional<AppSecteurActivite> secteur)
{
    if (m_dialogue)
        co_return;
    QPointer<SecteursActiviteScreen> moi(this);
    QPointer<DialogueSecteurActivite> dialogue = new DialogueSecteurActivite(secteur, this);
    m_dialogue = dialogue;
    dialogue->open();
    const int resultat = co_await qCoro(dialogue.data(), &QDialog::finished);
    if (!moi || !dialogue)
        co_return;
    const QString nom = dialogue->nom();
    const QString statut = dialogue->statut();
    m_dialogue.clear();
    dialogue->deleteLater();
    if (resultat == QDialog::Accepted && peutModifier())
        co_await enregistrer(secteur, nom, statut);
}

QCoro::Task<>
SecteursActiviteScreen::enregistrer(std::optional<AppSecteurActivite> secteur, QString nom, QString statut)
{
    QPointer<SecteursActiviteScreen> moi(this);
    const std::shared_ptr<SecteurActiviteRepository> depot = m_depot;
    const QString uid = *m_uid;
    m_enregistrement = true;
    m_erreur.reset();
    afficher();
    std::exception_ptr echec;
    try {
        if (secteur)
            co_await depot->modifierSecteur(uid, secteur->id, nom, statut);
        else
            co_await depot->creerSecteur(uid, nom, statut);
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
