/*
 * Draws the client part of the processing panel and runs the actions that link a client file to
 * the request. Drawing depends on the panel's fields alone: each action changes them, calls
 * construire() and so moves the section to its next case. A file is found by phone number or
 * created in a form, and both ways end in relier(), which asks for confirmation before it records
 * the link. Once linked, the section follows the client file live. The coroutines hold a guarded
 * pointer to the panel and check it after waiting, because the panel may be closed meanwhile.
 */
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/domain/entities/client_prefill_demande_catalogue.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/screens/clients/create_client_screen.h"
#include "app/presentation/screens/demandes/panneau_traitement.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{

// A first name that is missing or made of spaces is left out, so the label doesn't start with a
// blank; the test is on the trimmed text, but the name is shown as entered.
QString libelleFiche(const AppClient& client)
{
    const QString prenom = client.prenom.value_or(QString());
    return prenom.trimmed().isEmpty() ? client.nom : prenom + QStringLiteral(" ") + client.nom;
}

} // namespace

void PanneauTraitement::sectionClient(QWidget* page, QVBoxLayout* colonne)
{
    colonne->addWidget(lignePanneau(QStringLiteral("Client"), page, AppTextStyles::sousTitre()));
    QLabel* banniere =
        lignePanneau(QStringLiteral("Ce numéro a été saisi par le visiteur et n'a pas été vérifié."), page);
    banniere->setStyleSheet(QStringLiteral("background: #FEF3C7; border-radius: 8px; padding: 8px;"));
    colonne->addWidget(banniere);
    // A number made only of spaces counts as no number. When this is true the optional surely
    // holds a value, which is what allows it to be dereferenced below.
    const bool avecTelephone = !m_demande.telephone.value_or(QString()).trimmed().isEmpty();
    colonne->addWidget(
        lignePanneau(QStringLiteral("Visiteur : ") + m_demande.nomVisiteur +
                         (avecTelephone ? QStringLiteral(" · ") + *m_demande.telephone : QString()),
                     page, AppTextStyles::texteCourant(), QStringLiteral("visiteurPanneau")));
    // Without the permission the section ends here: no client file is followed, and neither search
    // nor creation is offered.
    if (!m_permissionClient) {
        colonne->addWidget(
            lignePanneau(QStringLiteral("Pour retrouver ou créer la fiche client, la permission « Créer "
                                        "/ modifier un client » est nécessaire."),
                         page, AppTextStyles::texteCourant(), QStringLiteral("permissionClient")));
        return;
    }
    // A linked request ends here too, so the search and creation buttons can't appear again. Until
    // the first client data arrives, m_client is empty and the general wording is shown.
    if (m_clientId) {
        suivreClient();
        colonne->addWidget(
            lignePanneau(m_client ? QStringLiteral("Client rattaché : ") + libelleFiche(*m_client)
                                  : QStringLiteral("Client rattaché à cette demande"),
                         page, AppTextStyles::texteCourant(), QStringLiteral("clientRattache")));
        if (m_client && m_client->telephone)
            colonne->addWidget(lignePanneau(*m_client->telephone, page));
        colonne->addWidget(lignePanneau(m_ficheCreee ? QStringLiteral("Fiche créée à partir de cette demande")
                                                     : QStringLiteral("Fiche déjà existante"),
                                        page, AppTextStyles::texteLeger()));
        return;
    }
    casSansClient(page, colonne, avecTelephone);
    if (m_erreurRecherche)
        colonne->addWidget(erreurPanneau(*m_erreurRecherche, page, QStringLiteral("erreurRecherche")));
    if (!m_enLigne)
        colonne->addWidget(
            lignePanneau(QStringLiteral("Connexion requise pour relier ou créer la fiche client."), page,
                         AppTextStyles::texteCourant(), QStringLiteral("horsLigneClient")));
}

