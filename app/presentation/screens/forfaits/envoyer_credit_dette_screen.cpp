/*
 * Records credit handed to a network actor as a debt in FCFA, from a form open to the supraAdmin
 * profile alone. The watched profile selects one of three stacked pages and, the first time access
 * is granted, starts the load of the debtors. Input handlers change members, then actualiser
 * copies those members to the widgets. envoyer checks the input, settles the debt id and hands the
 * repository call to a confirmation dialog as an action. Acceptance empties the form; any other
 * outcome leaves the input and the id in place for another try.
 */
#include "app/presentation/screens/forfaits/envoyer_credit_dette_screen.h"

#include <memory>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/forfaits/dette_credit_talvo_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"
#include "app/presentation/screens/forfaits/dialogue_confirmation_dette.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/section_repliable.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/uuid.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

// These two values mark the selected chip and also go to the repository as the reason. The header
// starts m_motif with the same literal as offreLancement, so both must change together or no chip
// is checked at first.
const QString offreLancement = QStringLiteral("offre_lancement");
const QString autre = QStringLiteral("autre");

// A whole number as typed, no decimals.
std::optional<qint64> entierSaisi(const QString& texte)
{
    bool ok = false;
    // " 60 " gives 60, while empty text, "12.5", "1 000" or a number too large for 64 bits gives
    // nullopt. Zero and negative numbers pass here, so the caller has to check the range.
    const qint64 n = texte.trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

// Takes its arguments by value so that they live in the coroutine's own frame until the call ends,
// whatever happens meanwhile to the screen or to the lambda that started it.
QCoro::Task<> envoyerDette(std::shared_ptr<DetteCreditTalvoRepository> depot,
                           QString acteurId,
                           qint64 credits,
                           QString detteId,
                           qint64 montant,
                           QString motif,
                           std::optional<QString> notes)
{
    co_await depot->envoyerEnDette(std::move(acteurId), credits, std::move(detteId), montant,
                                   std::move(motif), std::move(notes));
}

} // namespace

EnvoyerCreditDetteScreen::EnvoyerCreditDetteScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("envoyerCreditDetteScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Envoyer en dette"), this));
    // Pages are selected by index, so the order of insertion counts: 0 is loading, 1 the state
    // text, 2 the form that construireFormulaire adds last.
    m_pages = new QStackedLayout;
    colonne->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));
    auto* pageEtat = new QWidget(this);
    auto* colonneEtat = new QVBoxLayout(pageEtat);
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatEnvoi"), pageEtat);
    colonneEtat->addWidget(m_etat);
    m_pages->addWidget(pageEtat);
    // Comes before the observer below, which can show page 2 and start a load that ends in
    // actualiser, where the form's widgets are used.
    construireFormulaire();

    partie([this](Lecteur& l) {
        const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
        if (profil.aErreur()) {
            montrerEtat(QStringLiteral("Erreur : ") + texteErreur(profil.exception()));
            return;
        }
        // A reload that still holds an earlier profile falls through, so the form stays in view
        // instead of giving way to the loading page.
        if (profil.enChargement() && !profil.aDonnee()) {
            m_pages->setCurrentIndex(0);
            return;
        }
        // A profile that is absent is refused like one of another account type.
        const std::optional<AppUserProfile> p = profilCourant(profil);
        if (!p || p->typeCompte != AppTypeCompte::supraAdmin) {
            montrerEtat(QStringLiteral("— Accès restreint —"));
            return;
        }
        m_pages->setCurrentIndex(m_charge ? 2 : 0);
        // The observer can run again when the profile changes; the flag, raised before the task
        // starts and not lowered afterwards, keeps the debtors from being loaded twice.
        if (!m_chargementLance) {
            m_chargementLance = true;
            lancerDetache(chargerDebiteurs(), this);
        }
    });
}

