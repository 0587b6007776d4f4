/*
 * Shows a debt and its repayments to a network account, with no action offered. Each run of
 * construire goes through the shared access check, builds a whole new body from the debt just read
 * and swaps it with the old one. Unlike the administrator's screen it keeps no debt between runs,
 * since nothing outside construire uses it.
 */
#include "app/presentation/screens/forfaits/detail_ma_dette_screen.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"
#include "app/presentation/screens/forfaits/detail_dette_commun.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString fcfa = QStringLiteral(" FCFA");

// Gives the two known types a label and returns another value unchanged, so a new type shows under
// its raw name rather than passing for a payment.
QString libelleType(const QString& type)
{
    if (type == QLatin1String("paiement"))
        return QStringLiteral("Paiement");
    if (type == QLatin1String("prelevement_ovami"))
        return QStringLiteral("Prélèvement sur le Ovami");
    return type;
}

} // namespace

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
    // Comes after the layout is complete, because construire puts its result in m_zoneCorps.
    partie([this](Lecteur& l) { construire(l); });
}

void DetailMaDetteScreen::construire(Lecteur& l)
{
    const LectureDette lecture =
        lireDetteAutorisee(l, m_detteId, AppTypeCompte::reseau, QStringLiteral("etatMaDette"),
                           QStringLiteral("Impossible de lire cette dette : "), this);
    if (!lecture.dette)
        return remplacerCorpsEcran(m_corps, lecture.etat, m_zoneCorps);
    // A reference into the local lecture, valid only until this method returns: a handler that
    // runs later must not capture it.
    const AppDetteCreditTalvo& d = *lecture.dette;

    // The old body is still in m_corps here, which lets the new page take over its scroll place.
    const PageDette page = pageDette(this, m_corps);
    QFrame* carte = carteDette(QStringLiteral("carteDetail"), page.page);
    // Relies on carteDette giving its frame a QVBoxLayout; a static_cast would not notice another
    // kind of layout.
    auto* lignes = static_cast<QVBoxLayout*>(carte->layout());
    ajouterLignesDette(lignes, d, QStringLiteral("Crédit Talvo reçus"), QStringLiteral("À rembourser"));
    page.colonne->addWidget(carte);
    const TextesHistoriqueDette historique{QStringLiteral("Impossible de lire les remboursements : "),
                                           QStringLiteral("Aucun remboursement pour le moment."),
                                           [](const credit::AppRemboursementDette& r) -> QString {
                                               // A repayment of type "paiement" is titled "Paiement
                                               // — ", then its amount and " FCFA".
                                               return libelleType(r.type) + QStringLiteral(" — ") +
                                                      formaterMontantEntier(r.montantFcfaEnc) + fcfa;
                                           }};
    ajouterHistoriqueDette(l, d.id, historique, page.colonne, page.page);
    page.colonne->addStretch(1);
    // The swap comes last, once the column is filled: done before pageDette, it would take away
    // the body whose scroll place is to be kept.
    remplacerCorpsEcran(m_corps, page.zone, m_zoneCorps);
}