// The first case that applies to a request without a linked file.
void PanneauTraitement::casSansClient(QWidget* page, QVBoxLayout* colonne, bool avecTelephone)
{
    // Computed once per drawing, so a change of connectivity or of m_occupe reaches the buttons
    // only through another construire().
    const bool actif = m_enLigne && !m_occupe;
    const auto creer = [&](const QString& nom) {
        QPushButton* b = boutonPanneau(QStringLiteral("Créer la fiche client"), nom, page);
        b->setEnabled(actif);
        connect(b, &QPushButton::clicked, this, [this] { lancerDetache(creerFiche(), this); });
        colonne->addWidget(b, 0, Qt::AlignLeft);
    };
    // Tested before the other cases: a file created but not linked must be offered again,
    // otherwise the user would be led to search or to create a second one.
    if (m_ficheCreeeNonReliee) {
        colonne->addWidget(
            lignePanneau(QStringLiteral("La fiche est créée mais pas encore reliée à la demande."), page,
                         AppTextStyles::texteCourant(), QStringLiteral("ficheNonReliee")));
        QPushButton* b =
            boutonPanneau(QStringLiteral("Relier la fiche créée"), QStringLiteral("relierFicheCreee"), page);
        b->setEnabled(actif);
        // The id and label are read at the click and passed by value, so relier() can clear both
        // members while it still uses its own copies.
        connect(b, &QPushButton::clicked, this,
                [this] { lancerDetache(relier(*m_ficheCreeeNonReliee, true, m_libelleFicheCreee), this); });
        colonne->addWidget(b, 0, Qt::AlignLeft);
        return;
    }
    // With no number to search by, creation is offered at once.
    if (!avecTelephone) {
        colonne->addWidget(
            lignePanneau(QStringLiteral("Cette demande n'a pas de numéro : la recherche est impossible."),
                         page, AppTextStyles::texteLeger()));
        creer(QStringLiteral("creerFicheClient"));
        return;
    }
    // Shown before the first successful search, and again after a failed one, since only success
    // sets m_rechercheFaite.
    if (!m_rechercheFaite) {
        QPushButton* b = boutonPanneau(m_recherche ? QStringLiteral("Recherche...")
                                                   : QStringLiteral("Rechercher la fiche client"),
                                       QStringLiteral("rechercherFiche"), page);
        // Unlike the linking and creation buttons, this one stays enabled offline; a search that
        // fails shows its message and can be tried again.
        b->setEnabled(!m_recherche);
        connect(b, &QPushButton::clicked, this, [this] { lancerDetache(rechercher(), this); });
        colonne->addWidget(b, 0, Qt::AlignLeft);
        return;
    }
    if (m_fichesTrouvees.isEmpty()) {
        colonne->addWidget(lignePanneau(QStringLiteral("Aucune fiche trouvée pour ce numéro."), page));
        creer(QStringLiteral("creerFicheClient"));
        return;
    }
    // One result gives "1 fiche trouvée"; three give "3 fiches trouvées".
    colonne->addWidget(lignePanneau(m_fichesTrouvees.size() == 1 ? QStringLiteral("1 fiche trouvée")
                                                                 : QString::number(m_fichesTrouvees.size()) +
                                                                       QStringLiteral(" fiches trouvées"),
                                    page, AppTextStyles::texteCourant(), QStringLiteral("fichesTrouvees")));
    for (const AppClient& fiche : m_fichesTrouvees) {
        auto* carte = new QFrame(page);
        carte->setObjectName(QStringLiteral("carteFiche"));
        carte->setFrameShape(QFrame::StyledPanel);
        auto* contenu = new QVBoxLayout(carte);
        contenu->addWidget(lignePanneau(libelleFiche(fiche), carte, AppTextStyles::sousTitre()));
        contenu->addWidget(lignePanneau(fiche.telephone.value_or(QString()), carte));
        contenu->addWidget(
            lignePanneau(QStringLiteral("Dernière visite : ") +
                             (fiche.dateDerniereVisite ? DemandeFormats::dateHeure(*fiche.dateDerniereVisite)
                                                       : QStringLiteral("jamais")),
                         carte, AppTextStyles::texteLeger()));
        QPushButton* choisir =
            boutonPanneau(QStringLiteral("Choisir cette fiche"), QStringLiteral("choisirFiche"), carte);
        choisir->setEnabled(actif);
        // Captures copies of the id and label, so the button doesn't depend on the list of results
        // staying in place. The false passed to relier() marks the file as one that already
        // existed.
        connect(choisir, &QPushButton::clicked, this, [this, id = fiche.id, libelle = libelleFiche(fiche)] {
            lancerDetache(relier(id, false, libelle), this);
        });
        contenu->addWidget(choisir, 0, Qt::AlignLeft);
        colonne->addWidget(carte);
    }
    // Several files can share a number without being the visitor's, so creation remains possible
    // even with results.
    QPushButton* aucune = boutonPanneau(QStringLiteral("Aucune ne correspond ? Créer la fiche client"),
                                        QStringLiteral("creerFicheAucune"), page);
    aucune->setFlat(true);
    aucune->setEnabled(actif);
    connect(aucune, &QPushButton::clicked, this, [this] { lancerDetache(creerFiche(), this); });
    colonne->addWidget(aucune, 0, Qt::AlignLeft);
}

