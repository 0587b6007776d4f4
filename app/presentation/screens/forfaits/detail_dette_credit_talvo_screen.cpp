/*
 * Shows one credit debt to a super-administrator, who can record a repayment or take it from the
 * actor's wallet. The constructor sets a fixed bar over an empty zone and registers construire,
 * which goes through the shared access check, has contenu build a whole new body and puts it in
 * place of the old one. The last debt and wallet amount read stay in members because the buttons
 * use them later, outside the build, when ouvrir opens the dialog. After an accepted dialog ouvrir
 * only shows a message; the figures on the page come from the watched providers.
 */
#include "app/presentation/screens/forfaits/detail_dette_credit_talvo_screen.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"
#include "app/presentation/screens/forfaits/detail_dette_commun.h"
#include "app/presentation/screens/forfaits/dialogue_remboursement_credit.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString fcfa = QStringLiteral(" FCFA");

} // namespace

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
    // Stays empty until construire puts a body in it; the stretch below gives it all the height
    // left under the bar.
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Registered last, because construire needs m_zoneCorps from its very first run.
    partie([this](Lecteur& l) { construire(l); });
}

void DetailDetteCreditTalvoScreen::construire(Lecteur& l)
{
    // Forgets the former debt before reading again: if the check below ends on a wait, a refusal
    // or a failure, ouvrir finds no debt and does nothing.
    m_dette.reset();
    const LectureDette lecture =
        lireDetteAutorisee(l, m_detteId, AppTypeCompte::supraAdmin, QStringLiteral("etatDetail"),
                           QStringLiteral("Erreur : "), this);
    if (!lecture.dette)
        return remplacerCorpsEcran(m_corps, lecture.etat, m_zoneCorps);
    m_dette = lecture.dette;
    remplacerCorpsEcran(m_corps, contenu(l, *m_dette), m_zoneCorps);
}

QWidget* DetailDetteCreditTalvoScreen::contenu(Lecteur& l, const AppDetteCreditTalvo& d)
{
    // Watched here because the actor's id is known only from the debt. Its wait and its failure
    // have no page of their own: without an amount the line reads "…" and the rest of the page is
    // still built.
    const EtatAsync<double> ovami = l.watch(ovamiActeurProvider(d.acteurId));
    m_ovami = ovami.valeur();
    // m_corps is still the old body at this point, since construire replaces it only after this
    // method returns; pageDette takes the scroll place from it.
    const PageDette corps = pageDette(this, m_corps);
    QVBoxLayout* colonne = corps.colonne;
    QWidget* page = corps.page;

    QFrame* carte = carteDette(QStringLiteral("carteDetail"), page);
    // The cast checks nothing at run time: it holds only as long as carteDette gives its frame a
    // QVBoxLayout.
    auto* lignes = static_cast<QVBoxLayout*>(carte->layout());
    ajouterLigneDetail(lignes, QStringLiteral("Acteur"), d.nomAffiche(), QStringLiteral("valeurActeur"));
    ajouterLignesDette(lignes, d, QStringLiteral("Crédit Talvo remis"), QStringLiteral("Montant dû"));
    auto* separateur = new QFrame(carte);
    separateur->setFrameShape(QFrame::HLine);
    lignes->addWidget(separateur);
    ajouterLigneDetail(lignes, QStringLiteral("Ovami du dealer"),
                       m_ovami ? formaterMontantEntier(*m_ovami) : QStringLiteral("…"),
                       QStringLiteral("valeurOvami"));
    colonne->addWidget(carte);

    // Decides both buttons and the note: a settled debt gives the buttons an empty function
    // instead of an action. The actions capture only the screen, so a click uses the debt held in
    // m_dette at that moment, not a copy from the build.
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

    const TextesHistoriqueDette historique{
        QStringLiteral("Erreur : "), QStringLiteral("Aucun remboursement."),
        [](const credit::AppRemboursementDette& r) -> QString {
            // Any type other than "prelevement_ovami" reads "Paiement", an unknown one included,
            // whereas the debtor's screen shows an unknown type as it is.
            return (r.type == QLatin1String("prelevement_ovami") ? QStringLiteral("Prélèvement Ovami")
                                                                 : QStringLiteral("Paiement")) +
                   QStringLiteral(" — ") + formaterMontantEntier(r.montantFcfaEnc) + fcfa;
        }};
    ajouterHistoriqueDette(l, d.id, historique, colonne, page);
    // Takes the spare height, so a short page keeps its card and buttons at the top instead of
    // spreading them.
    colonne->addStretch(1);
    return corps.zone;
}

// One path serves both buttons: prelevement is passed on to the dialog and picks the final
// message, true for a levy on the wallet, false for a payment.
QCoro::Task<> DetailDetteCreditTalvoScreen::ouvrir(bool prelevement)
{
    if (!m_dette)
        co_return;
    // Both the screen and the dialog can be destroyed while the answer is awaited. The QPointers
    // then become null, where plain pointers would dangle.
    QPointer<DetailDetteCreditTalvoScreen> moi(this);
    QPointer<DialogueRemboursementCredit> dialogue(
        new DialogueRemboursementCredit(conteneur().lire(detteCreditTalvoRepositoryProvider), *m_dette,
                                        prelevement, m_ovami.value_or(0), this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    // The dialog may already have gone along with the screen. If not, it is released here,
    // otherwise each opening would leave one more dialog attached to the screen.
    if (dialogue)
        dialogue->deleteLater();
    // moi is tested before anything touches this again, as a coroutine can resume after its object
    // is gone. A dialog closed without acceptance ends silently.
    if (!moi || reponse != QDialog::Accepted)
        co_return;
    afficherMessage(this,
                    prelevement ? QStringLiteral("Prélèvement enregistré.")
                                : QStringLiteral("Remboursement enregistré."),
                    BarreMessage::Genre::Succes);
}
