/*
 * Fills the shared sales-document editor for a quote and adds an optional expiry date to it. The
 * date lives in m_dateExpiration: remplir loads it from a stored quote, the picker replaces it,
 * the button shows it and sauvegarder writes it. Whether m_devis is set decides between modifying
 * that quote and creating a new one.
 */
#include "app/presentation/screens/ventes/create_devis_screen.h"

#include <QVBoxLayout>

#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/valeur.h"

// The base class is initialised first, so devis is tested for the titles before it is moved into
// m_devis.
CreateDevisScreen::CreateDevisScreen(Conteneur& conteneur, std::optional<AppDevis> devis, QWidget* parent)
    : EditeurDocumentVente(
          conteneur,
          {devis ? QStringLiteral("Modifier le devis") : QStringLiteral("Nouveau devis"),
           QStringLiteral("Devis"), QStringLiteral("creer_devis"),
           devis ? QStringLiteral("Enregistrer les modifications") : QStringLiteral("Créer le devis")},
          parent)
    , m_devis(std::move(devis))
{
    setObjectName(QStringLiteral("createDevisScreen"));
    demarrer();
}

CreateDevisScreen::~CreateDevisScreen() = default;

void CreateDevisScreen::remplir(const QList<ArticlesTableData>&)
{
    // A new quote has nothing to load and keeps the form's starting values.
    if (!m_devis)
        return;
    m_clientId = m_devis->clientId;
    m_remise->definirTexte(m_devis->remiseGlobale.texte());
    m_notes->definirTexte(m_devis->notes.value_or(QString()));
    m_dateExpiration = m_devis->dateExpiration;
    m_lignes = m_devis->lignes;
    // A quote without VAT leaves m_modePrix at the value it already had.
    if (m_devis->avecTva)
        m_modePrix = m_devis->modePrix;
}

void CreateDevisScreen::ajouterChampsIntermediaires(QWidget* contenu, QVBoxLayout* colonne)
{
    auto* bouton = new SecondaryButton(
        QString(), [this] { lancerDetache(_choisirDateExpiration(), this); }, contenu);
    bouton->setObjectName(QStringLiteral("choixDateExpiration"));
    // activerChampsIntermediaires and afficherDateExpiration use this pointer without testing it,
    // so the button has to be created before either is called.
    m_boutonDate = bouton;
    colonne->addWidget(bouton);
    // The button is created with an empty text; this gives it its label, with the date when one is
    // already set.
    afficherDateExpiration();
}

void CreateDevisScreen::activerChampsIntermediaires(bool actifs)
{
    m_boutonDate->setEnabled(actifs);
}

void CreateDevisScreen::afficherDateExpiration()
{
    // Day and month carry no leading zero: 5 March 2025 reads "Expire le 5/3/2025".
    m_boutonDate->setText(m_dateExpiration ? QStringLiteral("Expire le ") +
                                                 m_dateExpiration->date().toString(QStringLiteral("d/M/yyyy"))
                                           : QStringLiteral("Date d'expiration (optionnel)"));
}

// A day from today to a year ahead; a stored day already past opens the picker on today and stays until
// another is picked.
QCoro::Task<> CreateDevisScreen::_choisirDateExpiration()
{
    QPointer<CreateDevisScreen> moi(this);
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    // With today at 10 March, a stored 20 March opens on 20 March, a stored 1 March on 10 March,
    // and no date on 9 April, thirty days ahead. The lower bound keeps the initial day inside the
    // range given to the picker.
    const QDate initiale =
        m_dateExpiration ? std::max(m_dateExpiration->date(), aujourdhui) : aujourdhui.addDays(30);
    // The dialog is a child of this screen and dies with it, hence a QPointer and the test of both
    // pointers after the wait.
    QPointer<DialogueDate> dialogue = new DialogueDate(initiale, aujourdhui, aujourdhui.addDays(365), this);
    dialogue->setObjectName(QStringLiteral("dialogueDateExpiration"));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    if (reponse == QDialog::Accepted) {
        // Only the day matters, so the time is set to the start of that day. A dismissed dialog
        // skips this block and the former date stays.
        m_dateExpiration = dialogue->date().startOfDay();
        afficherDateExpiration();
        redessiner();
    }
    dialogue->deleteLater();
}

QCoro::Task<> CreateDevisScreen::sauvegarder(QString uid,
                                             QString boutiqueId,
                                             QList<AppLigneDocumentVente> lignes,
                                             Nombre remiseGlobale,
                                             std::optional<QString> notes)
{
    QPointer<CreateDevisScreen> moi(this);
    // Repository and router are held in locals from before the wait, so the write does not depend
    // on the screen staying open.
    const std::shared_ptr<DevisRepository> depot = conteneur().lire(devisRepositoryProvider);
    const std::shared_ptr<Routeur> routeur = conteneur().lire(appRouterProvider);
    if (m_devis) {
        QCoro::Task<> ecriture =
            depot->modifierDevis(uid, boutiqueId, m_devis->id, *m_clientId, std::move(lignes), remiseGlobale,
                                 m_configTva.tvaActive, m_modePrix, m_decimales, m_dateExpiration, notes);
        co_await std::move(ecriture);
        // The write is finished at this point; if the screen is gone, only the message and the
        // navigation are skipped.
        if (!moi)
            co_return;
        afficherMessage(this, QStringLiteral("Devis modifié."));
        routeur->pop();
        co_return;
    }
    QCoro::Task<QString> creation =
        depot->creerDevis(uid, boutiqueId, *m_clientId, std::move(lignes), remiseGlobale,
                          m_configTva.tvaActive, m_modePrix, m_decimales, m_dateExpiration, notes);
    const QString id = co_await std::move(creation);
    if (!moi)
        co_return;
    afficherMessage(this, QStringLiteral("Devis créé."));
    // The new quote's page takes the editor's place, whereas a modification simply pops back to
    // the previous page.
    remplacer(*routeur, QStringLiteral("/devis/") + id);
}