// Subscribes to the linked client. The caller must have checked that m_clientId is set, as it is
// dereferenced here.
void PanneauTraitement::suivreClient()
{
    // This runs at each drawing, and each client update causes a drawing. Without this test, every
    // update would subscribe again; m_clientSuivi is set before subscribing so that the test
    // already holds if an update comes at once.
    if (m_clientSuivi == m_clientId)
        return;
    m_clientSuivi = m_clientId;
    QPointer<PanneauTraitement> moi(this);
    // The subscription is kept in a member so that it outlives this call. Its errors are ignored:
    // the section keeps the last client received.
    m_suiviClient = conteneur()
                        .lire(clientRepositoryProvider)
                        ->ecouterClientUnique(m_boutiqueId, *m_clientId)
                        .ecouter(
                            [moi](const std::optional<AppClient>& client) {
                                if (!moi)
                                    return;
                                moi->m_client = client;
                                moi->construire();
                            },
                            [](std::exception_ptr) {});
}

QCoro::Task<> PanneauTraitement::rechercher()
{
    const QString telephone = m_demande.telephone.value_or(QString());
    if (telephone.trimmed().isEmpty())
        co_return;
    QPointer<PanneauTraitement> moi(this);
    // Drawing with m_recherche set disables the search button, which prevents a second search
    // during the wait.
    m_recherche = true;
    m_erreurRecherche.reset();
    construire();
    // Unset means the search failed, while an empty list means that no file has this number; the
    // two lead to different cases in casSansClient().
    std::optional<QList<AppClient>> fiches;
    try {
        auto depot = conteneur().lire(clientRepositoryProvider);
        QCoro::Task<QList<AppClient>> recherche =
            depot->rechercherFichesParTelephone(m_boutiqueId, telephone);
        fiches = co_await std::move(recherche);
    } catch (const std::exception&) {
    }
    if (!moi)
        co_return;
    m_recherche = false;
    if (fiches) {
        m_fichesTrouvees = *fiches;
        m_rechercheFaite = true;
    } else {
        m_erreurRecherche = QStringLiteral("La recherche a échoué. Vérifiez votre connexion puis réessayez.");
    }
    construire();
}

// Links a file to the request after confirmation. A refusal or a failure leaves
// m_ficheCreeeNonReliee untouched, so a file just created can still be linked later.
QCoro::Task<> PanneauTraitement::relier(QString clientId, bool ficheCreee, QString libelle)
{
    QPointer<PanneauTraitement> moi(this);
    OptionsConfirmation question;
    question.titre = QStringLiteral("Relier cette fiche à la demande ?");
    question.message =
        QStringLiteral("Fiche : ") + libelle + QStringLiteral("\n\nCe choix ne peut plus être changé.");
    question.libelleConfirmer = QStringLiteral("Relier");
    question.libelleAnnuler = QStringLiteral("Annuler");
    const bool relie = co_await demanderConfirmation(this, std::move(question));
    if (!moi || !relie)
        co_return;
    // Set only after the confirmation, so that a refusal changes nothing; the drawing that follows
    // disables the linking and creation buttons during the call.
    m_occupe = true;
    m_erreur.reset();
    construire();
    std::optional<QString> echec;
    try {
        auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
        const std::optional<QString> client = clientId;
        const std::optional<bool> creee = ficheCreee;
        co_await depot->convertir(m_boutiqueId, m_demande.id, client, creee, false);
    } catch (const Erreur& e) {
        echec = e.message();
    }
    if (!moi)
        co_return;
    m_occupe = false;
    if (echec) {
        m_erreur = echec;
        construire();
        co_return;
    }
    // The local state changes only once the call has succeeded. The pending file is then
    // forgotten, and the drawing takes the linked case before verifier() runs.
    m_clientId = clientId;
    m_ficheCreee = ficheCreee;
    m_ficheCreeeNonReliee.reset();
    m_libelleFicheCreee.clear();
    construire();
    co_await verifier();
}

// Opens the creation form filled with the visitor's details, then goes straight on to linking the
// new file.
QCoro::Task<> PanneauTraitement::creerFiche()
{
    QPointer<PanneauTraitement> moi(this);
    const ClientPrefillDemandeCatalogue prefill{m_demande.nomVisiteur, m_demande.telephone, m_demande.email,
                                                m_demande.reference};
    QCoro::Task<std::optional<QString>> formulaire = ouvrirFormulaire(
        QStringLiteral("/clients/nouveau"), std::any(prefill), &CreateClientScreen::clientCree);
    const std::optional<QString> id = co_await std::move(formulaire);
    // No id means that no created file was announced, so the panel stays as it was.
    if (!moi || !id)
        co_return;
    // Kept before the confirmation is asked: if the user declines or the link fails, the panel
    // offers "Relier la fiche créée" instead of losing track of the file. The form gives back only
    // an id, hence the general label.
    m_ficheCreeeNonReliee = id;
    m_libelleFicheCreee = QStringLiteral("la fiche que vous venez de créer");
    construire();
    co_await relier(*id, true, m_libelleFicheCreee);
}
