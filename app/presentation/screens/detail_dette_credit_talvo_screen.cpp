/*
 * Shows one credit debt with its repayment history to a supraAdmin account and lets that user
 * record a repayment or a deduction from the Ovami balance. construire checks the profile, then
 * the debt, and replaces the body with a message, a loading page or the page built by contenu. The
 * debt and balance shown are kept in m_dette and m_ovami, which ouvrir hands to the repayment
 * dialogue when a button is clicked.
 */
#include "app/presentation/screens/detail_dette_credit_talvo_screen.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/formats_credit.h"
#include "app/data/models/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/dettes_credit_providers.h"
#include "app/presentation/screens/dialogue_remboursement_credit.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/boutons_app.h"
#include "app/presentation/widgets/colonne_defilante.h"
#include "app/presentation/widgets/elements_dette_credit.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString fcfa = QStringLiteral(" FCFA");

// Messages that replace the whole body share one object name; the flag only selects the error
// style. Callers leave it out for plain notices such as restricted access.
QWidget* etat(const QString& texte, QWidget* parent, bool erreur = false)
{
    return erreur ? texteErreurCentreEcran(texte, QStringLiteral("etatDetail"), parent)
                  : texteCentreEcran(texte, QStringLiteral("etatDetail"), parent);
}

} // namespace