void EnvoyerCreditDetteScreen::construireFormulaire()
{
    const ColonneDefilante zone = colonneDefilanteCentree(this, 560, 16, 12);
    QVBoxLayout* colonne = zone.colonne;
    QWidget* formulaire = zone.contenu;

    colonne->addWidget(texteEcran(QStringLiteral("L'acteur reçoit les Crédit Talvo tout de suite et devra "
                                                 "rembourser le montant en FCFA à TALVO. Aucune commission "
                                                 "n'est versée."),
                                  QStringLiteral("noteEnvoi"), AppTextStyles::texteCourant(), formulaire));
    m_champDebiteur = new SearchSelectField(QStringLiteral("Acteur réseau"), formulaire);
    m_champDebiteur->setObjectName(QStringLiteral("acteur"));
    connect(m_champDebiteur, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_debiteur = id;
        actualiser();
    });
    colonne->addWidget(m_champDebiteur);
    m_credits = champTexte(QStringLiteral("champCredits"), QStringLiteral("Nombre de Crédit Talvo"),
                           QStringLiteral("Ex : 100"), {}, formulaire);
    m_montant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant à rembourser (FCFA)"),
                           QStringLiteral("Ex : 60"), {}, formulaire);
    colonne->addWidget(m_credits);
    colonne->addWidget(m_montant);

    colonne->addWidget(texteEcran(QStringLiteral("Motif"), QStringLiteral("libelleMotif"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), formulaire));
    auto* motifs = new QHBoxLayout;
    m_motifOffre = new PuceChoix(QStringLiteral("Offre de lancement"), QStringLiteral("motifOffreLancement"),
                                 formulaire);
    m_motifAutre = new PuceChoix(QStringLiteral("Autre"), QStringLiteral("motifAutre"), formulaire);
    connect(m_motifOffre, &QPushButton::clicked, this, [this] { choisirMotif(offreLancement); });
    connect(m_motifAutre, &QPushButton::clicked, this, [this] { choisirMotif(autre); });
    motifs->addWidget(m_motifOffre);
    motifs->addWidget(m_motifAutre);
    motifs->addStretch(1);
    colonne->addLayout(motifs);

    QVBoxLayout* section =
        sectionRepliable(QStringLiteral("sectionNotes"), QStringLiteral("Ajouter des notes (facultatif)"),
                         formulaire, colonne);
    QWidget* contenu = section->parentWidget();
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         {}, contenu);
    section->addWidget(m_notes);
    section->addWidget(texteEcran(QStringLiteral("Visible par le dealer"), QStringLiteral("remarqueNotes"),
                                  AppTextStyles::texteLeger(), contenu));

    m_messageErreur = texteEcran(
        QString(), QStringLiteral("erreurEnvoi"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::erreur)), formulaire);
    m_messageSucces = texteEcran(
        QString(), QStringLiteral("succesEnvoi"),
        AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), formulaire);
    colonne->addWidget(m_messageErreur);
    colonne->addWidget(m_messageSucces);
    auto* bouton = new PrimaryButton(
        QStringLiteral("Envoyer en dette"), [this] { lancerDetache(envoyer(), this); }, formulaire);
    bouton->setObjectName(QStringLiteral("envoyerEnDette"));
    colonne->addWidget(bouton);
    colonne->addStretch(1);
    m_pages->addWidget(zone.zone);
    // Sets the first state: the chip of the default reason checked and both message labels hidden.
    actualiser();
}

