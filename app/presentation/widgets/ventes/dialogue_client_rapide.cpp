/*
 * Collects a name, a first name and a phone number in a small dialog, then creates the client for
 * the active shop. The dialog only checks and cleans the input; the coroutine reads the shop and
 * user, waits for the dialog, fetches the shop's identification setting and calls the repository.
 * Since widgets can disappear at each wait, it checks its guarded pointers again after the dialog
 * and after the setting is read.
 */
#include "app/presentation/widgets/ventes/dialogue_client_rapide.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/constants/app_countries.h"
#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_phone_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"

namespace
{
// Turns blank input into none: "  Awa " gives "Awa", and three spaces give none.
std::optional<QString> sansBlanc(const QString& texte)
{
    const QString t = texte.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
} // namespace

DialogueClientRapide::DialogueClientRapide(const QString& nom, bool avecExplication, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueClientRapide"));
    setWindowTitle(QStringLiteral("Créer un nouveau client"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    if (avecExplication) {
        auto* explication =
            new QLabel(QStringLiteral("Les autres informations (email, adresse, notes...) pourront être "
                                      "complétées plus tard depuis l'écran Clients."),
                       this);
        explication->setObjectName(QStringLiteral("explicationClient"));
        explication->setWordWrap(true);
        appliquerStyleTexte(explication, AppTextStyles::texteLeger());
        disposition->addWidget(explication);
    }
    m_nom = champTexte(QStringLiteral("champNom"), QStringLiteral("Nom"), QString(), nom, this);
    disposition->addWidget(m_nom);
    m_prenom = champTexte(QStringLiteral("champPrenom"), QStringLiteral("Prénom"),
                          QStringLiteral("Optionnel"), QString(), this);
    disposition->addWidget(m_prenom);
    // Starts on the first country of the list with no number.
    m_telephone = new AppPhoneField(AppCountry::liste().constFirst(), QString(), this);
    m_telephone->setObjectName(QStringLiteral("champTelephone"));
    // The number is mirrored here from the field's signal, and telephone() reads this copy. Until
    // the field reports a change the copy is empty, so telephone() gives none.
    connect(m_telephone, &AppPhoneField::numeroModifie, this,
            [this](const QString& v) { m_valeurTelephone = v; });
    disposition->addWidget(m_telephone);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    // The button goes through valider(), not straight to accept(), so a refused name keeps the
    // dialog open with what was typed.
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créer"), [this] { valider(); });
}

QString DialogueClientRapide::nom() const
{
    return m_nom->texte().trimmed();
}

std::optional<QString> DialogueClientRapide::prenom() const
{
    return sansBlanc(m_prenom->texte());
}

std::optional<QString> DialogueClientRapide::telephone() const
{
    return sansBlanc(m_valeurTelephone);
}

void DialogueClientRapide::valider()
{
    // nom() is already trimmed, so a name made of spaces is refused too.
    if (nom().isEmpty()) {
        m_erreur->setText(QStringLiteral("Le nom est obligatoire."));
        m_erreur->show();
        return;
    }
    accept();
}

// The container is kept by reference across the waits and must outlive the task, while nomInitial
// is copied into the coroutine. The parent must not be null: a null guard is read as a closed view
// and gives none, even after a confirmation.
QCoro::Task<std::optional<QString>>
creerClientRapide(Conteneur& conteneur, QWidget* parent, QString nomInitial, bool avecExplication)
{
    QPointer<QWidget> vue(parent);
    // Both are read before the first wait, so the client goes to the shop that was active when the
    // dialog opened, even if another is chosen meanwhile.
    const std::optional<QString> boutique = conteneur.lire(activeBoutiqueIdProvider);
    // An unknown session state and a signed-out user both end up as none.
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur.lire(authStateProvider).valeur().value_or(std::nullopt);
    if (!boutique || !utilisateur)
        co_return std::nullopt;
    const QString boutiqueId = *boutique;
    const QString uid = utilisateur->uid;
    QPointer<DialogueClientRapide> dialogue = new DialogueClientRapide(nomInitial, avecExplication, parent);
    const int resultat = co_await ouvrirEtAttendre(dialogue.data());
    // The dialog is a child of the parent and is destroyed with it, so neither may be touched
    // before this check.
    if (!vue || !dialogue)
        co_return std::nullopt;
    // Deletion waits for the event loop, so the fields can still be read below; they must be read
    // before the next co_await.
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    SaisieClient saisie{
        .nom = dialogue->nom(), .prenom = dialogue->prenom(), .telephone = dialogue->telephone()};
    // One value of the stream is enough; the setting is not followed afterwards.
    QCoro::Task<AppConfigIdentificationClient> lecture = conteneur.lire(sessionCaisseRepositoryProvider)
                                                             ->ecouterConfigIdentificationClient(boutiqueId)
                                                             .premier();
    const AppConfigIdentificationClient identification = co_await std::move(lecture);
    // If the view went away during the read, no client is created.
    if (!vue)
        co_return std::nullopt;
    QCoro::Task<QString> creation =
        conteneur.lire(clientRepositoryProvider)
            ->creerClient(uid, boutiqueId, std::move(saisie), identification.qrActif);
    co_return co_await std::move(creation);
}