// The application bar is created once and stays in place, while m_zoneCorps receives each new
// body. It must exist before partie registers construire, which places its result there.
DetailDetteCreditTalvoScreen::DetailDetteCreditTalvoScreen(Conteneur& conteneur,
                                                           QString detteId,
                                                           QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_detteId(std::move(detteId))
{
    setObjectName(QStringLiteral("detailDetteCreditTalvoScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Détail de la dette"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

// Each exit puts exactly one body in m_zoneCorps. The order matters: the debt is requested only
// once the profile has been accepted, so other account types never reach that read.
void DetailDetteCreditTalvoScreen::construire(Lecteur& l)
{
    // Cleared first so that every early exit below leaves no debt behind; ouvrir then returns at
    // once instead of working on one that is no longer displayed.
    m_dette.reset();
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    if (profil.aErreur())
        return remplacerCorpsEcran(
            m_corps, etat(QStringLiteral("Erreur : ") + texteErreur(profil.exception()), this), m_zoneCorps);
    // Loading hides the page only when there is no profile yet. A refresh that still carries data
    // goes on, which avoids replacing the page with a loading indicator.
    if (profil.enChargement() && !profil.aDonnee())
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // A missing profile is handled like the wrong account type, so a signed-out state also ends on
    // the restricted message.
    if (!p || p->typeCompte != AppTypeCompte::supraAdmin)
        return remplacerCorpsEcran(m_corps, etat(QStringLiteral("— Accès restreint —"), this), m_zoneCorps);
    const EtatAsync<std::optional<AppDetteCreditTalvo>> dette = l.watch(detteCreditTalvoProvider(m_detteId));
    if (dette.aErreur())
        return remplacerCorpsEcran(
            m_corps, etat(QStringLiteral("Erreur : ") + texteErreur(dette.exception()), this, true),
            m_zoneCorps);
    if (!dette.aDonnee())
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    // The value has two levels: the outer one says that the read has delivered, the inner one
    // whether a debt was found. An empty inner value therefore means "not found", not "still
    // loading".
    if (!*dette.valeur())
        return remplacerCorpsEcran(m_corps, etat(QStringLiteral("Dette introuvable."), this), m_zoneCorps);
    // Stored as a member because the button callbacks run after this method has returned, when the
    // local dette is gone.
    m_dette = **dette.valeur();
    remplacerCorpsEcran(m_corps, contenu(l, *m_dette), m_zoneCorps);
}

// Builds the scrollable page and returns its scroll area without installing it; construire does
// that. The balance and the history are watched here, so they are requested only once a debt is
// available.
QWidget* DetailDetteCreditTalvoScreen::contenu(Lecteur& l, const AppDetteCreditTalvo& d)
{
    const EtatAsync<double> ovami = l.watch(ovamiActeurProvider(d.acteurId));
    // Stays empty while the balance has no value. The card then shows "…", and ouvrir passes 0 to
    // the dialogue.
    m_ovami = ovami.valeur();
    const ColonneDefilante defilante = colonneDefilante(this, 0, 0);
    auto* centrage = new QWidget(defilante.contenu);
    defilante.colonne->addWidget(centrage);
    QVBoxLayout* colonne = colonneCentree(centrage, 720, 16, 12);
    QWidget* page = colonne->parentWidget();
    // Must run while m_corps is still the previous body, since it needs the old and the new scroll
    // area together; construire swaps them only after this method returns.
    garderDefilement(m_corps, defilante.zone);

    QFrame* carte = carteDette(QStringLiteral("carteDetail"), page);
    // The cast is unchecked, so it relies on carteDette giving its frame a QVBoxLayout. Changing
    // the layout type there would break this line.
    auto* lignes = static_cast<QVBoxLayout*>(carte->layout());
    ajouterLigneDetail(lignes, QStringLiteral("Acteur"), d.nomAffiche(), QStringLiteral("valeurActeur"));
    ajouterLigneDetail(lignes, QStringLiteral("Crédit Talvo remis"), formaterMontantEntier(d.creditsTalvoEnc),
                       QStringLiteral("valeurCredits"));
    ajouterLigneDetail(lignes, QStringLiteral("Montant dû"), formaterMontantEntier(d.montantFcfaEnc) + fcfa,
                       QStringLiteral("valeurMontant"));
    ajouterLigneDetail(lignes, QStringLiteral("Reste à payer"), formaterMontantEntier(d.resteFcfaEnc) + fcfa,
                       QStringLiteral("valeurReste"));
    ajouterLigneDetail(lignes, QStringLiteral("Statut"),
                       d.estOuverte() ? QStringLiteral("Ouverte") : QStringLiteral("Soldée"),
                       QStringLiteral("valeurStatut"));
    ajouterLigneDetail(lignes, QStringLiteral("Motif"), libelleMotifDette(d.motif),
                       QStringLiteral("valeurMotif"));
    ajouterLigneDetail(lignes, QStringLiteral("Date"), formaterDateHeure(d.dateCreation),
                       QStringLiteral("valeurDate"));
    // An absent note and an empty one are treated alike: no row at all rather than a label with
    // nothing beside it.
    if (d.notes && !d.notes->isEmpty())
        ajouterLigneDetail(lignes, QStringLiteral("Notes"), *d.notes, QStringLiteral("valeurNotes"));
    auto* separateur = new QFrame(carte);
    separateur->setFrameShape(QFrame::HLine);
    lignes->addWidget(separateur);
    ajouterLigneDetail(lignes, QStringLiteral("Ovami du dealer"),
                       m_ovami ? formaterMontantEntier(*m_ovami) : QStringLiteral("…"),
                       QStringLiteral("valeurOvami"));
    colonne->addWidget(carte);

    // Both buttons remain on the page for a settled debt, but they receive an empty callback, and
    // the note below explains why. The boolean given to ouvrir is the only difference between
    // them: false for a payment, true for a deduction.
    const bool ouverte = d.estOuverte();
    auto* paiement =
        new PrimaryButton(QStringLiteral("Enregistrer un remboursement"),
                          ouverte ? std::function<void()>([this] { lancerDetache(ouvrir(false), this); })
                                  : std::function<void()>(),
                          page);
    paiement->setObjectName(QStringLiteral("enregistrerRemboursement"));
    auto* prelevement =
        new PrimaryButton(QStringLiteral("Prélever sur le Ovami"),
                          ouverte ? std::function<void()>([this] { lancerDetache(ouvrir(true), this); })
                                  : std::function<void()>(),
                          page);
    prelevement->setObjectName(QStringLiteral("prelever"));
    colonne->addWidget(paiement);
    colonne->addWidget(prelevement);
    if (!ouverte)
        colonne->addWidget(
            texteEcran(QStringLiteral("Cette dette est soldée : plus aucun remboursement possible."),
                       QStringLiteral("noteSoldee"), AppTextStyles::texteLeger(), page));

    colonne->addWidget(texteEcran(QStringLiteral("Historique des remboursements"),
                                  QStringLiteral("titreHistorique"), AppTextStyles::sousTitre(), page));
    const EtatAsync<QList<credit::AppRemboursementDette>> remboursements =
        l.watch(remboursementsDetteCreditProvider(d.id));
    // The history has its own error, loading and empty states, so a failure here replaces only
    // this section and leaves the debt card and buttons usable.
    if (remboursements.aErreur()) {
        colonne->addWidget(
            texteErreurCentreEcran(QStringLiteral("Erreur : ") + texteErreur(remboursements.exception()),
                                   QStringLiteral("etatHistorique"), page));
    } else if (!remboursements.aDonnee()) {
        colonne->addWidget(indicateurProgression(page, QStringLiteral("chargementHistorique")), 0,
                           Qt::AlignHCenter);
    } else if (remboursements.valeur()->isEmpty()) {
        colonne->addWidget(
            texteCentreEcran(QStringLiteral("Aucun remboursement."), QStringLiteral("etatHistorique"), page));
    } else {
        for (const credit::AppRemboursementDette& r : *remboursements.valeur()) {
            const QString titre =
                (r.type == QLatin1String("prelevement_ovami") ? QStringLiteral("Prélèvement Ovami")
                                                              : QStringLiteral("Paiement")) +
                QStringLiteral(" — ") + formaterMontantEntier(r.montantFcfaEnc) + fcfa;
            colonne->addWidget(carteRemboursement(r, titre, page));
        }
    }
    // The stretch takes the spare height, keeping the cards at the top when the history is short.
    colonne->addStretch(1);
    return defilante.zone;
}

// Opens the repayment dialogue for the displayed debt and waits for its answer. A success message
// follows only an accepted dialogue; closing it any other way ends silently.
QCoro::Task<> DetailDetteCreditTalvoScreen::ouvrir(bool prelevement)
{
    if (!m_dette)
        co_return;
    // Screen and dialogue are tracked separately because either can be destroyed during the wait,
    // and a QPointer becomes null when that happens.
    QPointer<DetailDetteCreditTalvoScreen> moi(this);
    QPointer<DialogueRemboursementCredit> dialogue(
        new DialogueRemboursementCredit(conteneur().lire(detteCreditTalvoRepositoryProvider), *m_dette,
                                        prelevement, m_ovami.value_or(0), this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    // The dialogue is released before the screen is tested, so it is also cleaned up when the
    // screen has gone or the answer was a refusal.
    if (dialogue)
        dialogue->deleteLater();
    if (!moi || reponse != QDialog::Accepted)
        co_return;
    afficherMessage(this,
                    prelevement ? QStringLiteral("Prélèvement enregistré.")
                                : QStringLiteral("Remboursement enregistré."),
                    BarreMessage::Genre::Succes);
}
