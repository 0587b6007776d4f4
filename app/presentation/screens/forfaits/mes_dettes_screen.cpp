/*
 * Shows the debts of a network account as a scrolling list of cards, each opening its detail
 * route. The constructor sets up a fixed bar and an empty body zone, then registers a builder that
 * runs on the watched profile and debts. The builder goes through its cases in order (profile
 * error, loading, access, debts error, loading, empty list) and swaps the body for the first that
 * applies, or for the list.
 */
#include "app/presentation/screens/forfaits/mes_dettes_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/utils/forfaits/formats_credit.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/forfaits/dettes_credit_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/forfaits/elements_dette_credit.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/values/texte_erreur.h"

namespace
{

const QString fcfa = QStringLiteral(" FCFA");

// Both variants carry the same object name, so the state is found the same way whether or not it
// is an error.
QWidget* etat(const QString& texte, QWidget* parent, bool erreur = false)
{
    return erreur ? texteErreurCentreEcran(texte, QStringLiteral("etatMesDettes"), parent)
                  : texteCentreEcran(texte, QStringLiteral("etatMesDettes"), parent);
}

QWidget* carte(const AppDetteCreditTalvo& d, std::function<void()> ouvrir, QWidget* parent)
{
    auto* carte = new CarteCliquable(std::move(ouvrir), parent);
    carte->setObjectName(QStringLiteral("carteDette"));
    carte->setAccessibleName(d.id);
    carte->setCursor(Qt::PointingHandCursor);
    // Limited to the card by its name, so that the labels, which are QFrames too, do not take the
    // background and rounded corners.
    carte->setStyleSheet(QStringLiteral("QFrame#carteDette { background: white; border-radius: 12px; }"));
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 12, 16, 12);
    auto* entete = new QHBoxLayout;
    // The stretch of 1 gives the title the spare width and pushes the status badge to the right
    // edge.
    entete->addWidget(
        texteEcran(QStringLiteral("Reste à payer : ") + formaterMontantEntier(d.resteFcfaEnc) + fcfa,
                   QStringLiteral("titreDette"), AppTextStyles::texteCourant().avecGraisse(QFont::Bold),
                   carte),
        1);
    entete->addWidget(badgeStatutDette(d.estOuverte(), carte));
    colonne->addLayout(entete);
    ajouterLigneTexte(colonne,
                      QStringLiteral("Crédit Talvo reçus : ") + formaterMontantEntier(d.creditsTalvoEnc),
                      QStringLiteral("credits"));
    ajouterLigneTexte(
        colonne, QStringLiteral("Montant à rembourser : ") + formaterMontantEntier(d.montantFcfaEnc) + fcfa,
        QStringLiteral("montant"));
    ajouterLigneTexte(colonne, QStringLiteral("Motif : ") + libelleMotifDette(d.motif),
                      QStringLiteral("motif"));
    ajouterLigneTexte(colonne, QStringLiteral("Date : ") + formaterDateHeure(d.dateCreation),
                      QStringLiteral("date"));
    // Lets mouse events over the texts go to the card itself. It must follow the last added line,
    // since findChildren sees only the labels that exist by then.
    for (QLabel* l : carte->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return carte;
}

} // namespace

MesDettesScreen::MesDettesScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("mesDettesScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Mes dettes"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Comes last because construire() places its body in m_zoneCorps, which must exist by then.
    partie([this](Lecteur& l) { construire(l); });
}

void MesDettesScreen::construire(Lecteur& l)
{
    const EtatAsync<std::optional<AppUserProfile>> profil = l.watch(currentUserProfileProvider);
    if (profil.aErreur())
        return remplacerCorpsEcran(
            m_corps, etat(QStringLiteral("Erreur : ") + texteErreur(profil.exception()), this), m_zoneCorps);
    // The loading page is for a first load only: a reload that still has a profile keeps the
    // screen in place.
    if (profil.enChargement() && !profil.aDonnee())
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    const std::optional<AppUserProfile> p = profilCourant(profil);
    // A missing profile and another account type get the same answer. The return also comes before
    // mesDettesProvider is watched, so the debts are requested for network accounts only.
    if (!p || p->typeCompte != AppTypeCompte::reseau)
        return remplacerCorpsEcran(m_corps, etat(QStringLiteral("— Accès restreint —"), this), m_zoneCorps);
    const EtatAsync<QList<AppDetteCreditTalvo>> dettes = l.watch(mesDettesProvider);
    if (dettes.aErreur())
        return remplacerCorpsEcran(
            m_corps,
            etat(QStringLiteral("Impossible de lire vos dettes : ") + texteErreur(dettes.exception()), this,
                 true),
            m_zoneCorps);
    // Errors have left above, so no data here means still loading; past this line valeur() can be
    // dereferenced.
    if (!dettes.aDonnee())
        return remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
    if (dettes.valeur()->isEmpty())
        return remplacerCorpsEcran(m_corps, etat(QStringLiteral("Aucune dette."), this), m_zoneCorps);
    // The model gives an empty QVariant for its data because the cards read whole debts through
    // ligne(). Rows keep the provider's order; nothing is sorted here.
    auto* modele =
        new ModeleListe<AppDetteCreditTalvo>([](const AppDetteCreditTalvo& d) { return d.id; },
                                             [](const AppDetteCreditTalvo&, int) { return QVariant(); });
    modele->remplacer(*dettes.valeur());
    auto* liste =
        new VueListeCartes(this, [this, modele](const QModelIndex& index, QWidget* parent) -> QWidget* {
            // Copied for the click, which comes later, when the row may no longer hold this debt.
            // An id "d1" opens "/reseau/mes-dettes/d1".
            const QString id = modele->ligne(index.row()).id;
            return carte(
                modele->ligne(index.row()),
                [this, id] {
                    conteneur().lire(appRouterProvider)->push(QStringLiteral("/reseau/mes-dettes/") + id);
                },
                parent);
        });
    liste->setObjectName(QStringLiteral("listeMesDettes"));
    // setModel() does not take ownership, so the parent link makes the model last as long as the
    // view whose card builder uses it, and go with it.
    modele->setParent(liste);
    liste->setModel(modele);
    // Each run builds a new model and view, and the swap waits until the list is complete.
    remplacerCorpsEcran(m_corps, liste, m_zoneCorps);
}