// Loads the debtors into locals and touches the members only after the wait. A failure still ends
// with m_charge set: the form opens with an empty list and the error text under it.
QCoro::Task<> EnvoyerCreditDetteScreen::chargerDebiteurs()
{
    // The screen can be destroyed during the wait; the pointer then reads null and the coroutine
    // ends without using this.
    QPointer<EnvoyerCreditDetteScreen> moi(this);
    std::optional<QString> erreur;
    QList<AppActeurDebiteur> debiteurs;
    try {
        const std::shared_ptr<DetteCreditTalvoRepository> depot =
            conteneur().lire(detteCreditTalvoRepositoryProvider);
        debiteurs = co_await depot->chargerActeursActifs();
    } catch (...) {
        erreur =
            QStringLiteral("Impossible de charger les acteurs : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_debiteurs = debiteurs;
    m_erreur = erreur;
    m_charge = true;
    actualiser();
    // Leaves the loading page only. If the profile was refused or failed during the load, page 1
    // stays in front.
    if (m_pages->currentIndex() == 0)
        m_pages->setCurrentIndex(2);
}

void EnvoyerCreditDetteScreen::montrerEtat(const QString& texte)
{
    m_etat->setText(texte);
    m_pages->setCurrentIndex(1);
}

void EnvoyerCreditDetteScreen::choisirMotif(const QString& motif)
{
    // The two chips exclude each other through this member: actualiser sets both from it, so
    // clicking the chosen chip again leaves it checked.
    m_motif = motif;
    actualiser();
}

// Copies the members to the widgets, so each change to the debtor, the reason or a message is
// followed by a call to it. The text fields for credits, amount and notes are not touched, which
// leaves typed input alone.
void EnvoyerCreditDetteScreen::actualiser()
{
    QList<SearchSelectItem> items;
    // The id ends the label so that actors with the same name can be told apart: name N, type T
    // and id 7 give "N (T) — 7".
    for (const AppActeurDebiteur& a : m_debiteurs)
        items.append({a.id, a.nom + QStringLiteral(" (") + a.type + QStringLiteral(") — ") + a.id});
    m_champDebiteur->definirItems(items);
    m_champDebiteur->definirIdSelectionne(m_debiteur);
    m_motifOffre->setChecked(m_motif == offreLancement);
    m_motifAutre->setChecked(m_motif == autre);
    m_messageErreur->setText(m_erreur.value_or(QString()));
    m_messageErreur->setVisible(m_erreur.has_value());
    m_messageSucces->setText(m_succes.value_or(QString()));
    m_messageSucces->setVisible(m_succes.has_value());
}

// Works in four steps: check the input, keep or renew the debt id, wait for the confirmation
// dialog, then clear the form if it was accepted.
QCoro::Task<> EnvoyerCreditDetteScreen::envoyer()
{
    const std::optional<qint64> credits = entierSaisi(m_credits->texte());
    const std::optional<qint64> montant = entierSaisi(m_montant->texte());
    // The first failing test gives the message. Each number is tested for presence before its
    // value is read, so "abc" and "0" credits end in the same text; past this chain all three
    // values are present.
    if (!m_debiteur)
        m_erreur = QStringLiteral("Choisissez un acteur.");
    else if (!credits || *credits <= 0)
        m_erreur = QStringLiteral("Le nombre de Crédit Talvo doit être un entier positif.");
    else if (!montant || *montant < 1)
        m_erreur = QStringLiteral("Le montant en FCFA à rembourser doit être un entier positif.");
    else
        m_erreur.reset();
    if (m_erreur) {
        actualiser();
        co_return;
    }
    const QString notes = m_notes->texte().trimmed();
    // Built from the parsed numbers, so "0100" and "100" count as the same input. Debtor 7, 100
    // credits, 60 FCFA and no notes give "7|100|60|offre_lancement|".
    const QString signature =
        QStringList{*m_debiteur, QString::number(*credits), QString::number(*montant), m_motif, notes}.join(
            QLatin1Char('|'));
    // Unchanged input keeps its id, so a new try after a failure or a cancel names the same debt.
    // Changing the amount from 60 to 70 changes the signature and draws a new id.
    if (!m_detteId || m_signature != signature) {
        m_detteId = uuidV4();
        m_signature = signature;
    }
    // Falls back to the id when the list has no entry for the debtor.
    QString nom = *m_debiteur;
    for (const AppActeurDebiteur& a : m_debiteurs)
        if (a.id == *m_debiteur)
            nom = a.nom;
    // Clears the messages of an earlier attempt before the dialog opens.
    m_erreur.reset();
    m_succes.reset();
    actualiser();

    // The conversion to double serves the display; the repository receives the 64-bit integers.
    const QString texteCredits = formaterMontantEntier(double(*credits));
    const QString texteMontant = formaterMontantEntier(double(*montant));
    const QString message = QStringLiteral("Vous envoyez ") + texteCredits +
                            QStringLiteral(" Crédit Talvo à ") + nom + QStringLiteral(". ") + nom +
                            QStringLiteral(" devra rembourser ") + texteMontant +
                            QStringLiteral(" FCFA à TALVO.");
    const std::shared_ptr<DetteCreditTalvoRepository> depot =
        conteneur().lire(detteCreditTalvoRepositoryProvider);
    // Local copies let the lambda capture values instead of this. The action then depends neither
    // on the screen's life nor on later changes to the members, and each call of it sends the same
    // debt id.
    const QString acteurId = *m_debiteur;
    const QString detteId = *m_detteId;
    const QString motif = m_motif;
    // Empty notes are sent as no value rather than as an empty string.
    const std::optional<QString> notesEnvoyees = notes.isEmpty() ? std::nullopt : std::optional(notes);
    const qint64 nombreCredits = *credits;
    const qint64 montantFcfa = *montant;
    DialogueConfirmationDette::Action action = [=] {
        return envoyerDette(depot, acteurId, nombreCredits, detteId, montantFcfa, motif, notesEnvoyees);
    };
    QPointer<EnvoyerCreditDetteScreen> moi(this);
    // The dialog is a child of the screen and is destroyed with it, hence a guarded pointer for
    // each, tested separately after the wait.
    QPointer<DialogueConfirmationDette> dialogue(
        new DialogueConfirmationDette(message, std::move(action), this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    // Without acceptance the fields, the id and the signature stay as they are, which is what lets
    // the next try reuse the id.
    if (!moi || reponse != QDialog::Accepted)
        co_return;
    m_succes = texteCredits + QStringLiteral(" Crédit Talvo envoyés à ") + nom +
               QStringLiteral(". Dette de ") + texteMontant + QStringLiteral(" FCFA enregistrée.");
    m_credits->definirTexte(QString());
    m_montant->definirTexte(QString());
    m_notes->definirTexte(QString());
    m_debiteur.reset();
    // The debt is now recorded, so its id must not serve again: typing the same values once more
    // has to create a second debt. The chosen reason is kept for the next entry.
    m_detteId.reset();
    m_signature.reset();
    actualiser();
}
