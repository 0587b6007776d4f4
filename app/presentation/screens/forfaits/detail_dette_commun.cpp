/*
 * Builds the pieces both debt detail screens share: a gate that reads the profile and then the
 * debt, a scrolled page, the debt's lines and its repayment history. A screen calls
 * lireDetteAutorisee first and shows the widget it returns when there is no debt. Otherwise it
 * makes the page with pageDette, fills a card through ajouterLignesDette and ends with
 * ajouterHistoriqueDette. Nothing is kept between calls: the reader, the parents and the layouts
 * come from the caller.
 */
#include "app/presentation/screens/forfaits/detail_dette_commun.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "platform/state/observation.h"
#include "platform/values/texte_erreur.h"

namespace
{
const QString fcfa = QStringLiteral(" FCFA");
} // namespace

LectureDette lireDetteAutorisee(Lecteur& l,
                                const QString& detteId,
                                AppTypeCompte type,
                                const QString& nomEtat,
                                const QString& prefixeErreur,
                                QWidget* ecran)
{
    // Pairs a centred text with an empty debt, so the caller needs to test only the debt to know
    // which half to use.
    const auto etat = [&](const QString& texte, bool erreur = false) {
        return LectureDette{erreur ? texteErreurCentreEcran(texte, nomEtat, ecran)
                                   : texteCentreEcran(texte, nomEtat, ecran),
                            std::nullopt};
    };
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    if (profil.aErreur())
        return etat(QStringLiteral("Erreur : ") + texteErreur(profil.exception()));
    // Waits only while there is no profile at all: a reload that still holds one goes on, so the
    // page is not swapped for the wait.
    if (profil.enChargement() && !profil.aDonnee())
        return {pageChargement(ecran), std::nullopt};
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // The debt is watched only past this test, so another type of account does not start its
    // reading. An absent profile is refused like a wrong type.
    if (!p || p->typeCompte != type)
        return etat(QStringLiteral("— Accès restreint —"));
    const EtatAsync<std::optional<AppDetteCreditTalvo>> dette = l.watch(detteCreditTalvoProvider(detteId));
    if (dette.aErreur())
        return etat(prefixeErreur + texteErreur(dette.exception()), true);
    if (!dette.aDonnee())
        return {pageChargement(ecran), std::nullopt};
    // The first * reaches the value that was read, the second the debt itself: a read that
    // succeeded without finding a debt stops here.
    if (!*dette.valeur())
        return etat(QStringLiteral("Dette introuvable."));
    // A null etat goes only with a debt, and every earlier return has a widget and no debt.
    return {nullptr, **dette.valeur()};
}

PageDette pageDette(QWidget* ecran, const QPointer<QWidget>& ancienCorps)
{
    const ColonneDefilante defilante = colonneDefilante(ecran, 0, 0);
    auto* centrage = new QWidget(defilante.contenu);
    defilante.colonne->addWidget(centrage);
    QVBoxLayout* colonne = colonneCentree(centrage, 720, 16, 12);
    // Needs the former body, so both screens replace theirs only after this call. The QPointer is
    // null on a first build or once that widget is destroyed.
    garderDefilement(ancienCorps, defilante.zone);
    // The column's own parent widget is returned, so what the callers create starts as a child of
    // the widget that lays it out, however deep colonneCentree put it.
    return {defilante.zone, colonne, colonne->parentWidget()};
}

void ajouterLignesDette(QVBoxLayout* lignes,
                        const AppDetteCreditTalvo& d,
                        const QString& libelleCredits,
                        const QString& libelleMontant)
{
    ajouterLigneDetail(lignes, libelleCredits, formaterMontantEntier(d.creditsTalvoEnc),
                       QStringLiteral("valeurCredits"));
    ajouterLigneDetail(lignes, libelleMontant, formaterMontantEntier(d.montantFcfaEnc) + fcfa,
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
    // Absent notes and empty notes are treated alike: the line is left out, and "valeurNotes" then
    // does not exist in the card.
    if (d.notes && !d.notes->isEmpty())
        ajouterLigneDetail(lignes, QStringLiteral("Notes"), *d.notes, QStringLiteral("valeurNotes"));
}

void ajouterHistoriqueDette(Lecteur& l,
                            const QString& detteId,
                            const TextesHistoriqueDette& textes,
                            QVBoxLayout* colonne,
                            QWidget* page)
{
    colonne->addWidget(texteEcran(QStringLiteral("Historique des remboursements"),
                                  QStringLiteral("titreHistorique"), AppTextStyles::sousTitre(), page));
    // Watched apart from the debt, so a wait or a failure of the repayments fills only this part
    // and leaves the card above readable.
    const EtatAsync<QList<credit::AppRemboursementDette>> remboursements =
        l.watch(remboursementsDetteCreditProvider(detteId));
    if (remboursements.aErreur()) {
        colonne->addWidget(
            texteErreurCentreEcran(textes.prefixeErreur + texteErreur(remboursements.exception()),
                                   QStringLiteral("etatHistorique"), page));
    } else if (!remboursements.aDonnee()) {
        colonne->addWidget(indicateurProgression(page, QStringLiteral("chargementHistorique")), 0,
                           Qt::AlignHCenter);
    } else if (remboursements.valeur()->isEmpty()) {
        colonne->addWidget(texteCentreEcran(textes.vide, QStringLiteral("etatHistorique"), page));
    } else {
        // The cards keep the order of the list received; nothing is sorted here.
        for (const credit::AppRemboursementDette& r : *remboursements.valeur())
            colonne->addWidget(carteRemboursement(r, textes.titre(r), page));
    }
}
