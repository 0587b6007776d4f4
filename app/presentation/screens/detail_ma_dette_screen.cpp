/*
 * Shows a reseau account one credit debt and the repayments made on it, as a read-only page
 * without any action. construire does all the work: it filters on the profile, reads the debt,
 * builds the card and the history, and installs the result in m_zoneCorps. As no callback needs
 * the debt later, it is held only in local variables.
 */
#include "app/presentation/screens/detail_ma_dette_screen.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/formats_credit.h"
#include "app/data/models/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/dettes_credit_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/colonne_defilante.h"
#include "app/presentation/widgets/elements_dette_credit.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString fcfa = QStringLiteral(" FCFA");

QWidget* etat(const QString& texte, QWidget* parent, bool erreur = false)
{
    return erreur ? texteErreurCentreEcran(texte, QStringLiteral("etatMaDette"), parent)
                  : texteCentreEcran(texte, QStringLiteral("etatMaDette"), parent);
}

// Translates the two known repayment types and returns any other one unchanged, so an unexpected
// type appears under its raw name instead of being passed off as a payment.
QString libelleType(const QString& type)
{
    if (type == QLatin1String("paiement"))
        return QStringLiteral("Paiement");
    if (type == QLatin1String("prelevement_ovami"))
        return QStringLiteral("Prélèvement sur le Ovami");
    return type;
}

} // namespace

// Sets up the fixed frame: the bar on top, then a stretchable zone for the body. partie comes last
// because construire writes into m_zoneCorps.
DetailMaDetteScreen::DetailMaDetteScreen(Conteneur& conteneur, QString detteId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_detteId(std::move(detteId))
{
    setObjectName(QStringLiteral("detailMaDetteScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Détail de la dette"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

// Works as a series of guards, each installing its own body and returning. Code after a guard may
// rely on it: past the last one there is an accepted profile and an existing debt.
void DetailMaDetteScreen::construire(Lecteur& l)
{
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    // The error test comes before the loading test, so a failed profile read shows its message
    // even if the state still carries older data.
    if (profil.aErreur())
        return remplacerCorpsEcran(
            m_corps, etat(QStringLiteral("Erreur : ") + texteErreur(profil.exception()), this), m_zoneCorps);
    if (profil.enChargement() && !profil.aDonnee())
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // Only the reseau type passes. The check stands before the debt is watched, so a refused
    // account does not trigger that read.
    if (!p || p->typeCompte != AppTypeCompte::reseau)
        return remplacerCorpsEcran(m_corps, etat(QStringLiteral("— Accès restreint —"), this), m_zoneCorps);
    const EtatAsync<std::optional<AppDetteCreditTalvo>> dette = l.watch(detteCreditTalvoProvider(m_detteId));
    if (dette.aErreur())
        return remplacerCorpsEcran(
            m_corps,
            etat(QStringLiteral("Impossible de lire cette dette : ") + texteErreur(dette.exception()), this,
                 true),
            m_zoneCorps);
    // Unlike the profile guard, this one looks only at whether data is present; a debt being
    // refreshed stays on screen as long as its last value is available.
    if (!dette.aDonnee())
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    // At this point the read has delivered, so an empty inner optional means that no debt has this
    // id.
    if (!*dette.valeur())
        return remplacerCorpsEcran(m_corps, etat(QStringLiteral("Dette introuvable."), this), m_zoneCorps);
    const AppDetteCreditTalvo& d = **dette.valeur();

    const ColonneDefilante defilante = colonneDefilante(this, 0, 0);
    auto* centrage = new QWidget(defilante.contenu);
    defilante.colonne->addWidget(centrage);
    QVBoxLayout* colonne = colonneCentree(centrage, 720, 16, 12);
    QWidget* page = colonne->parentWidget();
    // Has to come before remplacerCorpsEcran at the end of the method, because m_corps must still
    // designate the body being replaced when the scroll state is carried over.
    garderDefilement(m_corps, defilante.zone);
    QFrame* carte = carteDette(QStringLiteral("carteDetail"), page);
    // Relies on carteDette having installed a QVBoxLayout on the frame; the static_cast does not
    // verify it.
    auto* lignes = static_cast<QVBoxLayout*>(carte->layout());
    ajouterLigneDetail(lignes, QStringLiteral("Crédit Talvo reçus"), formaterMontantEntier(d.creditsTalvoEnc),
                       QStringLiteral("valeurCredits"));
    ajouterLigneDetail(lignes, QStringLiteral("À rembourser"), formaterMontantEntier(d.montantFcfaEnc) + fcfa,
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
    // The optional is tested before it is dereferenced, and an empty text adds no row either.
    if (d.notes && !d.notes->isEmpty())
        ajouterLigneDetail(lignes, QStringLiteral("Notes"), *d.notes, QStringLiteral("valeurNotes"));
    colonne->addWidget(carte);

    colonne->addWidget(texteEcran(QStringLiteral("Historique des remboursements"),
                                  QStringLiteral("titreHistorique"), AppTextStyles::sousTitre(), page));
    // Repayments are looked up with the id of the debt that was read. They arrive separately, so
    // the card above can be shown before the history is ready.
    const EtatAsync<QList<credit::AppRemboursementDette>> remboursements =
        l.watch(remboursementsDetteCreditProvider(d.id));
    // The branches exclude one another, and their order protects the last two: valeur() is
    // dereferenced only after the error and missing-data cases have been ruled out.
    if (remboursements.aErreur()) {
        colonne->addWidget(texteErreurCentreEcran(QStringLiteral("Impossible de lire les remboursements : ") +
                                                      texteErreur(remboursements.exception()),
                                                  QStringLiteral("etatHistorique"), page));
    } else if (!remboursements.aDonnee()) {
        colonne->addWidget(indicateurProgression(page, QStringLiteral("chargementHistorique")), 0,
                           Qt::AlignHCenter);
    } else if (remboursements.valeur()->isEmpty()) {
        colonne->addWidget(texteCentreEcran(QStringLiteral("Aucun remboursement pour le moment."),
                                            QStringLiteral("etatHistorique"), page));
    } else {
        // Cards follow the order of the received list, with no sorting here. For a "paiement"
        // whose amount is formatted as 2500, the title reads "Paiement — 2500 FCFA".
        for (const credit::AppRemboursementDette& r : *remboursements.valeur())
            colonne->addWidget(carteRemboursement(r,
                                                  libelleType(r.type) + QStringLiteral(" — ") +
                                                      formaterMontantEntier(r.montantFcfaEnc) + fcfa,
                                                  page));
    }
    colonne->addStretch(1);
    // The new body is installed only once it is complete, so the previous one stays in place while
    // the page is being assembled.
    remplacerCorpsEcran(m_corps, defilante.zone, m_zoneCorps);
}
